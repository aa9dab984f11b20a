/*
 * Opens a level on Level3's ice cliffs with a two-phase introduction, or straight into play when
 * the cutscene is off. Level3::startUp() prepares the slabs first, then the ready signal picks the
 * route.
 */
#include "scene/level3_3.h"

#include "element/player.h"
#include "global/game_workflow.h"
#include "scene/story_director.h"

namespace zk {

Level3_3::Level3_3() : Level3("Level3_3", GameScene::LEVEL3_3, "level/level3_3.json") {}

void Level3_3::startUp() {
  Level3::startUp();
  if (auto* wf = workflow()) wf->cur_game_scene = GameScene::LEVEL3_3;
  on_base_level_ready.connect(this, [this] { setupCustomLevelScene(); });
  registerPreplacedMonsters();
  placeGuard();
  registerClue();
  director_ = add<StoryDirector>("level3_3");
  if (!cutsceneOn()) {
    director_->hideCast();
    return;
  }
}

void Level3_3::setupCustomLevelScene() {
  if (cutsceneOn()) {
    run(introduction());
    return;
  }
  run(playWithoutIntro({}));
}

Task Level3_3::introduction() {
  StoryDirector* d = director_;
  co_await d->baseReady();
  d->step(d->arrival({2218, 581}, PlayerEmotion::SAD, PlayerEmotion::PUZZLED));
  co_await wait(4.5);
  co_await d->phase(1);
  allMonstersAppear();
  playEffect(kMonsterArrivalSound);
  co_await wait(1.5);
  // Plays during the 2.5 wait below, after the monsters have come in and before phase 2 begins.
  d->step(d->reaction(false, {-100, 100}, PlayerEmotion::ANGRY, PlayerEmotion::PUZZLED, false));
  co_await wait(2.5);
  co_await d->phase(2);
  d->allDisappear();
  co_await wait(1.5);
  readyForPlay();
}

}  // namespace zk
