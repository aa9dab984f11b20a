#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <tuple>

#include "element/UI/hud.h"
#include "element/player.h"
#include "element/player_pivot.h"
#include "engine/core/log.h"
#include "engine/ui/control.h"
#include "global/global_setting.h"
#include "global/room_cell.h"
#include "scene/base_level.h"
#include "scene/level_sync.h"
#include "tests/netplay/loopback_fixture.h"

namespace zk::test {
namespace {


// Four devices through the real room server: a guest's pause stops everybody once, and when the
// level ends every device shows the same end and the same records.
TEST(NetplayLoopback, FourDevicesPlayALevelToTheSameEnd) {
  LoopbackGame g(4);
  ASSERT_TRUE(g.play(GameScene::LEVEL1_1));
  // The merged states come back to every device.
  EXPECT_TRUE(g.until([&] {
    for (size_t i = 0; i < 4; ++i)
      if (g.level(i)->levelSync()->counters().states_applied <= 10) return false;
    return true;
  }, 600, 30.0));

  g.level(2)->on_pause_button_pressed();
  ASSERT_TRUE(g.until([&] {
    for (size_t i = 0; i < 4; ++i)
      if (!g.level(i)->isPaused()) return false;
    return true;
  }, 600, 30.0));
  g.level(3)->on_pause_continue_button_pressed();
  ASSERT_TRUE(g.until([&] {
    for (size_t i = 0; i < 4; ++i)
      if (g.level(i)->isPaused()) return false;
    return true;
  }, 600, 30.0));

  ASSERT_TRUE(g.until([&] {
    for (size_t i = 0; i < 4; ++i)
      if (!g.level(i)->hud()->completeDialog()->visible()) return false;
    return true;
  }, 60 * 900, 120.0));
  // The last events of the level reach every device.
  g.until([&] {
    for (size_t i = 1; i < 4; ++i)
      if (g.level(i)->completions() != g.level(0)->completions() || recordsOf(g.wf(i)) != recordsOf(g.wf(0)))
        return false;
    return true;
  }, 120, 10.0);
  for (size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(g.level(i)->completions(), g.level(0)->completions()) << i;
    EXPECT_EQ(recordsOf(g.wf(i)), recordsOf(g.wf(0))) << i;
    EXPECT_EQ(g.level(i)->levelSync()->counters().events_refused, 0) << i;
    // A guest's own events went to the room server and came back.
    EXPECT_GT(g.level(i)->levelSync()->counters().relay_samples, 0) << i;
  }
}

}  // namespace
}  // namespace zk::test
