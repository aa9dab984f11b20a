/*
 * Sets up a level on the ice cliffs that has no introduction: play begins as soon as the base
 * level is ready.
 */
#include "scene/level3_2.h"

#include "element/guard.h"
#include "global/game_workflow.h"

namespace zk {

Level3_2::Level3_2() : Level3("Level3_2", GameScene::LEVEL3_2, "level/level3_2.json") {}

void Level3_2::startUp() {
  Level3::startUp();
  if (auto* wf = workflow()) wf->cur_game_scene = GameScene::LEVEL3_2;
  on_base_level_ready.connect(this, [this] { setupCustomLevelScene(); });
  registerPreplacedMonsters();
  // The deciding device controls the guard itself; on the others it is in remote mode.
  if (const auto& g = layout().guard)
    guard_node = Guard::addTo(*this, g->type, g->position,
                              isDecidingDevice() ? ControlMode::LOCAL : ControlMode::REMOTE)
                     ->ref<Node2D>();
}

void Level3_2::setupCustomLevelScene() {
  run(playWithoutIntro({}));
}

}  // namespace zk
