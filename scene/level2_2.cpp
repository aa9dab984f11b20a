#include "scene/level2_2.h"

#include "element/guard.h"
#include "global/game_workflow.h"

namespace zk {

Level2_2::Level2_2() : BaseLevel("Level2_2", GameScene::LEVEL2_2, "level/level2_2.json") {}

void Level2_2::startUp() {
  if (auto* wf = workflow()) wf->cur_game_scene = GameScene::LEVEL2_2;
  on_base_level_ready.connect(this, [this] { setupCustomLevelScene(); });
  registerPreplacedMonsters();
  if (const auto& g = layout().guard)
    guard_node = Guard::addTo(*this, g->type, g->position,
                              isDecidingDevice() ? ControlMode::LOCAL : ControlMode::REMOTE)
                     ->ref<Node2D>();
}

void Level2_2::setupCustomLevelScene() {
  run(playWithoutIntro({}));
}

}  // namespace zk
