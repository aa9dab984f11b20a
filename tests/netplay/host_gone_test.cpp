#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>
#include <thread>

#include "element/UI/hud.h"
#include "element/monster_pivot.h"
#include "element/player.h"
#include "element/player_pivot.h"
#include "engine/core/clock.h"
#include "engine/text/label.h"
#include "engine/ui/control.h"
#include "global/room_cell.h"
#include "network/host_probe.h"
#include "network/net_limits.h"
#include "scene/base_level.h"
#include "scene/home.h"
#include "scene/host_gone_dialog.h"
#include "scene/level_sync.h"
#include "scene/lobby.h"
#include "scene/lobby_button.h"
#include "scene/monster_catch_up.h"
#include "tests/netplay/loopback_fixture.h"

namespace zk::test {
namespace {

// A guest whose host has gone (quit, or out of reach), and a guest back in a level whose
// monsters changed while it was away, through the real hub and room server of each transport.
class HostGone : public ::testing::TestWithParam<NetworkType> {};

double clockOf(LoopbackGame& g, size_t device) { return g.devices[device]->tree.clock().now(); }

Lobby* lobbyOf(LoopbackGame& g, size_t device) {
  return g.devices[device] ? dynamic_cast<Lobby*>(g.devices[device]->tree.current_scene()) : nullptr;
}
bool atHome(LoopbackGame& g, size_t device) {
  return g.devices[device] && dynamic_cast<Home*>(g.devices[device]->tree.current_scene());
}
HostGoneDialog* dialogOn(LoopbackGame& g, size_t device) {
  Lobby* lobby = lobbyOf(g, device);
  if (!lobby || lobby->is_transferring() || lobby->cur_panel_stage != LobbyPanelStage::ROOM_ENTRY) return nullptr;
  auto* d = lobby->find_as<HostGoneDialog>("UI/HostGoneDialog");
  return d && d->visible() ? d : nullptr;
}

// The host's game quits: its port refuses at once, so every guest leaves its level within the
// time a silent room is noticed (not after a held seat's grace) and stands at the room entry under
// the dialog. Its ways on: "Room entry" closes it there, "Home" goes home.
TEST_P(HostGone, AQuitHostIsToldWithinSecondsWithTheDialogsWaysOn) {
  LoopbackGame g(3, GetParam());
  ASSERT_TRUE(g.play(GameScene::LEVEL1_1));
  g.seconds(1.0);
  const double from = clockOf(g, 1);
  g.devices[0].reset();
  ASSERT_TRUE(g.until([&] { return !g.level(1) && !g.level(2); }, 60 * 6, 10.0));
  EXPECT_LE(clockOf(g, 1) - from, net_limits::kLostAfterSeconds + 0.5);
  ASSERT_TRUE(g.until([&] { return dialogOn(g, 1) && dialogOn(g, 2); }, 60 * 5, 10.0));
  EXPECT_LT(clockOf(g, 1) - from, net_limits::kSeatGraceSeconds / 2);
  EXPECT_FALSE(g.wf(1).hub().is_client_connected);
  EXPECT_TRUE(g.wf(1).seat_token.empty());
  // Nothing but the dialog says so.
  auto* reminder = lobbyOf(g, 1)->find_as<Label>("UI/ReminderLabel");
  EXPECT_FALSE(reminder && reminder->visible() && reminder->key() == LevelSync::kHostLeftKey);
  EXPECT_TRUE(dialogOn(g, 1)->entryButton()->has_focus());

  dialogOn(g, 1)->entryButton()->press();
  dialogOn(g, 2)->homeButton()->press();
  ASSERT_TRUE(g.until([&] { return atHome(g, 2); }, 60 * 5, 10.0));
  g.seconds(0.5);
  ASSERT_NE(lobbyOf(g, 1), nullptr);
  EXPECT_EQ(lobbyOf(g, 1)->cur_panel_stage, LobbyPanelStage::ROOM_ENTRY);
  EXPECT_EQ(dialogOn(g, 1), nullptr);
}

// The dialog over a guest's level while its host is silent; nullptr when none stands.
HostGoneDialog* waitingOn(LoopbackGame& g, size_t device) {
  BaseLevel* lv = g.level(device);
  return lv ? lv->levelSync()->hostLostDialog() : nullptr;
}

// A host out of reach (its game stands still, its port still open: a lid shut, a cable pulled)
// is not taken for gone. Within 3 s every guest shows the dialog that it waits for the host, the
// seat's grace counted down, focus on "Room entry"; its level goes on behind it and the guest
// cannot pause under it. The host back within the grace: the dialogs close by themselves and play
// goes on.
TEST_P(HostGone, AnUnreachableHostIsWaitedForUnderADialogThatClosesWhenItIsBack) {
  LoopbackGame g(3, GetParam());
  ASSERT_TRUE(g.play(GameScene::LEVEL1_1));
  g.seconds(1.0);
  const double from = clockOf(g, 1);
  g.frozen[0] = true;
  ASSERT_TRUE(g.until([&] { return waitingOn(g, 1) && waitingOn(g, 2); }, 60 * 6, 10.0));
  EXPECT_LE(clockOf(g, 1) - from, net_limits::kLostAfterSeconds + 0.5);
  for (size_t i : {1u, 2u}) {
    HostGoneDialog* d = waitingOn(g, i);
    EXPECT_EQ(d->kind(), HostGoneDialog::Kind::kWaiting);
    EXPECT_TRUE(d->entryButton()->has_focus());
    EXPECT_GT(d->secondsShown(), net_limits::kSeatGraceSeconds - 2);
    EXPECT_LE(d->secondsShown(), net_limits::kSeatGraceSeconds);
  }
  g.seconds(5.0);
  ASSERT_NE(waitingOn(g, 1), nullptr);
  EXPECT_LE(waitingOn(g, 1)->secondsShown(), net_limits::kSeatGraceSeconds - 5);
  g.level(1)->on_pause_button_pressed();
  g.seconds(0.3);
  EXPECT_FALSE(g.level(1)->isPaused());

  const std::string id1 = g.wf(1).client_id, id2 = g.wf(2).client_id;
  g.frozen[0] = false;
  ASSERT_TRUE(g.until([&] { return !waitingOn(g, 1) && !waitingOn(g, 2); }, 60 * 20, 30.0));
  auto back = [&](size_t i) { return g.level(i) && !g.level(i)->levelSync()->connectionLost(); };
  ASSERT_TRUE(g.until([&] { return back(1) && back(2); }, 60 * 10, 20.0));
  g.seconds(2.0);
  for (size_t i : {1u, 2u}) {
    ASSERT_NE(g.level(i), nullptr);
    EXPECT_EQ(waitingOn(g, i), nullptr);
  }
  EXPECT_FALSE(g.level(0)->isPlayerAway(id1));
  EXPECT_FALSE(g.level(0)->isPlayerAway(id2));
  EXPECT_FALSE(g.level(1)->isPlayerAway(id1));
}

// A host that never comes back: each waiting guest may go its own way on ("Home", "Room entry"
// without the host-left dialog), and one that waits the grace out finds its dialog turned into
// "The host has left the game" over the room entry panel.
TEST_P(HostGone, AWaitingDialogGoesItsWaysOnAndTurnsIntoHostLeft) {
  LoopbackGame g(4, GetParam());
  ASSERT_TRUE(g.play(GameScene::LEVEL1_1));
  g.seconds(1.0);
  const double from = clockOf(g, 3);
  g.frozen[0] = true;
  ASSERT_TRUE(g.until([&] { return waitingOn(g, 1) && waitingOn(g, 2) && waitingOn(g, 3); }, 60 * 6, 10.0));
  waitingOn(g, 1)->homeButton()->press();
  waitingOn(g, 2)->entryButton()->press();
  ASSERT_TRUE(g.until([&] { return atHome(g, 1) && lobbyOf(g, 2) && !lobbyOf(g, 2)->is_transferring(); }, 60 * 5, 10.0));
  EXPECT_EQ(lobbyOf(g, 2)->cur_panel_stage, LobbyPanelStage::ROOM_ENTRY);
  EXPECT_EQ(lobbyOf(g, 2)->find_as<HostGoneDialog>("UI/HostGoneDialog"), nullptr);
  EXPECT_TRUE(g.wf(2).seat_token.empty());

  ASSERT_NE(g.level(3), nullptr);
  ASSERT_TRUE(g.until([&] { return !g.level(3); }, static_cast<int>(60 * (net_limits::kSeatGraceSeconds + 2)), 60.0));
  EXPECT_GE(clockOf(g, 3) - from, net_limits::kSeatGraceSeconds);
  ASSERT_TRUE(g.until([&] { return dialogOn(g, 3); }, 60 * 5, 10.0));
  EXPECT_EQ(dialogOn(g, 3)->kind(), HostGoneDialog::Kind::kLeft);
  EXPECT_TRUE(dialogOn(g, 3)->entryButton()->has_focus());
}

// A host that quits while its guests wait for it (its port closes) turns their dialogs into "The
// host has left the game" at once, not after the grace.
TEST_P(HostGone, AHostThatQuitsWhileItsGuestsWaitTurnsTheirDialogsIntoHostLeft) {
  LoopbackGame g(3, GetParam());
  ASSERT_TRUE(g.play(GameScene::LEVEL1_1));
  g.seconds(1.0);
  g.frozen[0] = true;
  ASSERT_TRUE(g.until([&] { return waitingOn(g, 1) && waitingOn(g, 2); }, 60 * 6, 10.0));
  g.seconds(2.0);
  const double from = clockOf(g, 1);
  g.devices[0].reset();
  ASSERT_TRUE(g.until([&] { return dialogOn(g, 1) && dialogOn(g, 2); }, 60 * 8, 15.0));
  EXPECT_LT(clockOf(g, 1) - from, net_limits::kSeatGraceSeconds / 4);
  EXPECT_EQ(dialogOn(g, 2)->kind(), HostGoneDialog::Kind::kLeft);
}

// A host killed and started again at once on its data dir and port opens a new room. Its old
// guests find it there and join, but never mix its new session with the level they still play:
// each ends at the room entry under the host-left dialog, and gives the seat it was handed back.
// The new room's game is the host's own: its level has a session of its own and only its records.
TEST_P(HostGone, AHostStartedAgainNeverMixesItsNewSessionWithTheOldLevel) {
  LoopbackGame g(3, GetParam());
  ASSERT_TRUE(g.play(GameScene::LEVEL1_1));
  g.seconds(1.0);
  const int64_t old_session = g.wf(1).level_session;
  const std::string host_id = g.wf(0).client_id;
  const std::string dir = g.devices[0]->data_dir;
  g.devices[0]->keep_dir = true;
  g.devices[0].reset();
  g.devices[0] = g.makeDevice(dir);
  g.devices[0]->keep_dir = false;
  GameWorkflow& host = g.wf(0);
  EXPECT_EQ(host.client_id, host_id);
  host.is_network_game = true;
  g.room().server_port = g.port;
  ASSERT_TRUE(g.room().openService());
  ASSERT_EQ(g.room().server_port, g.port);
  host.hub().sendGameMessage(NetMessage(API_JOIN_ROOM, joinRequest(host.client_id, true)));

  ASSERT_TRUE(g.until([&] { return dialogOn(g, 1) && dialogOn(g, 2); }, 60 * 40, 60.0));
  g.seconds(1.0);
  for (size_t i : {1u, 2u}) {
    EXPECT_TRUE(g.wf(i).seat_token.empty());
    EXPECT_FALSE(g.wf(i).hub().is_client_connected);
  }
  ASSERT_EQ(host.player_pick_map.size(), 1u);
  EXPECT_TRUE(host.player_pick_map.contains(host_id));

  for (auto& [id, seat] : host.player_pick_map) seat.is_bot = true;
  LevelStartData start;
  start.game_scene = GameScene::LEVEL1_1;
  start.game_mode = GameMode::STORY;
  host.hub().sendGameMessage(NetMessage(API_LEVEL_START, start));
  host.game_mode = start.game_mode;
  host.game_level = start.game_scene;
  host.transferScene(start.game_scene);
  ASSERT_TRUE(g.until([&] { return g.level(0) && g.level(0)->level_ready; }, 60 * 10, 20.0));
  EXPECT_NE(g.room().session(), old_session);
  EXPECT_EQ(host.player_info_map.size(), 1u);
  EXPECT_TRUE(host.player_info_map.contains(host_id));
  for (size_t i : {1u, 2u}) EXPECT_NE(g.wf(i).level_session, g.room().session());
}

std::set<std::string> monstersOf(BaseLevel* lv) {
  std::set<std::string> ids;
  if (lv)
    for (const auto& [id, ref] : lv->monster_node_map) ids.insert(id);
  return ids;
}

// A guest away while the host's level beat one monster and gave birth to another catches up once
// it is back: the beaten one leaves its level, the new one appears there, and it agrees with the
// host on every monster.
TEST_P(HostGone, AGuestBackCatchesUpOnMonstersBornAndBeatenMeanwhile) {
  LoopbackGame g(2, GetParam());
  ASSERT_TRUE(g.play(GameScene::LEVEL1_1));
  g.seconds(2.0);
  const std::string id = g.wf(1).client_id;
  g.frozen[1] = true;
  ASSERT_TRUE(g.until([&] { return g.level(0)->isPlayerAway(id); }, 60 * 6, 10.0));
  BaseLevel* host = g.level(0);
  std::string beaten;
  for (const auto& [mid, ref] : host->monster_node_map)
    if (ref.get() && ref.get()->hasMonsterState()) beaten = mid;
  ASSERT_FALSE(beaten.empty());
  host->monsterKilled(beaten);
  const std::string born = "monster_born_while_away";
  host->monsterBorn(born, MonsterType::CRAB, {1280.0, 400.0});
  g.seconds(1.0);
  ASSERT_TRUE(g.room().level_state.monsters.contains(born));
  ASSERT_TRUE(monstersOf(g.level(1)).contains(beaten));

  g.frozen[1] = false;
  ASSERT_TRUE(g.until([&] { return g.level(1) && !g.level(1)->isPlayerAway(id) && !g.level(0)->isPlayerAway(id); },
                      60 * 20, 30.0));
  ASSERT_TRUE(g.until([&] { return monstersOf(g.level(1)) == monstersOf(g.level(0)); },
                      static_cast<int>(60 * MonsterCatchUp::kWindowSeconds), 10.0))
      << monstersOf(g.level(1)).size() << " here, " << monstersOf(g.level(0)).size() << " on the host";
  EXPECT_FALSE(monstersOf(g.level(1)).contains(beaten));
  EXPECT_TRUE(monstersOf(g.level(1)).contains(born));
}

// A guest back takes every other player's record from the host, and what that player holds in
// its level follows: a throw the others see is seen there too.
TEST_P(HostGone, AGuestBackHoldsWhatTheHostsRecordsSayEveryPlayerHolds) {
  LoopbackGame g(2, GetParam());
  ASSERT_TRUE(g.play(GameScene::LEVEL1_1));
  g.seconds(1.0);
  const std::string host_id = g.wf(0).client_id, id = g.wf(1).client_id;
  g.frozen[1] = true;
  ASSERT_TRUE(g.until([&] { return g.level(0)->isPlayerAway(id); }, 60 * 6, 10.0));
  g.wf(0).player_info_map[host_id].throwables = 2;
  g.level(0)->player_node_map.get(host_id)->setPlayerThrowables(2);
  g.frozen[1] = false;
  ASSERT_TRUE(g.until([&] { return g.level(1) && !g.level(1)->isPlayerAway(id) && !g.level(0)->isPlayerAway(id); },
                      60 * 20, 30.0));
  g.seconds(0.5);
  EXPECT_EQ(g.wf(1).player_info_map[host_id].throwables, 2);
  PlayerPivot* shown = g.level(1)->player_node_map.get(host_id);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->getPlayer()->throwables, 2);
}

INSTANTIATE_TEST_SUITE_P(Transports, HostGone,
                         ::testing::Values(NetworkType::WEBSOCKET, NetworkType::ENET, NetworkType::UDP),
                         [](const auto& info) { return transportName(info.param); });

// The probe only ever says "refused" of a port with nothing behind it, for a stream and for
// datagrams; a port that listens (a room still there) is never taken for gone.
TEST(HostProbeTest, OnlyAClosedPortIsRefused) {
  for (bool stream : {true, false}) {
    // A socket of the right kind bound to a loopback port; listening or closed again.
    for (bool listening : {true, false}) {
      int fd = ::socket(AF_INET, stream ? SOCK_STREAM : SOCK_DGRAM, 0);
      ASSERT_GE(fd, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
      socklen_t len = sizeof a;
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
      const int port = ntohs(a.sin_port);
      if (stream) ::listen(fd, 4);
      if (!listening) ::close(fd);
      HostProbe probe;
      ASSERT_TRUE(probe.start("127.0.0.1", port, stream));
      bool refused = false;
      for (int i = 0; i < 20 && !refused; ++i) {
        refused = probe.refused(i * HostProbe::kAskSeconds);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      EXPECT_EQ(refused, !listening) << (stream ? "stream" : "datagram") << (listening ? ", listening" : ", closed");
      if (listening) ::close(fd);
    }
  }
  HostProbe probe;
  EXPECT_FALSE(probe.start("room.example", 7768, true));
  EXPECT_FALSE(probe.start("127.0.0.1", 0, false));
  EXPECT_FALSE(probe.refused(1.0));
}

}  // namespace
}  // namespace zk::test
