#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "element/monster.h"
#include "element/monster_pivot.h"
#include "element/player.h"
#include "element/player_pivot.h"
#include "tests/netplay/netplay_fixture.h"

namespace zk::test {
namespace {

TEST(Netplay, Explore) {
  auto t0 = std::chrono::steady_clock::now();
  NetplayGame g("level1_1", 2);
  ASSERT_TRUE(g.startAll());
  g.seconds(60);
  auto t1 = std::chrono::steady_clock::now();
  std::printf("time %.2f s, relayed %zu, bytes %lld\n", std::chrono::duration<double>(t1 - t0).count(),
              g.relayed.size(), static_cast<long long>(g.bytes_published));
  for (auto& d : g.devices) {
    auto* lv = d->level();
    std::printf("dev %s playing %d monsters %zu props %zu completions %zu\n", d->wf().client_id.c_str(),
                d->wf().game_playing, lv->monster_node_map.size(), lv->prop_node_map.size(), lv->completions().size());
    for (auto& [id, info] : d->wf().player_info_map) {
      PlayerPivot* p = lv->player_node_map.get(id);
      Player* body = p ? p->getPlayer() : nullptr;
      std::printf("  %s lives %d balloons %d thr %d score %lld at %.0f,%.0f\n", id.c_str(), info.lives, info.balloons,
                  info.throwables, static_cast<long long>(info.score), body ? body->levelPosition().x : -1,
                  body ? body->levelPosition().y : -1);
    }
    for (auto& [id, ref] : lv->monster_node_map) {
      auto* m = ref.get();
      auto* b = m ? m->getMonster() : nullptr;
      std::printf("  %s at %.0f,%.0f\n", id.c_str(), b ? b->levelPosition().x : -1, b ? b->levelPosition().y : -1);
    }
  }
}

}  // namespace
}  // namespace zk::test
