#include <gtest/gtest.h>

#include "element/partner_brain.h"
#include "element/player.h"
#include "element/player_pivot.h"
#include "engine/input/input_map.h"
#include "netplay_fixture.h"

namespace zk::test {
namespace {

// A host and a guest, both people standing still, playing by the host's friendly-fire choice as
// the room info brought it to each device.
struct TwoDevices : NetplayGame {
  explicit TwoDevices(bool friendly_fire) : NetplayGame("level1_1", 2) {
    for (auto& d : devices) {
      for (auto& [id, seat] : d->wf().player_pick_map) seat.is_bot = false;
      // What the room state carries from the host, read as a guest reads it.
      RoomInfoData info;
      info.friendly_fire = friendly_fire;
      d->wf().room_info = *RoomInfoData::from_json(info.to_json());
    }
  }
  Player* player(size_t device, size_t whose) {
    PlayerPivot* p = at(device).level()->player_node_map.get(idOf(whose));
    return p ? p->getPlayer() : nullptr;
  }
  // Puts the host's player in the air on its own device and lets the guest see it there.
  Vec2 hostInTheAir() {
    player(0, 0)->setLevelPosition({1280.0, 500.0});
    player(0, 0)->velocity = {};
    step(3);
    return player(1, 0)->levelPosition();
  }
};

TEST(NetworkFriendlyFire, TheHostsChoiceDecidesTramplesAndThrowsOnTheVictimsDevice) {
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "friendly fire on" : "friendly fire off");
    {
      SCOPED_TRACE("trample");
      TwoDevices g(on);
      ASSERT_TRUE(g.startAll());
      g.seconds(1.0);
      Vec2 host = g.hostInTheAir();
      // The guest's left balloon just under the falling host's feet, as the guest's device sees it.
      Player* guest = g.player(1, 1);
      guest->setLevelPosition(host + Vec2{0.0, PartnerBrain::kFeet + 12.0} - PartnerBrain::kLeftBalloon);
      guest->velocity = {};
      g.step(6);
      EXPECT_EQ(g.player(1, 1)->balloons, on ? 1 : 2);
      EXPECT_EQ(g.player(0, 1)->balloons, on ? 1 : 2);  // the host hears of it, or of nothing
      EXPECT_EQ(g.relayedCount(API_PLAYER_INJURED), on ? 1 : 0);
    }
    {
      SCOPED_TRACE("throw");
      TwoDevices g(on);
      ASSERT_TRUE(g.startAll());
      g.seconds(1.0);
      Vec2 host = g.hostInTheAir();
      Player* thrower = g.player(0, 0);
      // It holds one on every device, as a prop it took would have told them.
      for (auto& d : g.devices) {
        d->wf().player_info_map.at(NetplayGame::idOf(0)).throwables = 1;
        PlayerPivot* copy = d->level()->player_node_map.get(NetplayGame::idOf(0));
        copy->body()->throwables = copy->ghost()->throwables = 1;
      }
      thrower->face_direction = {1.0, 0.0};
      // The guest's left balloon where the throw passes 120 px on.
      const double along = 120.0;
      Player* guest = g.player(1, 1);
      guest->setLevelPosition(host + Vec2{along, PartnerBrain::throwDrop(along)} - PartnerBrain::kLeftBalloon);
      guest->velocity = {};
      auto& input = g.host().game->context.get<InputMap>();
      input.action_press("throw_k");
      g.step();
      input.action_release("throw_k");
      g.step(12);
      EXPECT_EQ(g.relayedCount(API_PLAYER_THROW), 1);
      EXPECT_EQ(g.player(1, 1)->balloons, on ? 1 : 2);
      EXPECT_EQ(g.player(0, 1)->balloons, on ? 1 : 2);
    }
  }
}

}  // namespace
}  // namespace zk::test
