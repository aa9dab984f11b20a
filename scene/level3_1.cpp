#include "scene/level3_1.h"

#include "element/guard.h"
#include "global/game_workflow.h"

namespace zk {

Level3_1::Level3_1() : Level3("Level3_1", GameScene::LEVEL3_1, "level/level3_1.json") {}

void Level3_1::startUp() {
  Level3::startUp();
  if (auto* wf = workflow()) wf->cur_game_scene = GameScene::LEVEL3_1;
  on_base_level_ready.connect(this, [this] { setupCustomLevelScene(); });
  registerPreplacedMonsters();
  if (const auto& g = layout().guard)
    guard_node = Guard::addTo(*this, g->type, g->position,
                              isDecidingDevice() ? ControlMode::LOCAL : ControlMode::REMOTE)
                     ->ref<Node2D>();
}

void Level3_1::setupCustomLevelScene() {
  run(playWithoutIntro({{10.0, PropType::LIFE}}));
}

}  // namespace zk
