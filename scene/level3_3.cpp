#include "scene/level3_3.h"

#include "element/guard.h"
#include "global/game_workflow.h"

namespace zk {

Level3_3::Level3_3() : Level3("Level3_3", GameScene::LEVEL3_3, "level/level3_3.json") {}

void Level3_3::startUp() {
  Level3::startUp();
  if (auto* wf = workflow()) wf->cur_game_scene = GameScene::LEVEL3_3;
  on_base_level_ready.connect(this, [this] { setupCustomLevelScene(); });
  registerPreplacedMonsters();
  if (const auto& g = layout().guard)
    guard_node = Guard::addTo(*this, g->type, g->position,
                              isDecidingDevice() ? ControlMode::LOCAL : ControlMode::REMOTE)
                     ->ref<Node2D>();
  registerClue();
}

void Level3_3::setupCustomLevelScene() {
  run(playWithoutIntro({}));
}

}  // namespace zk
