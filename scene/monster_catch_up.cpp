#include "scene/monster_catch_up.h"

#include <vector>

#include "element/monster_pivot.h"
#include "engine/core/log.h"
#include "scene/base_level.h"

namespace zk {

void MonsterCatchUp::begin(double now) {
  begun_ = now;
  until_ = now + kWindowSeconds;
  last_shared_.clear();
  missing_since_.clear();
}

void MonsterCatchUp::apply(BaseLevel& level, const LevelStateData& state, double now) {
  if (!active()) return;
  if (now > until_) {
    until_ = -1.0;
    last_shared_.clear();
    missing_since_.clear();
    return;
  }
  // Monsters the host shares that this level lacks: born here once the host has gone on sharing
  // them for a while.
  for (const auto& [id, s] : state.monsters) {
    last_shared_[id] = now;
    if (level.monster_node_map.contains(id)) {
      missing_since_.erase(id);
      continue;
    }
    auto [at, fresh] = missing_since_.try_emplace(id, now);
    if (fresh || now - at->second < kBornAfterSeconds) continue;
    log("MonsterCatchUp {} is in the host's level: born here", id);
    missing_since_.erase(at);
    level.monsterBorn(id, s.monster_type, s.location);
  }
  std::erase_if(missing_since_, [&](const auto& e) { return now - last_shared_[e.first] > kGoneAfterSeconds; });
  // Monsters of this level the host has not shared for a while. One still appearing has nothing
  // to share.
  std::vector<std::string> gone;
  for (const auto& [id, ref] : level.monster_node_map) {
    MonsterPivot* m = ref.get();
    if (!m || !m->hasMonsterState()) continue;
    auto shared = last_shared_.find(id);
    double last = shared == last_shared_.end() ? begun_ : shared->second;
    if (now - last >= kGoneAfterSeconds) gone.push_back(id);
  }
  for (const std::string& id : gone) {
    log("MonsterCatchUp {} is gone from the host's level: beaten here", id);
    last_shared_.erase(id);
    level.monsterKilled(id);
  }
}

}  // namespace zk
