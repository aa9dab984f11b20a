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
#include "tests/workflow/game_fixture.h"

namespace zk::test {
namespace {

JoinRoomData joinRequest(const std::string& id, bool host) {
  JoinRoomData j;
  j.client_id = id;
  j.is_room_host = host;
  return j;
}

// Whole games in one process joined through the real hub and room server over loopback
// WebSocket connections, on a port the system picks. Each device's own seat plays by the bot
// rule. The sockets need real time and the games need frames, and a loaded machine gives less of
// both: every wait gives up only once it has had its frames and its real time too.
struct LoopbackGame {
  struct Quiet {
    Quiet() { Log::set_stdout_enabled(false); }
    ~Quiet() { Log::set_stdout_enabled(true); }
  } quiet;
  std::vector<std::unique_ptr<GameFixture>> devices;

  explicit LoopbackGame(size_t count) {
    for (size_t i = 0; i < count; ++i) {
      auto d = std::make_unique<GameFixture>();
      GameWorkflow& wf = d->workflow();
      wf.net.bind_ip = "127.0.0.1";
      wf.net.broadcast_ip = "127.0.0.1";
      wf.net.detect_server_port = 0;
      wf.net.detect_client_port = 0;
      wf.net.udp_client_port = 0;
      d->context.get<RoomCell>().server_port = 0;
      d->context.get<GlobalSetting>().setting.cutscene = false;
      d->settle();
      devices.push_back(std::move(d));
    }
  }
  GameWorkflow& wf(size_t i) { return devices[i]->workflow(); }
  BaseLevel* level(size_t i) { return dynamic_cast<BaseLevel*>(devices[i]->tree.current_scene()); }

  void step() {
    for (auto& d : devices) d->tree.step();
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  // Steps until `cond` holds; false only after at least `frames` frames and `seconds` of real time.
  bool until(const std::function<bool()>& cond, int frames, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (int f = 0; f < frames || std::chrono::steady_clock::now() < end; ++f) {
      step();
      if (cond()) return true;
    }
    return false;
  }
  // Reads every device's network without running a frame: while the sockets connect and the
  // guests join, the game clocks stand still, so no timeout of the game's (a channel that has not
  // joined, a reconnection) can fire however slowly the machine runs.
  bool polled(const std::function<bool()>& cond, double seconds = 60.0) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      for (auto& d : devices) d->workflow().pollNetwork();
      if (cond()) return true;
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return false;
  }

  // The host opens a room and sits; the guests connect, shake hands and join; every device
  // then goes into `scene` as the room's level start would take it.
  bool play(GameScene scene) {
    GameWorkflow& host = wf(0);
    host.is_network_game = true;
    if (!devices[0]->context.get<RoomCell>().openService()) return false;
    const int port = devices[0]->context.get<RoomCell>().server_port;
    host.sendGameMessage(NetMessage(API_JOIN_ROOM, joinRequest(host.client_id, true)));
    for (size_t i = 1; i < devices.size(); ++i) {
      GameWorkflow& g = wf(i);
      g.is_network_game = true;
      if (!g.connectServer("127.0.0.1", port)) return false;
      if (!polled([&] { return g.is_client_connected; })) return false;
      HandShakeData hello;
      hello.version = std::string(kVersion);
      g.sendGameMessage(NetMessage(API_HANDSHAKE, hello));
      g.sendGameMessage(NetMessage(API_JOIN_ROOM, joinRequest(g.client_id, false)));
      if (!polled([&] { return host.player_pick_map.size() == i + 1; })) return false;
    }
    // Bots in every seat, and the room's seats on every device.
    for (auto& [id, seat] : host.player_pick_map) seat.is_bot = true;
    LevelStartData start;
    start.game_scene = scene;
    start.game_mode = scene == GameScene::LEVEL_ENDLESS ? GameMode::ENDLESS : GameMode::STORY;
    host.sendGameMessage(NetMessage(API_LEVEL_START, start));
    for (size_t i = 0; i < devices.size(); ++i) {
      GameWorkflow& g = wf(i);
      g.player_pick_map = host.player_pick_map;
      g.game_mode = start.game_mode;
      g.game_level = scene;
      g.transferScene(scene);
    }
    return until([&] {
      for (size_t i = 0; i < devices.size(); ++i)
        if (!level(i) || !level(i)->level_ready) return false;
      return true;
    }, 60 * 60, 60.0);
  }
};

using Records = std::map<std::string, std::tuple<int, int, int, int64_t>>;

Records recordsOf(GameWorkflow& wf) {
  Records r;
  for (const auto& [id, info] : wf.player_info_map) r[id] = {info.lives, info.balloons, info.throwables, info.score};
  return r;
}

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
