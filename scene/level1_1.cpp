#include "scene/level1_1.h"

#include "element/guard.h"
#include "global/game_workflow.h"

namespace zk {

Level1_1::Level1_1() : BaseLevel("Level1_1", GameScene::LEVEL1_1, "level/level1_1.json") {}

void Level1_1::startUp() {
  if (auto* wf = workflow()) wf->cur_game_scene = GameScene::LEVEL1_1;
  on_base_level_ready.connect(this, [this] { setupCustomLevelScene(); });
  registerPreplacedMonsters();
  if (const auto& g = layout().guard)
    guard_node = Guard::addTo(*this, g->type, g->position,
                              isDecidingDevice() ? ControlMode::LOCAL : ControlMode::REMOTE)
                     ->ref<Node2D>();
}

void Level1_1::setupCustomLevelScene() {
  run(playWithoutIntro({{22.0, PropType::THROW}}));
}

}  // namespace zk
