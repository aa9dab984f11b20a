#pragma once

#include <memory>
#include <string>
#include <vector>

#include "element/net_sender.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "global/game_workflow.h"
#include "scene/base_level.h"
#include "scene/level_sync.h"
#include "tests/workflow/game_fixture.h"

namespace zk::test {

// Two to four headless games of one network level in one process, every seat played by the bot
// rule on its own device. Between them stands a small room of the test's own: it hands every
// event to every device (the host at once, as its own room server would, the guests after the
// frame), merges the level-state shares as a room server does (a guest's share counts only for
// its own player and throwables) and publishes the merged state after each frame.
struct NetplayGame {
  struct Quiet {
    Quiet() { Log::set_stdout_enabled(false); }
    ~Quiet() { Log::set_stdout_enabled(true); }
  } quiet;

  struct Device;
  struct Relay : NetSender {
    NetplayGame* room = nullptr;
    size_t index = 0;
    void sendMessage(const NetMessage& m) override { room->incoming(index, m); }
    void send(const std::string& method, nlohmann::ordered_json payload) override {
      NetMessage m(method);
      m.data = std::move(payload);
      sendMessage(m);
    }
  };
  struct Device {
    std::unique_ptr<GameFixture> game;
    Relay relay;
    std::vector<NetMessage> inbox;
    bool connected = true;
    GameWorkflow& wf() { return game->workflow(); }
    BaseLevel* level() { return dynamic_cast<BaseLevel*>(game->tree.current_scene()); }
    LevelSync* sync() { return level() ? level()->levelSync() : nullptr; }
  };

  std::vector<std::unique_ptr<Device>> devices;
  LevelStateData merged;
  // Events relayed, by method, as the room saw them (the sender's copy not counted twice).
  std::vector<NetMessage> relayed;
  int64_t bytes_published = 0;

  static std::string idOf(size_t i) { return "zephyrkin_127.0.0.1_2026123009000" + std::to_string(i); }

  NetplayGame(const std::string& scene, size_t count, bool cutscene = false) {
    for (size_t i = 0; i < count; ++i) {
      CommandLine o;
      o.scene = scene;
      o.players = 1;
      o.bots = 0;
      o.cutscene = cutscene;
      auto d = std::make_unique<Device>();
      d->game = std::make_unique<GameFixture>(o);
      d->relay.room = this;
      d->relay.index = i;
      d->game->context.provide<NetSender>(&d->relay);
      GameWorkflow& wf = d->wf();
      wf.is_network_game = true;
      wf.is_room_host = i == 0;
      wf.client_id = idOf(i);
      wf.player_pick_map.clear();
      wf.occupied_player_type_map.clear();
      for (size_t s = 0; s < count; ++s) {
        PlayerPickData seat;
        seat.client_id = idOf(s);
        seat.player_type = static_cast<PlayerType>(s);
        seat.character_type = static_cast<CharacterType>(s % 2);
        seat.is_room_host = s == 0;
        seat.is_bot = true;  // each device plays its own seat by the bot rule
        wf.occupied_player_type_map[seat.player_type] = seat.character_type;
        wf.player_pick_map[seat.client_id] = seat;
      }
      devices.push_back(std::move(d));
    }
  }

  Device& host() { return *devices[0]; }
  Device& at(size_t i) { return *devices[i]; }

  void incoming(size_t from, const NetMessage& m) {
    if (!devices[from]->connected) return;
    if (m.method == API_SYNC_LEVEL_STATE) {
      merge(from, m);
      return;
    }
    relayed.push_back(m);
    // The host's own room server hands it to the host's game before the send returns.
    if (devices[0]->connected) devices[0]->wf().hub().dispatchClientMessage(m);
    for (size_t i = 1; i < devices.size(); ++i)
      if (devices[i]->connected) devices[i]->inbox.push_back(m);
  }

  void merge(size_t from, const NetMessage& m) {
    auto share = m.payload<LevelStateData>();
    if (!share) return;
    const std::string& owner = devices[from]->wf().client_id;
    for (const auto& [id, s] : share->players)
      if (id == owner) merged.players[id] = s;
    for (const auto& [id, s] : share->throwables)
      if (s.client_id == owner) merged.throwables[id] = s;
    if (from != 0) return;
    for (const auto& [id, s] : share->monsters) merged.monsters[id] = s;
    if (share->guard && share->guard->location.x != 0.0) merged.guard = share->guard;
    for (const auto& [id, s] : share->props) merged.props[id] = s;
  }

  // One frame on every device, then the room's publishing and the guests' deliveries.
  void step(int frames = 1) {
    for (int f = 0; f < frames; ++f) {
      for (auto& d : devices) d->game->tree.step();
      if (host().wf().game_playing) {
        NetMessage state(API_SYNC_LEVEL_STATE, merged);
        bytes_published += static_cast<int64_t>(state.to_text().size()) *
                           static_cast<int64_t>(devices.size() - 1);
        for (auto& d : devices)
          if (d->connected) d->wf().hub().dispatchClientMessage(state);
      }
      for (size_t i = 1; i < devices.size(); ++i) {
        auto inbox = std::move(devices[i]->inbox);
        devices[i]->inbox.clear();
        for (const NetMessage& m : inbox) devices[i]->wf().hub().dispatchClientMessage(m);
      }
    }
  }
  void seconds(double s) { step(static_cast<int>(s * 60.0 + 0.5)); }

  bool startAll(int max_frames = 1200) {
    for (int f = 0; f < max_frames; ++f) {
      bool all = true;
      for (auto& d : devices) all = all && d->level() && d->level()->level_ready;
      if (all) return true;
      step();
    }
    return false;
  }
  // Once every device has left its level (a replay or the next level): until each plays anew.
  bool startAllAgain(int max_frames = 1200) {
    return stepUntil([&] {
      for (auto& d : devices)
        if (!d->level() || d->level()->isLeaving() || !d->level()->level_ready) return false;
      return true;
    }, max_frames);
  }
  template <class Pred>
  bool stepUntil(Pred pred, int max_frames) {
    for (int f = 0; f < max_frames; ++f) {
      if (pred()) return true;
      step();
    }
    return pred();
  }

  int relayedCount(std::string_view method) const {
    int n = 0;
    for (const auto& m : relayed) n += m.method == method;
    return n;
  }
};

}  // namespace zk::test
