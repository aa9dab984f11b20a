#include "scene/level0.h"

#include "global/game_workflow.h"

namespace zk {

Level0::Level0() : BaseLevel("Level0", GameScene::LEVEL0, "level/level0.json") {}

void Level0::startUp() {
  if (auto* wf = workflow()) wf->cur_game_scene = GameScene::LEVEL0;
  on_base_level_ready.connect(this, [this] { setupCustomLevelScene(); });
  registerClue();
}

void Level0::setupCustomLevelScene() {
  // Play starts at once; a second later the clue hangs in the meadow.
  run([](Level0* self) -> Task {
    self->readyForPlay();
    co_await self->wait(1.0);
    if (!self->isNetworkGame())
      self->showClue();
    else
      self->sendClientShowClue();
  }(this));
}

}  // namespace zk
