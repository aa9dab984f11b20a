/*
 * Opens a level either with an introduction or straight into play, as cutsceneOn() decides.
 * startUp() creates the director and connects the ready signal, which later runs introduction() or
 * playWithoutIntro(). Both routes bring in the same two props, but the hints come only after the
 * introduction.
 */
#include "scene/level1_2.h"

#include "element/player.h"
#include "global/game_workflow.h"
#include "scene/story_director.h"

namespace zk {

namespace {

// What play begins with after the introduction: props and control hints.
std::vector<StoryDirector::Cue> tutorial() {
  return {
      StoryDirector::prop(5.0, PropType::BONUS),
      StoryDirector::hint(10.0, "hint_diamond", "prop/bonus_0.svg"),
      StoryDirector::prop(15.0, PropType::BOOST),
      StoryDirector::hint(16.0, "hint_rocket", "prop/boost_0.svg"),
  };
}

}  // namespace

Level1_2::Level1_2() : BaseLevel("Level1_2", GameScene::LEVEL1_2, "level/level1_2.json") {}

void Level1_2::startUp() {
  if (auto* wf = workflow()) wf->cur_game_scene = GameScene::LEVEL1_2;
  on_base_level_ready.connect(this, [this] { setupCustomLevelScene(); });
  registerPreplacedMonsters();
  placeGuard();
  director_ = add<StoryDirector>("level1_2");
  if (!cutsceneOn()) {
    director_->hideCast();
    return;
  }
}

void Level1_2::setupCustomLevelScene() {
  if (cutsceneOn()) {
    run(introduction());
    return;
  }
  // Same props and times as in tutorial(); change both together or the two routes drift apart.
  run(playWithoutIntro({{5.0, PropType::BONUS}, {15.0, PropType::BOOST}}));
}

Task Level1_2::introduction() {
  StoryDirector* d = director_;
  co_await d->baseReady();
  // The step is not awaited, so the 4.5 wait counts from here and not from the end of the arrival.
  d->step(d->arrival({1189, 613}, PlayerEmotion::SAD, PlayerEmotion::SAD));
  co_await wait(4.5);
  co_await d->phase(1);
  allMonstersAppear();
  playEffect(kMonsterArrivalSound);
  d->allDisappear();
  co_await wait(1.5);
  readyForPlay();
  co_await d->schedule(tutorial());
}

}  // namespace zk
