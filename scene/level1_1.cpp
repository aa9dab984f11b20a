#include "scene/level1_1.h"

#include "global/game_workflow.h"

namespace zk {

Level1_1::Level1_1() : BaseLevel("Level1_1", GameScene::LEVEL1_1, "level/level1_1.json") {}

void Level1_1::startUp() {
  if (auto* wf = workflow()) wf->cur_game_scene = GameScene::LEVEL1_1;
  on_base_level_ready.connect(this, [this] { setupCustomLevelScene(); });
  registerPreplacedMonsters();
}

void Level1_1::setupCustomLevelScene() {
  run(playWithoutIntro({{22.0, PropType::THROW}}));
}

}  // namespace zk
