#pragma once

#include <memory>
#include <string>
#include <vector>

#include "element/net_sender.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "global/game_workflow.h"
#include "global/room_cell.h"
#include "network/local_link.h"
#include "scene/base_level.h"
#include "scene/level_sync.h"
#include "tests/workflow/game_fixture.h"

namespace zk::test {

// Two to four headless games of one network level in one process, every seat played by the bot
// rule on its own device, through the host's own room server (its RoomCell) as a network game
// plays: the host's game hands its messages to its own hub, the guests' messages are written out,
// read by the host's hub as the room server's requests on each guest's channel, and what the room
// sends a channel is read back by that guest. No sockets: a LocalLink carries the room's side, and
// after every frame the room reads what the guests sent, then every guest reads what the room sent
// it. The seats are taken by real joins; the fixture then gives every seat the bot rule and the
// same character on every device (the room would pick characters by chance).
struct NetplayGame {
  struct Quiet {
    Quiet() { Log::set_stdout_enabled(false); }
    ~Quiet() { Log::set_stdout_enabled(true); }
  } quiet;

  struct Relay : NetSender {
    NetplayGame* room = nullptr;
    size_t index = 0;
    void sendMessage(const NetMessage& m) override { room->outgoing(index, m); }
    void send(const std::string& method, nlohmann::ordered_json payload) override {
      NetMessage m(method);
      m.data = std::move(payload);
      sendMessage(m);
    }
  };
  struct Device {
    std::unique_ptr<GameFixture> game;
    Relay relay;
    NetHub::ChannelId channel = 0;  // its channel at the room server (the host's own: 0)
    std::vector<std::string> outbox;      // written, on the way to the room server
    bool connected = true;
    GameWorkflow& wf() { return game->workflow(); }
    // The device's network hub: its transports, channels, dispatch and notifications.
    NetHub& hub() { return game->workflow().hub(); }
    BaseLevel* level() { return dynamic_cast<BaseLevel*>(game->tree.current_scene()); }
    LevelSync* sync() { return level() ? level()->levelSync() : nullptr; }
  };

  std::vector<std::unique_ptr<Device>> devices;
  LocalLink link;
  // Every message a device handed to the room server, level-state shares aside.
  std::vector<NetMessage> sent;
  // What the room server sent the first guest, level state aside: every event it relayed.
  std::vector<NetMessage> relayed;
  // The bytes of level state the room server sent the guests, all of them together.
  int64_t state_bytes = 0;
  // Texts a reader refused, either way: the room builds nothing its own readers refuse, and a
  // device's game sends nothing the room's reader refuses.
  int unread = 0;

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
      devices.push_back(std::move(d));
    }
    host().hub().local_channel_id = 0;
    host().hub().local_link = &link;
    takeSeats();
  }

  Device& host() { return *devices[0]; }
  Device& at(size_t i) { return *devices[i]; }
  RoomCell& room() { return host().game->context.get<RoomCell>(); }

  // The lobby's part: everyone joins, the seats are set, the host starts the level.
  void takeSeats() {
    GameWorkflow& h = host().wf();
    JoinRoomData join;
    join.client_id = h.client_id;
    join.is_room_host = true;
    host().hub().sendGameMessage(NetMessage(API_JOIN_ROOM, join));
    for (size_t i = 1; i < devices.size(); ++i) {
      GameWorkflow& g = at(i).wf();
      // A guest keeps its seat's token as its lobby would.
      at(i).hub().onResponseClientJoinRoom.connect(&g, [&g](const NetMessage& m) {
        auto s = m.payload<RoomStateData>();
        if (m.ret_code == kRetCodeSuccess && s && s->seat_token) g.keepSeat(*s->seat_token, "local", g.level_session);
      });
      at(i).channel = openChannel();
      HandShakeData hello;
      hello.version = std::string(kVersion);
      at(i).relay.sendMessage(NetMessage(API_HANDSHAKE, hello));
      join.client_id = g.client_id;
      join.is_room_host = false;
      at(i).relay.sendMessage(NetMessage(API_JOIN_ROOM, join));
      deliver();
    }
    // The bot rule on every seat, in join order, and the same seats on every device.
    PlayerPickMap seats = h.player_pick_map;
    for (auto& [id, seat] : seats) {
      seat.character_type = static_cast<CharacterType>(static_cast<int>(seat.player_type) % 2);
      seat.is_bot = true;  // each device plays its own seat by the bot rule
    }
    for (auto& d : devices) {
      d->wf().player_pick_map = seats;
      d->wf().occupied_player_type_map.clear();
      for (const auto& [id, seat] : seats) d->wf().occupied_player_type_map[seat.player_type] = seat.character_type;
    }
    LevelStartData start;
    start.game_scene = h.game_level;
    start.game_mode = h.game_mode;
    host().hub().sendGameMessage(NetMessage(API_LEVEL_START, start));
    deliver();
    for (auto& d : devices) d->wf().keepSeat(d->wf().seat_token, d->wf().seat_room, room().session());
  }

  // A new connection at the room server (as the hub registers one).
  NetHub::ChannelId openChannel() {
    auto& h = host().hub();
    const NetHub::ChannelId channel = next_channel_++;
    h.net_connection_map[channel] = channel;
    h.onNotifyServerNetConnected.emit(channel);
    return channel;
  }
  // A guest's link goes down: the room server loses its channel, the guest its connection.
  void cut(size_t i) {
    Device& d = at(i);
    d.connected = false;
    d.outbox.clear();
    link.drop(d.channel);
    auto& h = host().hub();
    if (h.net_connection_map.erase(d.channel)) h.onNotifyServerNetDisconnected.emit(d.channel);
    d.hub().onNotifyClientNetDisconnected.emit();
  }
  // The guest connects again, on a new channel.
  void reconnect(size_t i) {
    Device& d = at(i);
    d.connected = true;
    d.channel = openChannel();
    d.hub().onNotifyClientNetConnected.emit();
  }

  void outgoing(size_t from, const NetMessage& m) {
    Device& d = at(from);
    if (!d.connected) return;
    if (m.method != API_SYNC_LEVEL_STATE) sent.push_back(m);
    if (from == 0)
      d.hub().sendGameMessage(m);  // the host's own room server takes it at once
    else
      d.outbox.push_back(m.to_text());
  }

  // The room server reads what each guest sent, then each guest reads what the room sent it.
  void deliver() {
    auto& h = host().hub();
    for (size_t i = 1; i < devices.size(); ++i) {
      std::vector<std::string> texts = std::move(at(i).outbox);
      at(i).outbox.clear();
      for (const std::string& text : texts) {
        NetRead r = read_net_message(text, NetSide::kServer);
        unread += !r.ok();
        if (r.ok() && h.net_connection_map.contains(at(i).channel)) h.dispatchServerMessage(at(i).channel, r.message);
      }
    }
    for (size_t i = 1; i < devices.size(); ++i) {
      for (const std::string& text : link.take(at(i).channel)) {
        NetRead r = read_net_message(text, NetSide::kClient);
        unread += !r.ok();
        if (!r.ok() || r.message.method == API_HEARTBEAT) continue;
        if (r.message.method == API_SYNC_LEVEL_STATE) state_bytes += static_cast<int64_t>(text.size());
        if (i == 1 && r.message.method != API_SYNC_LEVEL_STATE) relayed.push_back(r.message);
        at(i).hub().dispatchClientMessage(r.message);
      }
    }
  }

  // One frame on every device, then what they sent is read.
  void step(int frames = 1) {
    for (int f = 0; f < frames; ++f) {
      for (auto& d : devices) d->game->tree.step();
      deliver();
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

 private:
  NetHub::ChannelId next_channel_ = 1;
};

}  // namespace zk::test
