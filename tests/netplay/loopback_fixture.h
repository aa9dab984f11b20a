#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/core/log.h"
#include "global/global_setting.h"
#include "global/room_cell.h"
#include "scene/base_level.h"
#include "scene/level_sync.h"
#include "tests/workflow/game_fixture.h"

namespace zk::test {

inline JoinRoomData joinRequest(const std::string& id, bool host) {
  JoinRoomData j;
  j.client_id = id;
  j.is_room_host = host;
  return j;
}

// Whole games in one process joined through the real hub and room server over loopback
// connections of one transport, on a port the system picks. Each device's own seat plays by the
// bot rule. The sockets need real time and the games need frames, and a loaded machine gives less
// of both: every wait gives up only once it has had its frames and its real time too.
//
// A device can be frozen (neither its frames nor its network run: a device whose link is down,
// as the others see it), killed (gone with its sockets) and started again on its data directory.
struct LoopbackGame {
  struct Quiet {
    Quiet() { Log::set_stdout_enabled(getenv("ZK_TEST_LOG") != nullptr); }
    ~Quiet() { Log::set_stdout_enabled(true); }
  } quiet;
  NetworkType type;
  std::vector<std::unique_ptr<GameFixture>> devices;
  std::vector<bool> frozen;
  int port = 0;

  explicit LoopbackGame(size_t count, NetworkType t = NetworkType::WEBSOCKET) : type(t) {
    for (size_t i = 0; i < count; ++i) devices.push_back(makeDevice());
    frozen.assign(count, false);
  }
  std::unique_ptr<GameFixture> makeDevice(const std::string& reused_dir = "", CommandLine options = {}) {
    auto d = reused_dir.empty() ? std::make_unique<GameFixture>(options)
                                : std::make_unique<GameFixture>(options, reused_dir);
    GameWorkflow& wf = d->workflow();
    wf.build.network_type = type;
    wf.net.bind_ip = "127.0.0.1";
    wf.net.broadcast_ip = "127.0.0.1";
    wf.net.detect_server_port = 0;
    wf.net.detect_client_port = 0;
    wf.net.udp_client_port = 0;
    d->context.get<RoomCell>().server_port = 0;
    d->context.get<GlobalSetting>().setting.cutscene = false;
    d->settle();
    return d;
  }
  GameWorkflow& wf(size_t i) { return devices[i]->workflow(); }
  RoomCell& room() { return devices[0]->context.get<RoomCell>(); }
  BaseLevel* level(size_t i) {
    return devices[i] ? dynamic_cast<BaseLevel*>(devices[i]->tree.current_scene()) : nullptr;
  }

  void step() {
    for (size_t i = 0; i < devices.size(); ++i)
      if (devices[i] && !frozen[i]) devices[i]->tree.step();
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
  void seconds(double s) {
    for (int f = 0; f < static_cast<int>(s * 60.0); ++f) step();
  }
  // Reads every device's network without running a frame: while the sockets connect and the
  // guests join, the game clocks stand still, so no timeout of the game's (a channel that has not
  // joined, a reconnection) can fire however slowly the machine runs.
  bool polled(const std::function<bool()>& cond, double seconds = 60.0) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      for (size_t i = 0; i < devices.size(); ++i)
        if (devices[i] && !frozen[i]) devices[i]->workflow().hub().pollNetwork();
      if (cond()) return true;
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    return false;
  }

  // Connects a guest's hub to the room (UDP: aims its socket at it), as its lobby would.
  bool connect(GameWorkflow& g) {
    g.is_network_game = true;
    if (type == NetworkType::UDP) {
      if (!g.hub().udp_net_client->is_running() && !g.hub().startUdpClient(0)) return false;
      g.hub().setUdpClientTarget("127.0.0.1", port);
      g.hub().sendClientMessage(NetMessage(API_HEARTBEAT));
    } else if (!g.hub().connectServer("127.0.0.1", port)) {
      return false;
    }
    return polled([&] { return g.hub().is_client_connected; });
  }
  // What a guest's lobby does with the room's answers: keeps its seat's token and the session.
  void followRoom(GameWorkflow& g) {
    g.hub().onResponseClientJoinRoom.connect(&g, [&g](const NetMessage& m) {
      auto s = m.payload<RoomStateData>();
      if (m.ret_code == kRetCodeSuccess && s && s->seat_token)
        g.keepSeat(*s->seat_token, "127.0.0.1:" + std::to_string(g.hub().remote_port), g.level_session);
    });
    g.hub().onNotifyClientLevelStart.connect(&g, [&g](const NetMessage& m) {
      auto s = m.payload<LevelStartData>();
      if (s && s->session) g.keepSeat(g.seat_token, g.seat_room, *s->session);
    });
  }

  // The host opens a room and sits; the guests connect, shake hands and join; every device
  // then goes into `scene` as the room's level start would take it.
  bool play(GameScene scene) {
    GameWorkflow& host = wf(0);
    host.is_network_game = true;
    if (!room().openService()) return false;
    port = room().server_port;
    host.hub().sendGameMessage(NetMessage(API_JOIN_ROOM, joinRequest(host.client_id, true)));
    for (size_t i = 1; i < devices.size(); ++i) {
      GameWorkflow& g = wf(i);
      followRoom(g);
      if (!connect(g)) return false;
      HandShakeData hello;
      hello.version = std::string(kVersion);
      g.hub().sendGameMessage(NetMessage(API_HANDSHAKE, hello));
      g.hub().sendGameMessage(NetMessage(API_JOIN_ROOM, joinRequest(g.client_id, false)));
      if (!polled([&] { return host.player_pick_map.size() == i + 1 && !g.seat_token.empty(); })) return false;
    }
    // Bots in every seat, and the room's seats on every device.
    for (auto& [id, seat] : host.player_pick_map) seat.is_bot = true;
    LevelStartData start;
    start.game_scene = scene;
    start.game_mode = scene == GameScene::LEVEL_ENDLESS ? GameMode::ENDLESS : GameMode::STORY;
    host.hub().sendGameMessage(NetMessage(API_LEVEL_START, start));
    if (!polled([&] {
          for (size_t i = 1; i < devices.size(); ++i)
            if (wf(i).level_session != room().session()) return false;
          return true;
        }))
      return false;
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

inline Records recordsOf(GameWorkflow& wf) {
  Records r;
  for (const auto& [id, info] : wf.player_info_map) r[id] = {info.lives, info.balloons, info.throwables, info.score};
  return r;
}

inline std::string transportName(NetworkType t) {
  switch (t) {
    case NetworkType::WEBSOCKET: return "WebSocket";
    case NetworkType::ENET: return "Enet";
    case NetworkType::UDP: return "Udp";
  }
  return "?";
}

}  // namespace zk::test
