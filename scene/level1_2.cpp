#include "scene/level1_2.h"

#include "element/guard.h"
#include "global/game_workflow.h"

namespace zk {

Level1_2::Level1_2() : BaseLevel("Level1_2", GameScene::LEVEL1_2, "level/level1_2.json") {}

void Level1_2::startUp() {
  if (auto* wf = workflow()) wf->cur_game_scene = GameScene::LEVEL1_2;
  on_base_level_ready.connect(this, [this] { setupCustomLevelScene(); });
  registerPreplacedMonsters();
  if (const auto& g = layout().guard)
    guard_node = Guard::addTo(*this, g->type, g->position,
                              isDecidingDevice() ? ControlMode::LOCAL : ControlMode::REMOTE)
                     ->ref<Node2D>();
}

void Level1_2::setupCustomLevelScene() {
  run(playWithoutIntro({{5.0, PropType::BONUS}, {15.0, PropType::BOOST}}));
}

}  // namespace zk
