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

// Whole games in one process joined through the real hub and room server over loopback
// WebSocket connections, on a port the system picks. Each device's own seat plays by the bot
// rule. Every frame takes a little real time, so the sockets carry their bytes; the waits are
// generous, as a loaded machine runs the frames slowly.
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
  bool until(const std::function<bool()>& cond, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      step();
      if (cond()) return true;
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
    host.sendGameMessage(NetMessage(API_JOIN_ROOM, JoinRoomData{host.client_id, true, std::nullopt}));
    for (size_t i = 1; i < devices.size(); ++i) {
      GameWorkflow& g = wf(i);
      g.is_network_game = true;
      if (!g.connectServer("127.0.0.1", port)) return false;
      if (!until([&] { return g.is_client_connected; }, 5.0)) return false;
      HandShakeData hello;
      hello.version = std::string(kVersion);
      g.sendGameMessage(NetMessage(API_HANDSHAKE, hello));
      g.sendGameMessage(NetMessage(API_JOIN_ROOM, JoinRoomData{g.client_id, false, std::nullopt}));
      if (!until([&] { return host.player_pick_map.size() == i + 1; }, 5.0)) return false;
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
    }, 60.0);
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
  g.until([] { return false; }, 1.0);
  for (size_t i = 0; i < 4; ++i) EXPECT_GT(g.level(i)->levelSync()->counters().states_applied, 10) << i;

  g.level(2)->on_pause_button_pressed();
  ASSERT_TRUE(g.until([&] {
    for (size_t i = 0; i < 4; ++i)
      if (!g.level(i)->isPaused()) return false;
    return true;
  }, 20.0));
  g.level(3)->on_pause_continue_button_pressed();
  ASSERT_TRUE(g.until([&] {
    for (size_t i = 0; i < 4; ++i)
      if (g.level(i)->isPaused()) return false;
    return true;
  }, 20.0));

  ASSERT_TRUE(g.until([&] {
    for (size_t i = 0; i < 4; ++i)
      if (!g.level(i)->hud()->completeDialog()->visible()) return false;
    return true;
  }, 400.0));
  g.until([] { return false; }, 1.0);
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
