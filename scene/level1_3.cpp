/*
 * Opens a level with a one-phase introduction or, with the cutscene off, straight into play with
 * no timed props. The choice is made twice, in startUp() for the cast and in
 * setupCustomLevelScene() for the task to run.
 */
#include "scene/level1_3.h"

#include "element/player.h"
#include "global/game_workflow.h"
#include "scene/story_director.h"

namespace zk {

Level1_3::Level1_3() : BaseLevel("Level1_3", GameScene::LEVEL1_3, "level/level1_3.json") {}

void Level1_3::startUp() {
  if (auto* wf = workflow()) wf->cur_game_scene = GameScene::LEVEL1_3;
  // The introduction uses director_, created further down, so the signal must not fire before
  // startUp() is done.
  on_base_level_ready.connect(this, [this] { setupCustomLevelScene(); });
  registerPreplacedMonsters();
  placeGuard();
  registerClue();
  director_ = add<StoryDirector>("level1_3");
  if (!cutsceneOn()) {
    director_->hideCast();
    return;
  }
}

void Level1_3::setupCustomLevelScene() {
  if (cutsceneOn()) {
    run(introduction());
    return;
  }
  run(playWithoutIntro({}));
}

Task Level1_3::introduction() {
  StoryDirector* d = director_;
  co_await d->baseReady();
  d->step(d->arrival({2246, 679}, PlayerEmotion::ANGRY, PlayerEmotion::SAD));
  co_await wait(4.5);
  co_await d->phase(1);
  allMonstersAppear();
  playEffect(kMonsterArrivalSound);
  d->allDisappear();
  co_await wait(1.5);
  readyForPlay();
}

}  // namespace zk
