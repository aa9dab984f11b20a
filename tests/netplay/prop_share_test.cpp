#include <gtest/gtest.h>

#include "global/room_cell.h"
#include "scene/base_level.h"
#include "scene/level_sync.h"
#include "tests/netplay/loopback_fixture.h"

namespace zk::test {
namespace {

// The host's level releases its props while guests play: no merged level state carries a prop
// without its id (made in the frame of the share), which every guest would refuse whole, losing
// the host's monsters and props for that state.
TEST(PropShare, PropsReleasedDuringPlayNeverSpoilTheMergedState) {
  LoopbackGame g(2);
  ASSERT_TRUE(g.play(GameScene::LEVEL1_1));
  size_t props_seen = 0;
  for (int f = 0; f < 60 * 25; ++f) {
    g.step();
    for (const auto& [id, p] : g.room().level_state.props) ASSERT_FALSE(p.prop_id.empty()) << id;
    props_seen = std::max(props_seen, g.room().level_state.props.size());
  }
  EXPECT_GT(props_seen, 0u);
  EXPECT_EQ(g.level(1)->levelSync()->counters().events_refused, 0);
}

}  // namespace
}  // namespace zk::test
