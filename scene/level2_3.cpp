#include "scene/level2_3.h"

#include "element/guard.h"
#include "global/game_workflow.h"

namespace zk {

Level2_3::Level2_3() : BaseLevel("Level2_3", GameScene::LEVEL2_3, "level/level2_3.json") {}

void Level2_3::startUp() {
  if (auto* wf = workflow()) wf->cur_game_scene = GameScene::LEVEL2_3;
  on_base_level_ready.connect(this, [this] { setupCustomLevelScene(); });
  registerPreplacedMonsters();
  if (const auto& g = layout().guard)
    guard_node = Guard::addTo(*this, g->type, g->position,
                              isDecidingDevice() ? ControlMode::LOCAL : ControlMode::REMOTE)
                     ->ref<Node2D>();
  registerClue();
}

void Level2_3::setupCustomLevelScene() {
  run(playWithoutIntro({}));
}

}  // namespace zk
