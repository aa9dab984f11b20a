#include "scene/level2_1.h"

#include "element/guard.h"
#include "global/game_workflow.h"

namespace zk {

Level2_1::Level2_1() : BaseLevel("Level2_1", GameScene::LEVEL2_1, "level/level2_1.json") {}

void Level2_1::startUp() {
  if (auto* wf = workflow()) wf->cur_game_scene = GameScene::LEVEL2_1;
  on_base_level_ready.connect(this, [this] { setupCustomLevelScene(); });
  registerPreplacedMonsters();
  if (const auto& g = layout().guard)
    guard_node = Guard::addTo(*this, g->type, g->position,
                              isDecidingDevice() ? ControlMode::LOCAL : ControlMode::REMOTE)
                     ->ref<Node2D>();
}

void Level2_1::setupCustomLevelScene() {
  run(playWithoutIntro({{5.0, PropType::SPIKE}}));
}

}  // namespace zk
