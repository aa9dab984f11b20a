#include "scene/level_boss.h"

#include "global/game_workflow.h"

namespace zk {

LevelBoss::LevelBoss() : BaseLevel("LevelBoss", GameScene::LEVEL_BOSS, "level/level_boss.json") {}

void LevelBoss::startUp() {
  if (auto* wf = workflow()) wf->cur_game_scene = GameScene::LEVEL_BOSS;
  on_base_level_ready.connect(this, [this] { setupCustomLevelScene(); });
  registerClue();
}

void LevelBoss::setupCustomLevelScene() {
  // Three life props a second apart, then a throw prop, as the fight opens.
  run([](LevelBoss* self) -> Task {
    self->readyForPlay();
    if (!self->isDecidingDevice()) co_return;
    for (int i = 0; i < 3; ++i) {
      if (i > 0) co_await self->wait(1.0);
      self->on_prop_generate(true, PropType::LIFE);
    }
    co_await self->wait(17.0);
    self->on_prop_generate(true, PropType::THROW);
  }(this));
}

void LevelBoss::checkBossGame() {
  if (player_node_map.empty()) {
    if (!isNetworkGame())
      complete(false);
    else
      send("zephyrkin.game.complete", {{"is_win", false}});
  }
}

}  // namespace zk
