#include "global/room_cell.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <type_traits>
#include <unordered_set>

#include "engine/core/clock.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "network/net_limits.h"
#include "global/global_progress.h"
#include "global/global_setting.h"

namespace zk {

namespace {

// A throwable's id begins with its thrower's id: "<client id>-throwable_<n>".
bool thrownBy(const std::string& throwable_id, const std::string& client_id) {
  return throwable_id.size() > client_id.size() + 1 && throwable_id.compare(0, client_id.size(), client_id) == 0 &&
         throwable_id[client_id.size()] == '-';
}

// A single device's IPv4 address: not the unspecified address, a multicast group, the limited
// broadcast or a /24's broadcast (a forged source could turn an answer into a flood).
bool unicastAddress(const std::string& ip) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  char tail = 0;
  if (std::sscanf(ip.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4) return false;
  if (a > 255 || b > 255 || c > 255 || d > 255) return false;
  if (a == 0 || (a >= 224 && a <= 239) || a == 255 || d == 255) return false;
  return true;
}

double clampTo(double v, double lo, double hi) { return std::isfinite(v) ? std::clamp(v, lo, hi) : 0.0; }

// A place inside the play field (with its margins) and a speed play can have.
void keepInField(Vec2& location, Vec2& velocity) {
  using namespace net_limits;
  location.x = clampTo(location.x, -kFieldMarginX, 2560.0 + kFieldMarginX);
  location.y = clampTo(location.y, kFieldMinY, kFieldMaxY);
  velocity.x = clampTo(velocity.x, -kMaxMergedSpeed, kMaxMergedSpeed);
  velocity.y = clampTo(velocity.y, -kMaxMergedSpeed, kMaxMergedSpeed);
}

}  // namespace

RoomCell::RoomCell(GameWorkflow& workflow)
    : Node("RoomCell"), wf_(workflow), hub_(workflow.hub()), rng_(std::random_device{}()) {
  // Sessions start at a random number: a host started again never numbers a level as before.
  next_session_ = std::uniform_int_distribution<int64_t>(1, int64_t{1} << 40)(rng_);
  // Relays and broadcasts go on while the game is paused.
  set_pause_mode(PauseMode::kAlways);
  server_port = wf_.build.network_type == NetworkType::UDP ? kUdpServerPort : kServerPort;
  if (wf_.net.server_port > 0) server_port = wf_.net.server_port;
  room_state_data.room_info = RoomInfoData{};
  level_state.guard.reset();
  frame_msg_.method = std::string(API_SYNC_LEVEL_STATE);
  subscribe();
}

void RoomCell::_ready() {
  server_frame_update_timer = add<Timer>("ServerFrameUpdateTimer");
  // Wall-clock frames, so the merged state keeps its rate whatever the physics does.
  server_frame_update_timer->set_callback(Timer::Callback::kIdle);
  server_frame_update_timer->timeout.connect(this, [this] { onFrameUpdate(); });
}

void RoomCell::subscribe() {
  hub_.onNotifyServerNetConnected.connect(
      this, [](ChannelId id) { log("RoomCell onNotifyServerNetConnected, channel_id: {}", id); });
  hub_.onNotifyServerNetDisconnected.connect(this, [this](ChannelId id) { onNotifyServerNetDisconnected(id); });
  hub_.onReceivePeerDetect.connect(this, [this](const NetMessage& m, const UdpSender& from) { onReceivePeerDetect(m, from); });

  // The catalogue's lines: relayed after their sender check with the record they carry, or
  // handled here.
  auto relayed = [this](auto& signal, auto tag, NetFrom who, std::string_view log_name) {
    using P = typename decltype(tag)::type;
    signal.connect(this, [this, who, log_name](ChannelId c, const NetMessage& m) { relay<P>(c, m, who, log_name); });
  };
#define ZK_ROOM_Relay(Name, server, Record, from) \
  relayed(hub_.on##server##Server##Name, std::type_identity<Record>{}, NetFrom::k##from, #Name);
#define ZK_ROOM_RelayQuiet(Name, server, Record, from) \
  relayed(hub_.on##server##Server##Name, std::type_identity<Record>{}, NetFrom::k##from, "");
#define ZK_ROOM_Handle(Name, server, Record, from) \
  hub_.on##server##Server##Name.connect(this, [this](ChannelId c, const NetMessage& m) { on##server##Server##Name(c, m); });
#define ZK_ROOM_Hub(Name, server, Record, from)
#define ZK_ROOM_Off(Name, server, Record, from)
#define ZK_ROOM_LINE(Name, method, Record, client, server, from, room, level) ZK_ROOM_##room(Name, server, Record, from)
  ZK_NET_MESSAGES(ZK_ROOM_LINE)
#undef ZK_ROOM_LINE
#undef ZK_ROOM_Relay
#undef ZK_ROOM_RelayQuiet
#undef ZK_ROOM_Handle
#undef ZK_ROOM_Hub
#undef ZK_ROOM_Off
}

// --- Opening and closing --------------------------------------------------------------------

bool RoomCell::openService() {
  log("RoomCell openService");
  for (int attempt = 1; attempt <= kServerStartTryCount; ++attempt) {
    bool started = false;
    switch (wf_.build.network_type) {
      case NetworkType::WEBSOCKET: started = hub_.startServer(server_port); break;
      case NetworkType::UDP: started = hub_.startUdpServer(server_port); break;
      case NetworkType::ENET: started = hub_.startEnetServer(server_port); break;
    }
    if (started) {
      // A port of 0 asks the system for one; the room announces the one it got.
      if (server_port == 0) server_port = hub_.serverPort();
      log("RoomCell game server start success, listen at port: {}", server_port);
      // The listener may still be on the search port from an earlier search: it moves to the
      // room's port, or searching devices would never hear this room.
      int detect_port = wf_.net.detect_server_port;
      bool running = hub_.is_peer_running && hub_.detect_peer->port() == detect_port && detect_port != 0;
      if (!running) {
        if (hub_.startPeer(detect_port)) {
          log("RoomCell peer server listen at port: {}", hub_.detect_peer->port());
          running = true;
        } else {
          log("RoomCell peer server start failed");
        }
      }
      // Without the discovery port (another room on this machine holds it) the room still
      // opens: it is joined by address, only a search does not find it.
      if (!running) log("RoomCell room opens without discovery, join it by address");
      return true;
    }
    log("RoomCell game server start failed, maybe exist conflict port: {}, retry the {} times", server_port, attempt);
    if (server_port != 0) ++server_port;
  }
  return false;
}

void RoomCell::closeService() {
  log("RoomCell closeService");
  hub_.stopPeer();
  switch (wf_.build.network_type) {
    case NetworkType::WEBSOCKET: hub_.stopServer(); break;
    case NetworkType::UDP: hub_.stopUdpServer(); break;
    case NetworkType::ENET: hub_.stopEnetServer(); break;
  }
}

// --- Answering --------------------------------------------------------------------------------

void RoomCell::answer(ChannelId channel_id, const NetMessage& msg) {
  if (isHostChannel(channel_id))
    hub_.dispatchClientMessage(msg);
  else
    hub_.sendServerMessage(channel_id, msg);
}

void RoomCell::publish(const NetMessage& msg) {
  hub_.dispatchClientMessage(msg);
  // Only seated devices hear the room: a connection that has not joined learns nothing from it.
  if (hub_.client_session_map.empty()) return;
  std::string text = msg.to_text();
  std::vector<ChannelId> seated;
  seated.reserve(hub_.client_session_map.size());
  for (const auto& [channel, id] : hub_.client_session_map) seated.push_back(channel);
  for (ChannelId channel : seated)
    if (hub_.net_connection_map.contains(channel)) hub_.sendServerText(channel, msg, text);
}

void RoomCell::publishRoomState() {
  room_state_data.game_mode = wf_.game_mode;
  room_state_data.players = wf_.player_pick_map;
  room_state_data.room_info.player_num = static_cast<int>(wf_.player_pick_map.size());
  publish(NetMessage(API_SYNC_ROOM_STATE, room_state_data));
}

std::string RoomCell::clientOnChannel(ChannelId channel_id) const {
  if (isHostChannel(channel_id)) return wf_.client_id;
  auto it = hub_.client_session_map.find(channel_id);
  return it == hub_.client_session_map.end() ? std::string() : it->second;
}

bool RoomCell::gamePlus() const {
  auto* p = context() ? context()->find<GlobalProgress>() : nullptr;
  return p && p->progress.game_plus;
}

bool RoomCell::characterAllowed(CharacterType c) const {
  return c == CharacterType::BEAR || c == CharacterType::FOX || (c == CharacterType::PIG && gamePlus());
}

// --- Handshake, join, leave ---------------------------------------------------------------------

void RoomCell::onRequestServerHandshake(ChannelId channel_id, const NetMessage& msg) {
  log("RoomCell onRequestServerHandshake, channel_id: {}", channel_id);
  HandShakeData reply;
  NetMessage out(msg.method);
  auto request = msg.payload<HandShakeData>();
  if (request && request->version == kVersion) {
    log("LevelTest handshake version is correct");
    reply.version = std::string(kVersion);
    reply.handshake = std::string(kHandshakeWord);
    out.ret_code = kRetCodeSuccess;
  } else {
    out.ret_code = kRetCodeFailure;
    out.ret_desc = std::string(kRetDescInvalidVersion);
  }
  out.data = reply.to_json();
  answer(channel_id, out);
}

void RoomCell::refuseJoin(ChannelId channel_id, const NetMessage& msg, const JoinRoomData& request,
                          std::string_view why) {
  NetMessage out = msg;
  JoinRoomData back = request;
  back.seat_token.reset();  // a refusal never carries a token back
  out.data = back.to_json();
  out.ret_code = kRetCodeFailure;
  out.ret_desc = std::string(why);
  answer(channel_id, out);
}

bool RoomCell::levelInPlay() const {
  return session_ != 0 && wf_.cur_game_scene != GameScene::LOBBY && wf_.cur_game_scene != GameScene::HOME;
}

std::string RoomCell::newSeatToken() {
  std::random_device rd;
  std::string token;
  for (size_t i = 0; i < net_limits::kSeatTokenBytes; ++i) token += fmt::format("{:02x}", rd() & 0xFFu);
  return token;
}

bool RoomCell::tokenMatches(const std::string& client_id, const std::optional<std::string>& token) const {
  auto it = seat_tokens_.find(client_id);
  if (it == seat_tokens_.end() || !token || token->size() != it->second.size()) return false;
  // Compared in full whatever differs first.
  unsigned diff = 0;
  for (size_t i = 0; i < token->size(); ++i) diff |= static_cast<unsigned>((*token)[i] ^ it->second[i]);
  return diff == 0;
}

void RoomCell::onRequestServerJoinRoom(ChannelId channel_id, const NetMessage& msg) {
  log("RoomCell onRequestServerJoinRoom, channel_id: {}", channel_id);
  if (!wf_.is_room_host) return;
  auto request = msg.payload<JoinRoomData>();
  if (!request) return;
  const std::string& id = request->client_id;
  bool host_channel = isHostChannel(channel_id);
  if (host_channel != (id == wf_.client_id)) {
    // Only the host's own game joins under the host's id, and it joins under no other.
    log("RoomCell join refused, client_id: {} on channel_id: {}", id, channel_id);
    return;
  }
  bool seated = wf_.player_pick_map.contains(id);
  bool returning = false;
  if (!host_channel) {
    auto joined = hub_.client_session_map.find(channel_id);
    if (joined != hub_.client_session_map.end() && joined->second != id) {
      log("RoomCell join refused, channel_id: {} already joined as {}", channel_id, joined->second);
      return;
    }
    bool same_channel = joined != hub_.client_session_map.end();
    if (seated && !same_channel) {
      // A seat is taken again only with its token: other devices learn ids, never tokens.
      if (!tokenMatches(id, request->seat_token)) {
        log("RoomCell join refused, client_id: {} holds a seat and the join has not its token", id);
        refuseJoin(channel_id, msg, *request, kRetDescSeatHeld);
        return;
      }
      returning = true;
    }
    if (levelInPlay() && !seated) {
      log("RoomCell join refused, a level is being played, client_id: {}", id);
      refuseJoin(channel_id, msg, *request, kRetDescGameInProgress);
      return;
    }
    // A device back for the level it played, when this room does not play it (it is over, or the
    // host's game was started again and this is a new room): nothing to return to, and no seat
    // to take, so that the room's next game is its own.
    if (request->session && (*request->session != session_ || !levelInPlay())) {
      log("RoomCell join refused, client_id: {} plays session {}, the room is at {}", id, *request->session, session_);
      refuseJoin(channel_id, msg, *request, kRetDescSessionOver);
      return;
    }
  }
  if (!seated && wf_.occupied_player_type_map.size() >= static_cast<size_t>(kMaxMultiplayerNum)) {
    log("reject join room request because room is full, client_id: {}", id);
    refuseJoin(channel_id, msg, *request, kRetDescRoomFull);
    return;
  }
  if (!host_channel) {
    // The seat moves to this channel; an earlier channel of the same device is closed.
    std::vector<ChannelId> stale;
    for (const auto& [other, other_id] : hub_.client_session_map)
      if (other != channel_id && other_id == id) stale.push_back(other);
    for (ChannelId other : stale) hub_.removeNetSession(other, id);
    hub_.addNetSession(channel_id, id);
  }
  if (!seated) {
    PlayerPickData seat;
    seat.client_id = id;
    for (PlayerType t : wf_.player_type_pool) {
      if (!wf_.occupied_player_type_map.contains(t)) {
        seat.player_type = t;
        break;
      }
    }
    int kinds = gamePlus() ? 3 : 2;
    seat.character_type = static_cast<CharacterType>(std::uniform_int_distribution<int>(0, kinds - 1)(rng_));
    seat.is_room_host = host_channel;
    seat.is_bot = false;
    wf_.occupied_player_type_map[seat.player_type] = seat.character_type;
    wf_.player_pick_map[id] = seat;
    if (!host_channel) seat_tokens_[id] = newSeatToken();
  } else {
    log("RoomCell client_id: {} takes its seat again on channel_id: {}", id, channel_id);
    held_since_.erase(id);
  }
  room_state_data.game_mode = wf_.game_mode;
  room_state_data.players = wf_.player_pick_map;
  room_state_data.room_info.player_num = static_cast<int>(wf_.player_pick_map.size());
  RoomStateData state = room_state_data;
  if (!host_channel) state.seat_token = seat_tokens_[id];
  if (levelInPlay()) state.session = session_;
  answer(channel_id, NetMessage(API_JOIN_ROOM, state));
  publishRoomState();
  // A device that comes back without its level (a restarted game) is sent into it.
  if (returning && levelInPlay() && !request->session) {
    LevelStartData resume = level_start_;
    resume.resume = true;
    answer(channel_id, NetMessage(API_LEVEL_START, resume));
  }
}

void RoomCell::onRequestServerLeaveRoom(ChannelId channel_id, const NetMessage& msg) {
  log("RoomCell onRequestServerLeaveRoom, channel_id: {}", channel_id);
  auto request = msg.payload<JoinRoomData>();
  if (!request) return;
  const std::string id = request->client_id;
  if (id.empty() || id != clientOnChannel(channel_id)) {
    log("RoomCell leave refused, client_id: {} on channel_id: {}", id, channel_id);
    return;
  }
  JoinRoomData notice;
  notice.client_id = id;
  notice.is_room_host = isHostChannel(channel_id);
  auto seat = wf_.player_pick_map.find(id);
  if (seat != wf_.player_pick_map.end()) {
    notice.player_type = seat->second.player_type;
    wf_.occupied_player_type_map.erase(seat->second.player_type);
    wf_.player_pick_map.erase(id);
  }
  forgetOwner(id);
  if (isHostChannel(channel_id)) {
    // The room is dissolved.
    wf_.player_pick_map.clear();
    wf_.occupied_player_type_map.clear();
    seat_tokens_.clear();
    held_since_.clear();
    clearSnapshots();
  }
  // The leaver hears its own notice too; only then is its channel forgotten.
  publish(NetMessage(API_LEAVE_ROOM, notice));
  if (!isHostChannel(channel_id)) hub_.removeNetSession(channel_id, id);
}

// --- Seats and room info ------------------------------------------------------------------------

void RoomCell::onNotifyServerUpdateRoomPlayer(ChannelId channel_id, const NetMessage& msg) {
  log("RoomCell onNotifyServerUpdateRoomPlayer, net_msg: {}", msg.to_text());
  auto update = msg.payload<PlayerPickData>();
  std::string id = clientOnChannel(channel_id);
  if (!update || id.empty() || update->client_id != id) {
    log("RoomCell seat update refused on channel_id: {}", channel_id);
    return;
  }
  auto seat = wf_.player_pick_map.find(id);
  if (seat == wf_.player_pick_map.end()) return;
  if (!characterAllowed(update->character_type)) {
    log("RoomCell seat update refused, character_type: {}", to_int(update->character_type));
    // The sender hears the room as it is, so its own card and level follow the room.
    room_state_data.game_mode = wf_.game_mode;
    room_state_data.players = wf_.player_pick_map;
    room_state_data.room_info.player_num = static_cast<int>(wf_.player_pick_map.size());
    answer(channel_id, NetMessage(API_SYNC_ROOM_STATE, room_state_data));
    return;
  }
  seat->second.character_type = update->character_type;
  // A network room has no bots but those the host itself sets.
  if (isHostChannel(channel_id)) seat->second.is_bot = update->is_bot;
  publishRoomState();
}

void RoomCell::onNotifyServerUpdateRoomInfo(ChannelId channel_id, const NetMessage& msg) {
  log("RoomCell onNotifyServerUpdateRoomInfo, net_msg: {}", msg.to_text());
  if (!isHostChannel(channel_id)) {
    log("RoomCell room info refused from channel_id: {}", channel_id);
    return;
  }
  auto info = msg.payload<RoomInfoData>();
  if (!info) return;
  room_state_data.room_info = *info;
  publishRoomState();
}

// --- The level ----------------------------------------------------------------------------------

void RoomCell::onNotifyServerLevelStart(ChannelId channel_id, const NetMessage& msg) {
  log("RoomCell onNotifyServerLevelStart, net_msg: {}", msg.to_text());
  if (!isHostChannel(channel_id)) {
    log("RoomCell level start refused from channel_id: {}", channel_id);
    return;
  }
  auto start = msg.payload<LevelStartData>();
  if (!start) return;
  // Each level begins with empty stores: nothing of the last one is sent again.
  clearSnapshots();
  session_ = next_session_++;
  start->session = session_;
  start->resume.reset();
  level_start_ = *start;
  publish(NetMessage(API_LEVEL_START, *start));
  int fps = SettingRecord{}.sync_fps;
  if (auto* gs = context() ? context()->find<GlobalSetting>() : nullptr) fps = gs->setting.sync_fps;
  fps = std::clamp(fps, SettingRecord::kMinSyncFps, SettingRecord::kMaxSyncFps);
  if (server_frame_update_timer) server_frame_update_timer->start(1.0 / fps);
}

void RoomCell::clearSnapshots() {
  level_state.players.clear();
  level_state.monsters.clear();
  level_state.guard.reset();
  level_state.throwables.clear();
  level_state.props.clear();
}

void RoomCell::onNotifyServerSyncLevelState(ChannelId channel_id, const NetMessage& msg) {
  auto share = msg.levelState();
  if (!share) return;
  if (share->ack) level_state_out_.acknowledged(channel_id, *share->ack);
  mergeLevelState(channel_id, *share);
}

void RoomCell::mergeLevelState(ChannelId channel_id, const LevelStateData& share) {
  using namespace net_limits;
  std::string owner = clientOnChannel(channel_id);
  auto seat = wf_.player_pick_map.find(owner);
  if (owner.empty() || seat == wf_.player_pick_map.end() || held_since_.contains(owner)) return;
  // A device speaks for its own player and its own throwables, in the ranges of play.
  auto mine = share.players.find(owner);
  if (mine != share.players.end()) {
    PlayerStateData p = mine->second;
    p.client_id = owner;
    p.player_type = seat->second.player_type;
    p.balloons = std::clamp(p.balloons, 0, kMaxPlayerBalloons);
    keepInField(p.location, p.velocity);
    level_state.players.insert_or_assign(owner, std::move(p));
  }
  std::unordered_set<std::string_view> carried;
  int kept = 0;
  for (const auto& [tid, t] : share.throwables) {
    if (t.client_id != owner || t.throwable_id != tid || !thrownBy(tid, owner)) continue;
    // No more than play can put in flight; a flood is cut, and said so once a second.
    if (kept >= kMaxThrowablesPerOwner) {
      logRefusal(channel_id, "throwables", fmt::format("RoomCell share of {} cut to {} throwables", owner, kept));
      break;
    }
    ThrowableStateData kept_state = t;
    keepInField(kept_state.location, kept_state.velocity);
    level_state.throwables.insert_or_assign(tid, std::move(kept_state));
    carried.insert(tid);
    ++kept;
  }
  // A throwable its thrower no longer carries has gone: the store keeps only live ones.
  std::vector<std::string> gone;
  for (const auto& [tid, t] : level_state.throwables)
    if (t.client_id == owner && !carried.contains(tid)) gone.push_back(tid);
  for (const auto& tid : gone) level_state.throwables.erase(tid);

  if (!isHostChannel(channel_id)) return;
  // Monsters, the guard and props are the host's alone, as many as every reader takes.
  level_state.monsters.clear();
  for (const auto& [mid, m] : share.monsters) {
    if (static_cast<int>(level_state.monsters.size()) >= kMaxMergedMonsters) break;
    MonsterStateData kept_state = m;
    keepInField(kept_state.location, kept_state.velocity);
    level_state.monsters.insert_or_assign(mid, std::move(kept_state));
  }
  if (share.guard && share.guard->location.x != 0.0) level_state.guard = share.guard;
  level_state.props.clear();
  for (const auto& [pid, p] : share.props) {
    if (static_cast<int>(level_state.props.size()) >= kMaxMergedProps) break;
    // A prop born this frame has not filled its state yet; every reader would refuse it.
    if (p.prop_id.empty()) continue;
    level_state.props.insert_or_assign(pid, p);
  }
}

void RoomCell::forgetOwner(const std::string& client_id) {
  level_state.players.erase(client_id);
  std::vector<std::string> gone;
  for (const auto& [tid, t] : level_state.throwables)
    if (t.client_id == client_id) gone.push_back(tid);
  for (const auto& tid : gone) level_state.throwables.erase(tid);
  score_windows_.erase(client_id);
}

void RoomCell::onFrameUpdate() {
  if (!wf_.game_playing || !wf_.is_room_host) return;
  // The host's own game gets the record; each other device what changed since the state it holds.
  frame_msg_.level_state = std::make_shared<const LevelStateData>(level_state);
  hub_.dispatchClientMessage(frame_msg_);
  level_state_out_.publish(frame_msg_.level_state);
  const bool ordered = wf_.build.network_type == NetworkType::WEBSOCKET;
  const size_t max_bytes = wf_.build.network_type == NetworkType::UDP ? net_limits::kMaxDatagramBytes : 0;
  for (const auto& [channel, id] : hub_.client_session_map)
    if (hub_.net_connection_map.contains(channel))
      for (const std::string& text : level_state_out_.textsFor(channel, ordered, max_bytes, id))
        hub_.sendServerText(channel, frame_msg_, text);
  ++frames_published_;
}

// --- Presence -----------------------------------------------------------------------------------

double RoomCell::now() const { return tree() ? tree()->clock().now() : 0.0; }

void RoomCell::logRefusal(ChannelId channel_id, std::string_view kind, const std::string& line) const {
  auto key = std::make_pair(channel_id, std::string(kind));
  auto it = refusal_logged_.find(key);
  if (it != refusal_logged_.end() && now() - it->second < net_limits::kRefusalLogSeconds) return;
  if (refusal_logged_.size() > 256) refusal_logged_.clear();
  refusal_logged_[key] = now();
  log("{}", line);
}

void RoomCell::onNotifyServerNetDisconnected(ChannelId channel_id) {
  log("RoomCell onNotifyServerNetDisconnected, channel_id: {}", channel_id);
  level_state_out_.forget(channel_id);
  auto joined = hub_.client_session_map.find(channel_id);
  if (joined == hub_.client_session_map.end()) return;
  const std::string id = joined->second;
  hub_.removeNetSession(channel_id, id);
  auto seat = wf_.player_pick_map.find(id);
  if (seat == wf_.player_pick_map.end() || held_since_.contains(id)) return;
  // The seat waits for its device; meanwhile its player is out of play on every device.
  log("RoomCell client_id: {} lost, its seat {} is held for {} s", id, enum_name(seat->second.player_type),
      net_limits::kSeatGraceSeconds);
  held_since_[id] = now();
  forgetOwner(id);
  PlayerPresenceData lost;
  lost.client_id = id;
  lost.player_type = seat->second.player_type;
  lost.present = false;
  publish(NetMessage(API_PLAYER_PRESENCE, lost));
}

void RoomCell::onNotifyServerPlayerPresence(ChannelId channel_id, const NetMessage& msg) {
  auto request = msg.payload<PlayerPresenceData>();
  std::string id = clientOnChannel(channel_id);
  if (!request || isHostChannel(channel_id) || id.empty() || request->client_id != id || !request->present) {
    logRefusal(channel_id, "presence", fmt::format("RoomCell presence refused from channel_id: {}", channel_id));
    return;
  }
  auto seat = wf_.player_pick_map.find(id);
  if (seat == wf_.player_pick_map.end() || !levelInPlay()) return;
  // Back in the level: it takes its place in the host's records, and so does everyone else's copy.
  log("RoomCell client_id: {} is back in the level", id);
  PlayerPresenceData back;
  back.client_id = id;
  back.player_type = seat->second.player_type;
  back.present = true;
  back.players = wf_.player_info_map;
  publish(NetMessage(API_PLAYER_PRESENCE, back));
}

void RoomCell::freeSeat(const std::string& client_id) {
  auto seat = wf_.player_pick_map.find(client_id);
  JoinRoomData notice;
  notice.client_id = client_id;
  if (seat != wf_.player_pick_map.end()) {
    notice.player_type = seat->second.player_type;
    wf_.occupied_player_type_map.erase(seat->second.player_type);
    wf_.player_pick_map.erase(client_id);
  }
  seat_tokens_.erase(client_id);
  held_since_.erase(client_id);
  forgetOwner(client_id);
  publish(NetMessage(API_LEAVE_ROOM, notice));
  publishRoomState();
}

void RoomCell::_process(double) {
  if (close_at_ >= 0.0 && now() >= close_at_) {
    close_at_ = -1.0;
    closeService();
  }
  if (held_since_.empty()) return;
  std::vector<std::string> expired;
  for (const auto& [id, since] : held_since_)
    if (now() - since >= net_limits::kSeatGraceSeconds) expired.push_back(id);
  for (const auto& id : expired) {
    log("RoomCell client_id: {} did not come back in {} s, its seat is free", id, net_limits::kSeatGraceSeconds);
    freeSeat(id);
  }
}

void RoomCell::closeServiceSoon() {
  if (!wf_.is_room_host) return;
  log("RoomCell closeServiceSoon, the host leaves");
  JoinRoomData notice;
  notice.client_id = wf_.client_id;
  notice.is_room_host = true;
  notice.player_type = PlayerType::P1;
  publish(NetMessage(API_LEAVE_ROOM, notice));
  wf_.player_pick_map.clear();
  wf_.occupied_player_type_map.clear();
  seat_tokens_.clear();
  held_since_.clear();
  clearSnapshots();
  session_ = 0;
  close_at_ = now() + 0.5;
}

bool RoomCell::scoreGainAllowed(const std::string& client_id, int64_t delta) {
  ScoreWindow& w = score_windows_[client_id];
  if (now() - w.since >= 1.0) {
    w.since = now();
    w.gained = 0;
  }
  if (delta < 0 || w.gained + delta > net_limits::kMaxScoreGainPerSecond) return false;
  w.gained += delta;
  return true;
}

// --- Relayed events -----------------------------------------------------------------------------

bool RoomCell::senderAllowed(ChannelId channel_id, NetFrom who, std::string_view method) const {
  bool ok = false;
  switch (who) {
    case NetFrom::kHost: ok = isHostChannel(channel_id); break;
    case NetFrom::kSeated:
    case NetFrom::kOwner: ok = wf_.player_pick_map.contains(clientOnChannel(channel_id)); break;
    default: break;  // the room's own handlers judge the other rules
  }
  // A held seat's player is out of play: nothing it sent before it was lost is taken.
  if (ok && who != NetFrom::kHost && held_since_.contains(clientOnChannel(channel_id))) ok = false;
  if (!ok)
    logRefusal(channel_id, method, fmt::format("RoomCell {} refused from channel_id: {}", method, channel_id));
  return ok;
}

template <class P>
void RoomCell::relay(ChannelId channel_id, const NetMessage& msg, NetFrom who, std::string_view log_name) {
  if (!log_name.empty()) log("RoomCell onNotifyServer{}", log_name);
  if (!wf_.is_room_host || !senderAllowed(channel_id, who, msg.method)) return;
  NetMessage out(msg.method);
  if constexpr (std::tuple_size_v<decltype(P::fields())> > 0) {
    auto payload = msg.payload<P>();
    if (!payload) return;
    if constexpr (requires { payload->client_id; }) {
      if (who == NetFrom::kOwner && payload->client_id != clientOnChannel(channel_id)) {
        log("RoomCell {} refused: client_id {} is not the sender's", msg.method, payload->client_id);
        return;
      }
    }
    if constexpr (requires { payload->throwable_id; payload->client_id; }) {
      if (!thrownBy(payload->throwable_id, payload->client_id)) {
        log("RoomCell {} refused: throwable {} is not {}'s", msg.method, payload->throwable_id, payload->client_id);
        return;
      }
    }
    if constexpr (std::is_same_v<P, PlayerGainScoreData>) {
      if (!scoreGainAllowed(payload->client_id, payload->delta_score)) {
        logRefusal(channel_id, "score", fmt::format("RoomCell score gain refused, {} is over {} a second",
                                                    payload->client_id, net_limits::kMaxScoreGainPerSecond));
        return;
      }
    }
    out.data = payload->to_json();
  }
  publish(out);
}

// --- Discovery ----------------------------------------------------------------------------------

void RoomCell::onReceivePeerDetect(const NetMessage& msg, const UdpSender& from) {
  if (!wf_.is_room_host) return;
  log("RoomCell onReceivePeerDetect");
  auto request = msg.payload<DetectRequestData>();
  if (!request) return;
  log("peer detect from address {}:{}", from.ip, from.port);
  // The answer goes where the request really came from, never where it says to send it.
  if (from.ip.empty() || from.port <= 0 || !unicastAddress(from.ip)) return;
  RoomInfoData info = room_state_data.room_info;
  info.player_num = static_cast<int>(wf_.player_pick_map.size());
  NetMessage out = msg;
  out.data = info.to_json();
  hub_.sendPeerMessage(from.ip, from.port, out.to_text());
}

}  // namespace zk
