/*
 * Opens a level whose introduction begins with a storyboard. With the cutscene on, startUp() runs
 * introduction() at once and the ready signal has nothing left to do. With it off, the ready
 * signal starts the music and play. Either way a spike prop comes at 5.0.
 */
#include "scene/level2_1.h"

#include "element/player.h"
#include "global/game_workflow.h"
#include "scene/story_director.h"

namespace zk {

namespace {

// What play begins with after the introduction: props and control hints.
std::vector<StoryDirector::Cue> tutorial() {
  return {
      StoryDirector::prop(5.0, PropType::SPIKE),
      StoryDirector::hint(6.0, "hint_spike", "prop/spike_0.svg"),
  };
}

}  // namespace

Level2_1::Level2_1() : BaseLevel("Level2_1", GameScene::LEVEL2_1, "level/level2_1.json") {}

void Level2_1::startUp() {
  if (auto* wf = workflow()) wf->cur_game_scene = GameScene::LEVEL2_1;
  on_base_level_ready.connect(this, [this] { setupCustomLevelScene(); });
  registerPreplacedMonsters();
  placeGuard();
  director_ = add<StoryDirector>("level2_1");
  if (!cutsceneOn()) {
    director_->hideCast();
    return;
  }
  run(introduction());  // the storyboard plays while the fade-in ends
}

void Level2_1::setupCustomLevelScene() {
  if (cutsceneOn()) {
    return;  // the storyboard leads the introduction
  }
  // Used without a null check: startUp() must have created the director before the ready signal
  // fires.
  director_->startMusic();
  run(playWithoutIntro({{5.0, PropType::SPIKE}}));
}

Task Level2_1::introduction() {
  StoryDirector* d = director_;
  co_await d->storyboard();
  d->step(d->arrival({327, 817}, PlayerEmotion::HAPPY, PlayerEmotion::HAPPY));
  co_await wait(4.5);
  co_await d->phase(1);
  allMonstersAppear();
  playEffect(kMonsterArrivalSound);
  co_await wait(1.5);
  // Runs beside the 2.5 wait below; phase 2 does not wait for the reaction itself to end.
  d->step(d->reaction(true, {100, -100}, PlayerEmotion::SAD, PlayerEmotion::ANGRY, true));
  co_await wait(2.5);
  co_await d->phase(2);
  d->allDisappear();
  co_await wait(1.5);
  readyForPlay();
  co_await d->schedule(tutorial());
}

}  // namespace zk
