#include "scene/level_endless.h"

#include <cmath>

#include "element/player.h"
#include "element/player_pivot.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "global/game_workflow.h"

namespace zk {

LevelEndless::LevelEndless()
    : BaseLevel("LevelEndless", GameScene::LEVEL_ENDLESS, "level/level_endless.json") {}

void LevelEndless::startUp() {
  if (tree()) tree()->random().seed(tree()->random().next_u64());
  if (auto* wf = workflow()) wf->cur_game_scene = GameScene::LEVEL_ENDLESS;
  on_base_level_ready.connect(this, [this] { setupCustomLevelScene(); });
}

void LevelEndless::setupCustomLevelScene() {
  log("LevelEndless setupCustomLevelScene");
  readyForPlay();
  start_time = now();
  log("LevelEndless ready");
}

void LevelEndless::levelPhysicsStep(double) {
  if (isGamePlaying() && level_ready && isDecidingDevice()) watchAndGenerateMonster();
}

void LevelEndless::watchAndGenerateMonster() {
  Random& rng = tree()->random();
  // Bounded: a field crowded with players cannot stall the frame.
  for (int tries = 0; static_cast<int>(monster_node_map.size()) < normal_monster_num && tries < 64;
       ++tries) {
    Vec2 spot{static_cast<double>(rng.randi_range(0, 2559)),
              static_cast<double>(rng.randi_range(0, 1439))};
    bool near = false;
    for (const auto& [id, ref] : player_node_map) {
      PlayerPivot* p = ref.get();
      Player* body = p ? p->getPlayer() : nullptr;
      if (!body) continue;
      Vec2 at = body->levelPosition();
      if (std::abs(spot.x - at.x) <= 200.0 && std::abs(spot.y - at.y) <= 200.0) near = true;
    }
    if (near) continue;
    ++monster_index;
    std::string id = std::string(MonsterIdPrefix) + std::to_string(monster_index);
    auto type = static_cast<MonsterType>(rng.randi_range(0, enum_count<MonsterType>() - 1));
    monsterBorn(id, type, spot);
    if (isRoomHost()) {
      nlohmann::ordered_json data;
      data["monster_id"] = id;
      data["monster_type"] = to_int(type);
      data["location"] = {{"x", spot.x}, {"y", spot.y}};
      send("zephyrkin.game.monster_born", std::move(data));
    }
  }
}

void LevelEndless::watchGameOver() {
  auto* wf = workflow();
  if (!wf || wf->game_mode != GameMode::ENDLESS || !conditionLose()) return;
  if (!isNetworkGame())
    complete_endless(false);
  else
    send("zephyrkin.game.complete", {{"is_win", false}});
}

void LevelEndless::complete_endless(bool) {
  log("LevelEndless complete_endless");
  if (auto* wf = workflow()) wf->game_playing = false;
  playEffect(kLevelLostSound);
  on_archive_update(false);
  showCompleteDialog(false);
}

}  // namespace zk
