#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "element/monster.h"
#include "element/monster_pivot.h"
#include "element/net_sender.h"
#include "element/player.h"
#include "element/player_pivot.h"
#include "element/prop.h"
#include "element/throwable.h"
#include "element/throwable_pivot.h"
#include "engine/core/log.h"
#include "engine/core/timer.h"
#include "engine/physics/area.h"
#include "engine/render/animated_sprite.h"
#include "engine/render/asset_locator.h"
#include "engine/render/presentation.h"
#include "scene/dev_arena.h"
#include "tests/engine/tree_fixture.h"

namespace zk::test {

// Remembers every event an actor sends.
struct RecordingSender : NetSender {
  std::vector<std::pair<std::string, nlohmann::ordered_json>> sent;
  void send(const std::string& method, nlohmann::ordered_json payload) override {
    sent.emplace_back(method, std::move(payload));
  }
  int count(const std::string& method) const {
    int n = 0;
    for (const auto& s : sent) n += s.first == method;
    return n;
  }
};

// An empty arena (no players, monsters or props unless a test adds them) in a fresh headless tree
// with the game's assets, so sprites play their real animations.
struct ArenaFixture : TreeFixture {
  ArenaLevel* level = nullptr;

  static ArenaLevel::Options bare(bool floors = true) {
    ArenaLevel::Options o;
    o.humans = 0;
    o.bots = 0;
    o.monsters = 0;
    o.props = 0;
    o.keep_monsters = false;
    o.prop_timer = false;
    o.backdrop = false;
    o.floors = floors;
    return o;
  }

  explicit ArenaFixture(ArenaLevel::Options options = bare()) {
    Log::set_stdout_enabled(false);
    install_presentation(context, compiled_asset_dir(), "en");
    tree.change_scene(std::make_unique<ArenaLevel>(options));
    tree.step();
    level = static_cast<ArenaLevel*>(tree.current_scene());
  }
  ~ArenaFixture() { Log::set_stdout_enabled(true); }

  // A monster standing still where it is put: no patrol decisions, no rising.
  MonsterPivot* quietMonster(MonsterType type, Vec2 at) {
    MonsterPivot* w = level->monsterBorn(type, at);
    for (Monster* m : {w->body(), w->ghost()}) {
      m->moveAdjustTimer()->stop();
      m->patrol_direction = {0.0, 1.0};
    }
    return w;
  }
  // A throwable flying at the monster's balloon from `dx` to its left.
  ThrowablePivot* throwAtBalloon(Monster* m, const std::string& thrower, const std::string& id,
                                 double dx = 60.0) {
    Vec2 target = m->levelPosition() + Vec2{0.0, Monster::balloonHeightOf(m->monster_type) - 104.0};
    level->generateThrowable(thrower, id, ThrowableType::BANANA, target - Vec2{dx, 0.0},
                             {1.0, 0.0});
    return level->throwable_node_map.get(id);
  }
};

}  // namespace zk::test
