#include "scene/monster_catch_up.h"

#include <vector>

#include "element/monster_pivot.h"
#include "engine/core/log.h"
#include "scene/base_level.h"

namespace zk {

void MonsterCatchUp::begin(double now) {
  until_ = now + kWindowSeconds;
  missing_since_.clear();
  extra_since_.clear();
}

void MonsterCatchUp::apply(BaseLevel& level, const LevelStateData& state, double now) {
  if (!active()) return;
  if (now > until_) {
    until_ = -1.0;
    missing_since_.clear();
    extra_since_.clear();
    return;
  }
  // Monsters the host shares that this level lacks.
  std::erase_if(missing_since_, [&](const auto& e) {
    return !state.monsters.contains(e.first) || level.monster_node_map.contains(e.first);
  });
  for (const auto& [id, s] : state.monsters) {
    if (level.monster_node_map.contains(id)) continue;
    auto [at, fresh] = missing_since_.try_emplace(id, now);
    if (fresh || now - at->second < kBornAfterSeconds) continue;
    log("MonsterCatchUp {} is in the host's level: born here", id);
    missing_since_.erase(at);
    level.monsterBorn(id, s.monster_type, s.location);
  }
  // Monsters of this level the host no longer shares. One still appearing has nothing to share.
  std::erase_if(extra_since_, [&](const auto& e) {
    return state.monsters.contains(e.first) || !level.monster_node_map.contains(e.first);
  });
  std::vector<std::string> gone;
  for (const auto& [id, ref] : level.monster_node_map) {
    MonsterPivot* m = ref.get();
    if (state.monsters.contains(id) || !m || !m->hasMonsterState()) continue;
    auto [at, fresh] = extra_since_.try_emplace(id, now);
    if (!fresh && now - at->second >= kGoneAfterSeconds) gone.push_back(id);
  }
  for (const std::string& id : gone) {
    log("MonsterCatchUp {} is gone from the host's level: beaten here", id);
    extra_since_.erase(id);
    level.monsterKilled(id);
  }
}

}  // namespace zk
