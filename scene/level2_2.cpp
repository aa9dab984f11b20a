/*
 * Opens a level whose introduction has a scene for the pig between its two story phases. The ready
 * signal starts introduction(), which hands the middle part to pigScene(), or with the cutscene
 * off goes straight to play. Monsters come in only after phase 2.
 */
#include "scene/level2_2.h"

#include "element/player.h"
#include "global/game_workflow.h"
#include "scene/story_director.h"

namespace zk {

Level2_2::Level2_2() : BaseLevel("Level2_2", GameScene::LEVEL2_2, "level/level2_2.json") {}

void Level2_2::startUp() {
  if (auto* wf = workflow()) wf->cur_game_scene = GameScene::LEVEL2_2;
  on_base_level_ready.connect(this, [this] { setupCustomLevelScene(); });
  registerPreplacedMonsters();
  placeGuard();
  director_ = add<StoryDirector>("level2_2", true);
  if (!cutsceneOn()) {
    director_->hideCast();
    return;
  }
}

void Level2_2::setupCustomLevelScene() {
  if (cutsceneOn()) {
    run(introduction());
    return;
  }
  run(playWithoutIntro({}));
}

Task Level2_2::introduction() {
  StoryDirector* d = director_;
  co_await d->baseReady();
  d->step(d->arrival({1144, 521}, PlayerEmotion::HAPPY, PlayerEmotion::HAPPY));
  co_await wait(4.5);
  co_await d->phase(1);
  co_await wait(1.5);
  // Not awaited: the walk and the reaction share the 5.5 wait below, and phase 2 starts after it
  // even if they are still running.
  d->step(pigScene());
  co_await wait(5.5);
  co_await d->phase(2);
  co_await wait(1.5);
  allMonstersAppear();
  playEffect(kMonsterArrivalSound);
  d->allDisappear();
  co_await wait(1.5);
  readyForPlay();
}

// The pig walks in from the left and wonders; then bear and fox turn to it.
Task Level2_2::pigScene() {
  StoryDirector* d = director_;
  if (Player* pig = d->pig()) {
    pig->set_position(d->startPlace("PigNPC", {-86, 415}));
    StoryDirector::face(pig, true);
    pig->walk();
    co_await d->moveTo(pig, {700, 415});
    pig->showEmoji(PlayerEmotion::PUZZLED);
    co_await wait(0.5);
    pig->idle();
  }
  // Outside the pig's block, so bear and fox react even when there is no pig.
  co_await d->reaction(false, {-100, -100}, PlayerEmotion::PUZZLED, PlayerEmotion::PUZZLED, false);
}

}  // namespace zk
