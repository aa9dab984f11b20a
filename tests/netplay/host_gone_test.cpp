#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>
#include <thread>

#include "element/UI/hud.h"
#include "element/monster_pivot.h"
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

// A host out of reach (its game stands still, its port still open) is not taken for gone: the
// guests notice within 3 s and keep their level, waiting for it; each can pause by itself and
// leave from there.
TEST_P(HostGone, AnUnreachableHostIsWaitedForAndAGuestCanStillLeave) {
  LoopbackGame g(3, GetParam());
  ASSERT_TRUE(g.play(GameScene::LEVEL1_1));
  g.seconds(1.0);
  const double from = clockOf(g, 1);
  g.frozen[0] = true;
  ASSERT_TRUE(g.until([&] { return g.level(1)->levelSync()->connectionLost() && g.level(2)->levelSync()->connectionLost(); },
                      60 * 6, 10.0));
  EXPECT_LE(clockOf(g, 1) - from, net_limits::kLostAfterSeconds + 0.5);
  g.seconds(3.0);
  ASSERT_NE(g.level(1), nullptr);
  ASSERT_NE(g.level(2), nullptr);
  g.level(1)->on_pause_button_pressed();
  g.seconds(0.5);
  EXPECT_TRUE(g.level(1)->isPaused());
  EXPECT_FALSE(g.level(2)->isPaused());
  g.level(1)->on_pause_home_button_pressed();
  g.seconds(0.3);
  g.level(1)->hud()->confirmYesButton()->press();
  ASSERT_TRUE(g.until([&] { return atHome(g, 1); }, 60 * 5, 10.0));
  ASSERT_NE(g.level(2), nullptr);
  EXPECT_TRUE(g.level(2)->levelSync()->connectionLost());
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
