#include "scene/level2_3.h"

#include "element/player.h"
#include "global/game_workflow.h"
#include "scene/story_director.h"

namespace zk {

Level2_3::Level2_3() : BaseLevel("Level2_3", GameScene::LEVEL2_3, "level/level2_3.json") {}

void Level2_3::startUp() {
  if (auto* wf = workflow()) wf->cur_game_scene = GameScene::LEVEL2_3;
  on_base_level_ready.connect(this, [this] { setupCustomLevelScene(); });
  registerPreplacedMonsters();
  placeGuard();
  registerClue();
  director_ = add<StoryDirector>("level2_3", true);
  if (!cutsceneOn()) {
    director_->hideCast();
    return;
  }
}

void Level2_3::setupCustomLevelScene() {
  if (cutsceneOn()) {
    run(introduction());
    return;
  }
  run(playWithoutIntro({}));
}

Task Level2_3::introduction() {
  StoryDirector* d = director_;
  co_await d->baseReady();
  d->step(arrivalStep());
  co_await wait(4.5);
  co_await d->phase(1);
  co_await wait(1.5);
  allMonstersAppear();
  playEffect(kMonsterArrivalSound);
  d->step(pigScene());
  co_await wait(3.5);
  d->allDisappear();
  co_await wait(1.5);
  readyForPlay();
}

// Bear and fox rise a little by the pig, turn to it together, and it is glad to see them.
Task Level2_3::arrivalStep() {
  StoryDirector* d = director_;
  co_await d->arrivalBy({100, -100}, PlayerEmotion::PUZZLED, PlayerEmotion::HAPPY, false);
  if (Player* pig = d->pig()) {
    pig->showEmoji(PlayerEmotion::HAPPY);
    co_await wait(0.5);
  }
}

// The pig flies off to the right, over the edge of the farm.
Task Level2_3::pigScene() {
  StoryDirector* d = director_;
  Player* pig = d->pig();
  if (!pig) co_return;
  pig->set_position(d->startPlace("PigNPC", {1915, 420}));
  StoryDirector::face(pig, true);
  pig->showBalloons();
  pig->fly();
  pig->bodyFloat();
  co_await d->moveTo(pig, {2640, 220});
  pig->idle();
}

}  // namespace zk
