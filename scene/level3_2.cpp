#include "scene/level3_2.h"

#include "global/game_workflow.h"

namespace zk {

Level3_2::Level3_2() : BaseLevel("Level3_2", GameScene::LEVEL3_2, "level/level3_2.json") {}

void Level3_2::startUp() {
  if (auto* wf = workflow()) wf->cur_game_scene = GameScene::LEVEL3_2;
  on_base_level_ready.connect(this, [this] { setupCustomLevelScene(); });
  registerPreplacedMonsters();
}

void Level3_2::setupCustomLevelScene() {
  run(playWithoutIntro({}));
}

}  // namespace zk
