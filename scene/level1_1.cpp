/*
 * Starts the level either with a storyboard and a short scene or straight with play. startUp()
 * runs introduction() when the cutscene is on; otherwise it hides the cast, and
 * setupCustomLevelScene() starts the music and play. The introduction shows the monsters between
 * the friends' arrival and their reaction, then clears the cast and hands over to the tutorial
 * cues.
 */
#include "scene/level1_1.h"

#include "element/player.h"
#include "global/game_workflow.h"
#include "scene/story_director.h"

namespace zk {

namespace {

// What play begins with after the introduction: props and control hints.
std::vector<StoryDirector::Cue> tutorial() {
  // The throwable prop comes at 22.0, a second before the hint to fetch it; playWithoutIntro is
  // given the same prop and time.
  return {
      StoryDirector::familyHint(2.0, "hint_fly", "fly"),
      StoryDirector::familyHint(7.0, "hint_drop", "fly"),
      StoryDirector::hint(12.0, "hint_attack"),
      StoryDirector::hint(17.0, "hint_guard"),
      StoryDirector::prop(22.0, PropType::THROW),
      StoryDirector::hint(23.0, "hint_fetch"),
      StoryDirector::hint(28.0, "hint_throwable", "prop/throw_banana_0.svg"),
      StoryDirector::familyHint(33.0, "hint_throw", "throw"),
  };
}

}  // namespace

Level1_1::Level1_1() : BaseLevel("Level1_1", GameScene::LEVEL1_1, "level/level1_1.json") {}

void Level1_1::startUp() {
  if (auto* wf = workflow()) wf->cur_game_scene = GameScene::LEVEL1_1;
  on_base_level_ready.connect(this, [this] { setupCustomLevelScene(); });
  registerPreplacedMonsters();
  placeGuard();
  director_ = add<StoryDirector>("level1_1");
  if (!cutsceneOn()) {
    director_->hideCast();
    return;
  }
  run(introduction());  // the storyboard plays while the fade-in ends
}

void Level1_1::setupCustomLevelScene() {
  if (cutsceneOn()) {
    return;  // the storyboard leads the introduction
  }
  director_->startMusic();
  run(playWithoutIntro({{22.0, PropType::THROW}}));
}

Task Level1_1::introduction() {
  StoryDirector* d = director_;
  co_await d->storyboard();
  d->step(d->arrival({300, 350}, PlayerEmotion::HAPPY, PlayerEmotion::HAPPY));
  co_await wait(4.5);
  co_await d->phase(1);
  allMonstersAppear();
  playEffect(kMonsterArrivalSound);
  co_await wait(1.5);
  d->step(d->reaction(true, {100, 100}, PlayerEmotion::PUZZLED, PlayerEmotion::PUZZLED, true));
  co_await wait(2.5);
  co_await d->phase(2);
  d->allDisappear();
  co_await wait(1.5);
  // Play opens before the cues are scheduled, so the hints appear while the player can already try
  // them.
  readyForPlay();
  co_await d->schedule(tutorial());
}

}  // namespace zk
