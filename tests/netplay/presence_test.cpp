#include <gtest/gtest.h>

#include "element/UI/hud.h"
#include "element/player_pivot.h"
#include "engine/ui/control.h"
#include "engine/core/clock.h"
#include "engine/text/label.h"
#include "global/room_cell.h"
#include "network/net_limits.h"
#include "scene/base_level.h"
#include "scene/host_gone_dialog.h"
#include "scene/level_sync.h"
#include "scene/lobby.h"
#include "tests/netplay/loopback_fixture.h"

namespace zk::test {
namespace {

// People coming and going during a level, through the real hub and room server of each transport.
class Presence : public ::testing::TestWithParam<NetworkType> {};

// Out of play on a device: no body in the level, and its seat's panel says it is lost.
bool awayOn(LoopbackGame& g, size_t device, const std::string& id, PlayerType seat) {
  BaseLevel* lv = g.level(device);
  return lv && lv->isPlayerAway(id) && !lv->player_node_map.get(id) && lv->hud()->indicatorAway(seat);
}
bool inPlayOn(LoopbackGame& g, size_t device, const std::string& id) {
  BaseLevel* lv = g.level(device);
  return lv && lv->level_ready && !lv->isPlayerAway(id) && lv->player_node_map.get(id);
}
double clockOf(LoopbackGame& g, size_t device) { return g.devices[device]->tree.clock().now(); }

// A guest whose link goes quiet leaves play on every other device within 3 s (its seat held);
// back within the grace time it plays again with the host's records of it on every device.
TEST_P(Presence, AGuestLostAndBackWithinTheGraceReturnsWithTheHostsRecords) {
  LoopbackGame g(3, GetParam());
  ASSERT_TRUE(g.play(GameScene::LEVEL1_1));
  g.seconds(2.0);
  const std::string id = g.wf(1).client_id;
  const PlayerType seat = g.wf(0).player_pick_map.at(id).player_type;
  const double quiet_from = clockOf(g, 0);
  g.frozen[1] = true;
  ASSERT_TRUE(g.until([&] { return awayOn(g, 0, id, seat) && awayOn(g, 2, id, seat); }, 60 * 6, 10.0));
  EXPECT_LE(clockOf(g, 0) - quiet_from, net_limits::kLostAfterSeconds + 0.5);
  EXPECT_NE(g.level(2)->levelSync()->presenceNotice().find("P2"), std::string::npos)
      << g.level(2)->levelSync()->presenceNotice();
  EXPECT_TRUE(g.room().heldSeats().contains(id));
  EXPECT_EQ(g.wf(0).player_pick_map.size(), 3u);

  // Its own device went on counting meanwhile; the host's records are what count.
  g.wf(1).player_info_map.at(id).score += 777;
  g.frozen[1] = false;
  ASSERT_TRUE(g.until([&] { return inPlayOn(g, 0, id) && inPlayOn(g, 1, id) && inPlayOn(g, 2, id); }, 60 * 20,
                      30.0));
  g.seconds(0.5);
  for (size_t i : {1u, 2u}) EXPECT_EQ(recordsOf(g.wf(i)).at(id), recordsOf(g.wf(0)).at(id)) << i;
  EXPECT_FALSE(g.level(0)->hud()->indicatorAway(seat));
  EXPECT_FALSE(g.level(1)->levelSync()->connectionLost());
  EXPECT_FALSE(g.room().heldSeats().contains(id));
  // It plays on: its share is merged again.
  ASSERT_TRUE(g.until([&] { return g.room().level_state.players.contains(id); }, 120, 5.0));
}

// A guest that never comes back: the two left lose the level when their own players are out (the
// lost one is not waited for), agree on its end and records, and the seat is freed after the grace.
TEST_P(Presence, AGuestLostForGoodIsNotWaitedForAndItsSeatIsFreed) {
  LoopbackGame g(3, GetParam());
  ASSERT_TRUE(g.play(GameScene::LEVEL1_1));
  g.seconds(2.0);
  const std::string id = g.wf(1).client_id;
  const PlayerType seat = g.wf(0).player_pick_map.at(id).player_type;
  g.devices[1].reset();  // killed
  ASSERT_TRUE(g.until([&] { return awayOn(g, 0, id, seat) && awayOn(g, 2, id, seat); }, 60 * 6, 10.0));
  for (size_t d : {0u, 2u}) {
    const std::string own = g.wf(d).client_id;
    while (g.wf(d).player_info_map.at(own).lives > 0) g.level(d)->playerLostLife(own);
  }
  ASSERT_TRUE(g.until([&] {
    return g.level(0)->hud()->completeDialog()->visible() && g.level(2)->hud()->completeDialog()->visible();
  }, 60 * 20, 30.0));
  EXPECT_EQ(g.level(0)->completions(), std::vector<bool>{false});
  EXPECT_EQ(g.level(2)->completions(), g.level(0)->completions());
  EXPECT_EQ(recordsOf(g.wf(2)), recordsOf(g.wf(0)));
  // After the grace time the room lets the seat go, and every device forgets the player.
  ASSERT_TRUE(g.until([&] { return g.wf(0).player_pick_map.size() == 2 && g.wf(2).player_pick_map.size() == 2; },
                      60 * 40, 60.0));
  EXPECT_FALSE(g.room().heldSeats().contains(id));
  EXPECT_FALSE(g.wf(2).player_info_map.contains(id));
  EXPECT_EQ(recordsOf(g.wf(2)), recordsOf(g.wf(0)));
}

// A guest's game killed and started again on its data directory keeps its client id and its
// seat's token: it joins the level under way and plays with the host's records of it.
TEST_P(Presence, ARestartedGuestTakesItsSeatBack) {
  LoopbackGame g(2, GetParam());
  ASSERT_TRUE(g.play(GameScene::LEVEL1_1));
  g.seconds(2.0);
  const std::string id = g.wf(1).client_id;
  const std::string dir = g.devices[1]->data_dir;
  g.devices[1]->keep_dir = true;
  g.devices[1].reset();
  ASSERT_TRUE(g.until([&] { return g.level(0)->isPlayerAway(id); }, 60 * 6, 10.0));
  CommandLine again;
  again.join = "127.0.0.1:" + std::to_string(g.port);
  again.autoplay = true;
  g.devices[1] = g.makeDevice(dir, again);
  g.devices[1]->keep_dir = false;
  EXPECT_EQ(g.wf(1).client_id, id);
  ASSERT_TRUE(g.until([&] { return inPlayOn(g, 0, id) && inPlayOn(g, 1, id); }, 60 * 30, 60.0))
      << enum_name(g.wf(1).cur_game_scene) << " token " << !g.wf(1).seat_token.empty() << " connected "
      << g.wf(1).hub().is_client_connected << " away " << g.level(0)->isPlayerAway(id);
  EXPECT_EQ(g.wf(1).level_session, g.room().session());
  g.seconds(0.5);
  EXPECT_EQ(recordsOf(g.wf(1)).at(id), recordsOf(g.wf(0)).at(id));
  EXPECT_EQ(g.wf(0).player_pick_map.size(), 2u);
}

// Another device that joins under a held seat's id, without its token, is refused; the seat still
// waits for its own device, which takes it back.
TEST_P(Presence, AStrangersJoinUnderAHeldIdIsRefused) {
  LoopbackGame g(2, GetParam());
  ASSERT_TRUE(g.play(GameScene::LEVEL1_1));
  const std::string id = g.wf(1).client_id;
  g.frozen[1] = true;
  ASSERT_TRUE(g.until([&] { return g.room().heldSeats().contains(id); }, 60 * 6, 10.0));
  g.devices.push_back(g.makeDevice());
  g.frozen.push_back(false);
  GameWorkflow& stranger = g.wf(2);
  NetMessage answer;
  stranger.hub().onResponseClientJoinRoom.connect(&stranger, [&](const NetMessage& m) { answer = m; });
  ASSERT_TRUE(g.connect(stranger));
  HandShakeData hello;
  hello.version = std::string(kVersion);
  stranger.hub().sendGameMessage(NetMessage(API_HANDSHAKE, hello));
  stranger.hub().sendGameMessage(NetMessage(API_JOIN_ROOM, joinRequest(id, false)));
  ASSERT_TRUE(g.until([&] { return !answer.method.empty(); }, 120, 10.0));
  EXPECT_EQ(answer.ret_code, kRetCodeFailure);
  EXPECT_EQ(answer.ret_desc, kRetDescSeatHeld);
  EXPECT_FALSE(answer.data.contains("seat_token"));
  EXPECT_TRUE(g.room().heldSeats().contains(id));
  g.frozen[1] = false;
  ASSERT_TRUE(g.until([&] { return inPlayOn(g, 0, id) && inPlayOn(g, 1, id); }, 60 * 20, 30.0));
}

// A device that joins while a level is played is told why it cannot, in its lobby.
TEST_P(Presence, AJoinDuringPlayIsRefusedWithItsReason) {
  LoopbackGame g(2, GetParam());
  ASSERT_TRUE(g.play(GameScene::LEVEL1_1));
  CommandLine join;
  join.join = "127.0.0.1:" + std::to_string(g.port);
  g.devices.push_back(g.makeDevice("", join));
  g.frozen.push_back(false);
  // Where it joined from (a panel's line, or the lobby's own reminder) says why. Until the room
  // answers, the lobby may say that nothing was found yet.
  auto told = [&] {
    auto* lobby = dynamic_cast<Lobby*>(g.devices[2]->tree.current_scene());
    if (!lobby) return false;
    for (const char* path : {"UI/RoomDirectPanel/InputReminderLabel", "UI/ReminderLabel"})
      if (auto* l = lobby->find_as<Label>(path); l && l->visible() && l->key() == "lobby_join_fail_in_progress")
        return true;
    return false;
  };
  ASSERT_TRUE(g.until(told, 60 * 10, 20.0));
  EXPECT_EQ(g.wf(0).player_pick_map.size(), 2u);
  EXPECT_FALSE(g.wf(0).player_pick_map.contains(g.wf(2).client_id));
}

// The host killed: every guest notices within 3 s and (its port refusing, no seat's grace to wait
// for) is back at the room entry panel under the dialog that says the host has left.
TEST_P(Presence, TheHostLostSendsTheGuestsToTheRoomEntryWithTheNotice) {
  LoopbackGame g(3, GetParam());
  ASSERT_TRUE(g.play(GameScene::LEVEL1_1));
  g.seconds(1.0);
  const double from = clockOf(g, 1);
  g.devices[0].reset();
  auto backAtEntry = [&](size_t i) {
    auto* lobby = dynamic_cast<Lobby*>(g.devices[i]->tree.current_scene());
    auto* dialog = lobby ? lobby->find_as<HostGoneDialog>("UI/HostGoneDialog") : nullptr;
    return lobby && !lobby->is_transferring() && lobby->cur_panel_stage == LobbyPanelStage::ROOM_ENTRY && dialog &&
           dialog->visible();
  };
  ASSERT_TRUE(g.until([&] { return backAtEntry(1) && backAtEntry(2); }, 60 * 10, 20.0));
  EXPECT_LE(clockOf(g, 1) - from, net_limits::kLostAfterSeconds + 3.0);
  EXPECT_FALSE(g.wf(1).hub().is_client_connected);
  EXPECT_TRUE(g.wf(1).seat_token.empty());
}

// The host going home from its level tells its guests first and closes its room: they are back at
// the room entry at once.
TEST_P(Presence, TheHostGoingHomeClosesItsRoomAndTellsTheGuests) {
  LoopbackGame g(2, GetParam());
  ASSERT_TRUE(g.play(GameScene::LEVEL1_1));
  ASSERT_TRUE(g.level(0)->leaveTo(GameScene::HOME));
  ASSERT_TRUE(g.until([&] {
    auto* lobby = dynamic_cast<Lobby*>(g.devices[1]->tree.current_scene());
    return lobby && lobby->cur_panel_stage == LobbyPanelStage::ROOM_ENTRY;
  }, 60 * 5, 20.0));
  ASSERT_TRUE(g.until([&] { return !g.wf(0).is_room_host && g.wf(0).hub().serverPort() == 0; }, 60, 5.0));
}

INSTANTIATE_TEST_SUITE_P(Transports, Presence,
                         ::testing::Values(NetworkType::WEBSOCKET, NetworkType::ENET, NetworkType::UDP),
                         [](const auto& info) { return transportName(info.param); });

// One guest floods its share with throwables: the merged state keeps what play allows of them and
// stays within what every reader takes, so the other guest keeps applying it.
TEST(PresenceMerge, AFloodedShareIsCutToWhatPlayAllows) {
  LoopbackGame g(3);
  ASSERT_TRUE(g.play(GameScene::LEVEL1_1));
  const std::string id = g.wf(1).client_id;
  LevelStateData flood;
  for (int i = 0; i < 1024; ++i) {
    ThrowableStateData t;
    t.client_id = id;
    t.throwable_id = id + "-throwable_" + std::to_string(1000 + i);
    t.location = {1e6, -1e6};
    flood.throwables[t.throwable_id] = t;
  }
  const NetMessage flood_msg(API_SYNC_LEVEL_STATE, flood);
  const int64_t applied = g.level(2)->levelSync()->counters().states_applied;
  size_t most = 0;
  // The flooding guest's game is held still: its share is the flood alone.
  g.frozen[1] = true;
  for (int f = 0; f < 120; ++f) {
    g.wf(1).hub().sendClientMessage(flood_msg);
    g.wf(1).hub().pollNetwork();
    g.step();
    size_t mine = 0;
    for (const auto& [tid, t] : g.room().level_state.throwables) mine += t.client_id == id;
    most = std::max(most, mine);
    for (const auto& [tid, t] : g.room().level_state.throwables) ASSERT_LE(t.location.x, 2560.0 * 2);
  }
  EXPECT_GT(most, 0u);
  EXPECT_LE(most, static_cast<size_t>(net_limits::kMaxThrowablesPerOwner));
  EXPECT_GT(g.level(2)->levelSync()->counters().states_applied, applied + 30);
  EXPECT_EQ(g.level(2)->levelSync()->counters().events_refused, 0);
}

}  // namespace
}  // namespace zk::test
