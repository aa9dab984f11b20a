/*
 * Carries the lobby through opening, finding, joining and leaving a room, and turns the network's
 * answers into workflow state and screen updates. Requests leave through send, which takes a local
 * route for the host and the client connection for a guest. Answers come back through the hub
 * signals connected in subscribe, and those handlers, not the senders, fill in the players, change
 * panels and enter the game. A search is separate: it goes out by UDP broadcast, and its answers
 * fill the list in search_. The workflow holds the state that these steps share, and most methods
 * do nothing without it.
 */
#include "scene/lobby_room_flow.h"

#include <charconv>

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "engine/core/clock.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "global/game_workflow.h"
#include "global/global_choices.h"
#include "global/global_setting.h"
#include "global/global_util.h"
#include "global/room_cell.h"
#include "network/lan_addresses.h"
#include "scene/lobby.h"
#include "scene/lobby_navigator.h"
#include "scene/lobby_room_search.h"
#include "scene/lobby_seats.h"

namespace zk {

LobbyRoomFlow::LobbyRoomFlow(Lobby& lobby, LobbyNavigator& navigator, LobbySeats& seats, LobbyRoomSearch& search,
                             GameWorkflow* workflow, RoomCell* room_cell)
    : lobby_(lobby), navigator_(navigator), seats_(seats), search_(search), wf_(workflow), room_cell_(room_cell) {}

void LobbyRoomFlow::subscribe() {
  if (!wf_) return;
  // The lobby node is the receiver given for every connection, as this object is not a node
  // itself.
  const Node* l = &lobby_;
  wf_->hub().onNotifyClientNetConnected.connect(l, [this] { onNotifyClientNetConnected(); });
  wf_->hub().onNotifyClientNetDisconnected.connect(l, [this] { onNotifyClientNetDisconnected(); });
  wf_->hub().onResponseClientJoinRoom.connect(l, [this](const NetMessage& m) { onResponseClientJoinRoom(m); });
  wf_->hub().onResponseClientLeaveRoom.connect(l, [this](const NetMessage& m) { onResponseClientLeaveRoom(m); });
  wf_->hub().onNotifyClientSyncRoomState.connect(l, [this](const NetMessage& m) { onNotifyClientSyncRoomState(m); });
  wf_->hub().onNotifyClientLevelStart.connect(l, [this](const NetMessage& m) { onNotifyClientLevelStart(m); });
  wf_->hub().onReceivePeerDetect.connect(l, [this](const NetMessage& m, const UdpSender& from) { onReceivePeerDetect(m, from); });
}

// Outside a scene tree there is no clock, and the time reads as 0.
double LobbyRoomFlow::now() const { return lobby_.tree() ? lobby_.tree()->clock().now() : 0.0; }

void LobbyRoomFlow::send(const NetMessage& msg) {
  if (!wf_) return;
  // The host's own messages go straight to its server side under the local channel id, so the host
  // joins and picks through the same messages as a guest. is_room_host must therefore be right
  // before anything is sent.
  if (wf_->is_room_host)
    wf_->hub().dispatchServerMessage(wf_->hub().local_channel_id, msg);
  else
    wf_->hub().sendClientMessage(msg);
}

// --- Opening a room ------------------------------------------------------------------------------

bool LobbyRoomFlow::launchRoomCell() {
  log("Lobby launchRoomCell");
#ifdef __EMSCRIPTEN__
  // A page can only join: it cannot listen for guests.
  log("Lobby launchRoomCell, a browser cannot host a room");
  lobby_.displayReminder("lobby_web_cannot_host");
  return false;
#endif
  if (!wf_ || !room_cell_ || !room_cell_->openService()) {
    log("Lobby open room service failed");
    lobby_.displayReminder("lobby_open_room_warning");
    return false;
  }
  // Every address of this device, as friends must type it, in the order they should try.
  std::string ip;
  wf_->host_addresses.clear();
  std::vector<LanAddresses::Interface> found = LanAddresses::list();
  for (const auto& i : found)
    if (!i.loopback) wf_->host_addresses.push_back(fmt::format("{}:{}", i.ip, room_cell_->server_port));
  // Loopback addresses are listed just when the device has no other, so that a room can still be
  // joined on the same machine.
  if (wf_->host_addresses.empty())
    for (const auto& i : found) wf_->host_addresses.push_back(fmt::format("{}:{}", i.ip, room_cell_->server_port));
  // The room's own ip is the first address that isn't loopback. It stays empty when there is none,
  // even though host_addresses then holds the loopback ones.
  for (const auto& i : found)
    if (!i.loopback) {
      ip = i.ip;
      break;
    }
  log("Lobby room cell local ip: {}, addresses: {}", ip, fmt::join(wf_->host_addresses, " "));
  RoomInfoData info;
  info.game_mode = wf_->game_mode;
  info.ip = ip;
  info.port = room_cell_->server_port;
  info.room_title = lobby_.roomTitle();
  info.player_num = static_cast<int>(wf_->player_pick_map.size());
  if (auto* gs = lobby_.context()->find<GlobalSetting>()) info.cutscene = gs->setting.cutscene;
  if (auto* choices = lobby_.context()->find<GlobalChoices>()) info.friendly_fire = choices->friendly_fire;
  wf_->room_info = info;
  lobby_.updateRoom();
  // The room's info goes out before the join, because the answer to the join replaces
  // wf_->room_info with the copy it carries.
  sendUpdateRoomInfo(info);
  sendJoinRoom();
  return true;
}

void LobbyRoomFlow::closeRoom() {
  if (!wf_ || !room_cell_) return;
  // This also runs for a guest whose search peer is still open, not just for a host.
  if (wf_->is_room_host || wf_->hub().is_peer_running) room_cell_->closeService();
}

void LobbyRoomFlow::leaveNetwork() {
  if (!wf_) return;
  closeRoom();
  // net_client is tested too, so that a client which exists but isn't connected yet is also shut
  // down.
  if (wf_->hub().is_client_connected || wf_->hub().net_client) wf_->hub().disconnectFromServer();
}

// --- Searching -----------------------------------------------------------------------------------

std::string LobbyRoomFlow::broadcastAddress(const std::string& ip) {
  auto dot = ip.rfind('.');
  return (dot == std::string::npos ? std::string() : ip.substr(0, dot)) + ".255";
}

void LobbyRoomFlow::sendScanRoom() {
  if (!wf_) return;
#ifdef __EMSCRIPTEN__
  // A page has no UDP to search with: rooms are joined by the address that served it.
  log("Lobby scanRoom, a browser cannot search for rooms");
  lobby_.displayReminder("lobby_web_cannot_search");
  return;
#endif
  int port = wf_->net.detect_client_port;
  // A peer that is already running with a port is used again; otherwise one is started for this
  // search.
  if (!wf_->hub().is_peer_running || wf_->hub().detect_peer->port() == 0) {
    if (wf_->hub().startPeer(port)) log("start room client peer listen at port: {}", wf_->hub().detect_peer->port());
  }
  // The search goes to every network this device is on, each at its own broadcast address (a set
  // address instead, when the settings name one).
  std::vector<std::string> targets;
  std::string ip;
  if (!wf_->net.broadcast_ip.empty()) {
    targets.push_back(wf_->net.broadcast_ip);
  } else {
    for (const auto& i : LanAddresses::list()) {
      // Interfaces that can't broadcast are skipped, and two interfaces on one network share a
      // target, so that network is asked once. The first usable interface gives the ip named in
      // the request; with a set broadcast address that ip stays empty.
      if (i.loopback || i.broadcast.empty()) continue;
      if (ip.empty()) ip = i.ip;
      if (std::find(targets.begin(), targets.end(), i.broadcast) == targets.end()) targets.push_back(i.broadcast);
    }
  }
  log("Lobby scanRoom with local ip: {}, broadcast to: {}", ip, fmt::join(targets, " "));
  DetectRequestData request;
  request.ip = ip;
  // The port is read back from the peer instead of taken from the settings, so the request names
  // the one really held.
  request.port = wf_->hub().detect_peer->port();
  NetMessage msg(API_DETECT, request);
  // Opens the time window in which onReceivePeerDetect accepts answers, so it is set before the
  // first request leaves.
  search_started_ = now();
  for (const auto& to : targets) wf_->hub().sendPeerMessage(to, wf_->net.detect_server_port, msg.to_text());
  search_.rebuildList();
}

std::string LobbyRoomFlow::cleanTitle(const std::string& title, size_t most) {
  // Copies the title one UTF-8 character at a time, drops control characters and stops at the
  // first malformed sequence or when the next character would pass `most` bytes. The limit counts
  // bytes but never cuts a character: with a limit of 4, a title of characters 1, 2 and 3 bytes
  // long keeps the first two, 3 bytes in all.
  std::string out;
  size_t i = 0;
  while (i < title.size()) {
    auto c = static_cast<unsigned char>(title[i]);
    // The lead byte tells the length: 0xC3 >> 5 is 0x6, so 2 bytes; 0xE2 >> 4 is 0xE, so 3. A byte
    // that can't start a character gives 0 and ends the copy, as does a character cut off by the
    // end of the title.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > title.size()) break;
    bool valid = true;
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(title[i + k]) & 0xC0) != 0x80) valid = false;
    if (!valid) break;
    bool control = len == 1 && (c < 0x20 || c == 0x7F);
    // C1 controls (U+0080 to U+009F) come as C2 80 ... C2 9F.
    if (len == 2 && c == 0xC2 && static_cast<unsigned char>(title[i + 1]) < 0xA0) control = true;
    if (!control) {
      // Stops instead of skipping, so a shorter character further on can't slip in after a gap.
      if (out.size() + len > most) break;
      out.append(title, i, len);
    }
    i += len;
  }
  return out;
}

void LobbyRoomFlow::onReceivePeerDetect(const NetMessage& msg, const UdpSender& from) {
  if (!wf_ || wf_->is_room_host) return;
  log("Lobby onReceivePeerDetect");
  // A negative start time means no search was made. Answers that come without a search, or too
  // long after one, are dropped.
  if (search_started_ < 0.0 || now() - search_started_ > kSearchAnswerSeconds) return;
  auto reply = msg.payload<RoomInfoData>();
  if (!reply) return;
  // Built field by field, so nothing else from the reply reaches the list.
  RoomInfoData room;
  // The room is where its answer came from; the address it names is only believed when it is
  // that one (an announced address may be empty, or anyone's).
  room.ip = from.ip;
  room.port = reply->port;
  room.room_title = cleanTitle(reply->room_title, RoomCell::kMaxRoomTitleBytes);
  room.player_num = reply->player_num;
  // One entry for each address: the first answer stays, and later ones from the same address are
  // ignored even if they name another port or player count.
  for (const auto& r : search_.rooms)
    if (r.ip == room.ip) return;
  // Caps the list, however many devices answer.
  if (search_.rooms.size() >= kMaxListedRooms) return;
  search_.rooms.push_back(room);
  log("detect success, find room, room_info: {}", GlobalUtil::DumpJson(room.to_json()));
  search_.rebuildList();
}

// --- Joining -------------------------------------------------------------------------------------

bool LobbyRoomFlow::parseAddress(const std::string& text, std::string& ip, int& port, int default_port) {
  std::string_view t(text);
  size_t colon = t.find(':');
  std::string_view host = t.substr(0, colon);
  port = default_port;
  if (colon != std::string_view::npos) {
    std::string_view p = t.substr(colon + 1);
    int n = 0;
    auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), n);
    // from_chars stops quietly at the first character that isn't a digit, so the end is compared
    // as well: "80a" is refused, and so is a colon with nothing after it.
    if (ec != std::errc{} || end != p.data() + p.size() || n < 1 || n > 65535) return false;
    port = n;
  }
  int parts = 0;
  size_t i = 0;
  // The loop also runs at i == host.size(), so that a trailing dot, as in "1.2.3.", yields an
  // empty part and is refused. An empty host fails the same way.
  while (i <= host.size()) {
    size_t dot = host.find('.', i);
    std::string_view part = host.substr(i, dot == std::string_view::npos ? std::string_view::npos : dot - i);
    int n = -1;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
    if (part.empty() || part.size() > 3 || ec != std::errc{} || end != part.data() + part.size() || n > 255)
      return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    i = dot + 1;
  }
  if (parts != 4) return false;
  ip = std::string(host);
  return true;
}

void LobbyRoomFlow::connectTo(const std::string& ip, int port) {
  if (!wf_) return;
  // UDP has no connection to wait for, so the target is set and the join sent at once. Otherwise
  // the join follows from onNotifyClientNetConnected once the server is reached.
  if (wf_->build.network_type == NetworkType::UDP) {
    if (!wf_->hub().udp_net_client->is_running() && !wf_->hub().startUdpClient(wf_->net.udp_client_port)) {
      log("Lobby scan join startUdpClient failed");
      return;
    }
    wf_->hub().setUdpClientTarget(ip, port);
    sendJoinRoom();
    return;
  }
  wf_->hub().connectServer(ip, port);
}

void LobbyRoomFlow::joinFromList() {
  const RoomInfoData& room = search_.selected();
  log("Lobby join room from the list, ip: {}, port: {}", room.ip, room.port);
  // An empty or incomplete entry starts no connection, but checkJoin still runs.
  if (!room.ip.empty() && room.port > 0) connectTo(room.ip, room.port);
  search_.checkJoin(LobbyRoomSearch::Way::kList);
}

void LobbyRoomFlow::joinByAddress(const std::string& text) {
  log("input IP address: {}", text);
  std::string ip;
  int port = 0;
  // A port typed with the address wins over the device's set server port, which wins over the
  // usual port for the network type.
  int default_port = wf_ && wf_->build.network_type == NetworkType::UDP ? kUdpServerPort : kServerPort;
  // A device told the room's first port (--port) looks for the room there.
  if (wf_ && wf_->net.server_port > 0) default_port = wf_->net.server_port;
  if (parseAddress(text, ip, port, default_port))
    connectTo(ip, port);
  else
    log("Lobby input IP address is not an address: {}", text);
  search_.checkJoin(LobbyRoomSearch::Way::kAddress);
}

void LobbyRoomFlow::sendJoinRoom() {
  log("Lobby sendJoinRoom");
  if (!wf_) return;
  JoinRoomData data;
  data.client_id = wf_->client_id;
  data.is_room_host = wf_->is_room_host;
  // A seat this device holds in that room (a game started again) is taken back with its token.
  if (!wf_->is_room_host && !wf_->seat_token.empty() && wf_->seat_room == roomAddress())
    data.seat_token = wf_->seat_token;
  // Set before sending: if the answer were handled inside send, setting the flag afterwards would
  // leave it on with no join waiting.
  joining_ = true;
  send(NetMessage(API_JOIN_ROOM, data));
}

void LobbyRoomFlow::sendLeaveRoom() {
  log("Lobby sendLeaveRoom");
  if (!wf_) return;
  JoinRoomData data;
  data.client_id = wf_->client_id;
  data.is_room_host = wf_->is_room_host;
  send(NetMessage(API_LEAVE_ROOM, data));
  // Leaving on purpose gives the seat up, so its token is cleared and a later join asks as a
  // newcomer.
  wf_->keepSeat("", "", 0);
}

void LobbyRoomFlow::sendUpdateRoomPlayer(const PlayerPickData& player_pick) {
  log("Lobby sendUpdateRoomPlayer");
  send(NetMessage(API_UPDATE_ROOM_PLAYER, player_pick));
}

void LobbyRoomFlow::sendUpdateRoomInfo(const RoomInfoData& room_info) {
  log("Lobby sendUpdateRoomInfo");
  send(NetMessage(API_UPDATE_ROOM_INFO, room_info));
}

void LobbyRoomFlow::sendLevelStart() {
  log("Lobby sendLevelStart");
  if (!wf_) return;
  // This just announces the start. The game is entered in onNotifyClientLevelStart, when the
  // notice arrives.
  LevelStartData data;
  data.is_new_game = wf_->is_new_game;
  data.game_scene = wf_->game_level;
  data.game_mode = wf_->game_mode;
  send(NetMessage(API_LEVEL_START, data));
}

// --- Answers and notices ---------------------------------------------------------------------------

void LobbyRoomFlow::onNotifyClientNetConnected() {
  log("Lobby onNotifyClientNetConnected");
  if (!wf_) return;
  if (wf_->is_room_host) sendUpdateRoomInfo(wf_->room_info);
  // Over UDP the join went out before the first answer, which is what counts as connected.
  if (wf_->build.network_type == NetworkType::UDP && joining_) return;
  sendJoinRoom();
}

void LobbyRoomFlow::onNotifyClientNetDisconnected() { log("Lobby onNotifyClientNetDisconnected"); }

std::string LobbyRoomFlow::roomAddress() const {
  // The same text is stored with the seat and compared in sendJoinRoom, so both must be built here
  // for a token to be matched to its room.
  return wf_ ? fmt::format("{}:{}", wf_->hub().remote_ip, wf_->hub().remote_port) : std::string();
}

const char* LobbyRoomFlow::refusalKey(std::string_view ret_desc) {
  if (ret_desc == kRetDescGameInProgress) return "lobby_join_fail_in_progress";
  if (ret_desc == kRetDescSeatHeld) return "lobby_join_fail_seat_held";
  // Any reason not listed above is shown as a full room.
  return "lobby_join_fail_full_warning";
}

void LobbyRoomFlow::onResponseClientJoinRoom(const NetMessage& msg) {
  log("Lobby onResponseClientJoinRoom");
  if (!wf_) return;
  // Cleared for a refusal as well as a success, since either one ends the wait.
  joining_ = false;
  if (msg.ret_code != kRetCodeSuccess) {
    log("join room error, msg: {}", msg.ret_desc);
    // A refused device does not stay connected (nor reconnect) to a room it has no seat in.
    if (!wf_->is_room_host) wf_->hub().disconnectFromServer();
    // A seat kept for a room that no longer has it is forgotten.
    if (msg.ret_desc != kRetDescSeatHeld) wf_->keepSeat("", "", 0);
    const char* key = refusalKey(msg.ret_desc);
    // The reason appears on the panel the player joined from, or as a general reminder when the
    // lobby is on another panel.
    if (navigator_.cur_stage == LobbyPanelStage::ROOM_SCAN)
      search_.remind(LobbyRoomSearch::Way::kList, key);
    else if (navigator_.cur_stage == LobbyPanelStage::ROOM_DIRECT)
      search_.remind(LobbyRoomSearch::Way::kAddress, key);
    else
      lobby_.displayReminder(key);
    return;
  }
  auto state = msg.payload<RoomStateData>();
  if (!state) return;
  log("join room success");
  // The token is kept with the room's address, and a missing session counts as 0. The host keeps
  // no token.
  if (!wf_->is_room_host && state->seat_token)
    wf_->keepSeat(*state->seat_token, roomAddress(), state->session.value_or(0));
  wf_->game_mode = state->game_mode;
  wf_->player_pick_map = state->players;
  // Rebuilt from the answer, so no animal stays marked as taken by a player who is gone.
  wf_->occupied_player_type_map.clear();
  for (const auto& [id, pick] : state->players) wf_->occupied_player_type_map[pick.player_type] = pick.character_type;
  auto own = state->players.find(wf_->client_id);
  if (own != state->players.end()) seats_.updatePlayer(own->second);
  seats_.hideEmptySeats();
  wf_->room_info = state->room_info;
  // The count comes from the players in the answer, not from the number in its room info.
  wf_->room_info.player_num = static_cast<int>(state->players.size());
  lobby_.updateRoom();
  // A join answered again (a reconnection) finds the room panel already shown.
  if (navigator_.cur_stage != LobbyPanelStage::ROOM) navigator_.next(LobbyPanelStage::ROOM);
}

void LobbyRoomFlow::onResponseClientLeaveRoom(const NetMessage& msg) {
  log("Lobby onResponseClientLeaveRoom");
  if (!wf_) return;
  auto notice = msg.payload<JoinRoomData>();
  if (!notice) return;
  bool own = notice->client_id == wf_->client_id;
  // Player 1's seat stands for the host here, so that seat emptying means the room is ending.
  bool host_left = notice->player_type && *notice->player_type == PlayerType::P1;
  // With a seat named, the player is removed from both maps and from the room panel if it is
  // showing. Without one there is nothing to clear, and if the notice is for this device, the
  // panel just steps back.
  if (notice->player_type) {
    wf_->player_pick_map.erase(notice->client_id);
    wf_->occupied_player_type_map.erase(*notice->player_type);
    if (navigator_.cur_stage == LobbyPanelStage::ROOM) lobby_.playerLeave(notice->client_id, *notice->player_type);
  } else if (own && navigator_.cur_stage == LobbyPanelStage::ROOM) {
    navigator_.back();
  }
  // The host recounts after the removal above and tells the room, except when it is the one
  // leaving. A guest disconnects if it left itself or the host did; another guest's departure
  // doesn't affect its connection.
  if (wf_->is_room_host) {
    wf_->room_info.player_num = static_cast<int>(wf_->player_pick_map.size());
    if (!own) sendUpdateRoomInfo(wf_->room_info);
  } else if (own || host_left || notice->is_room_host) {
    wf_->hub().disconnectFromServer();
  }
}

void LobbyRoomFlow::onNotifyClientSyncRoomState(const NetMessage& msg) {
  log("Lobby onNotifyClientSyncRoomState");
  if (!wf_) return;
  auto state = msg.payload<RoomStateData>();
  if (!state) return;
  // The room's state replaces the local copy whole, so a player missing from it disappears here
  // too, and hideEmptySeats then clears the seat.
  wf_->room_info = state->room_info;
  wf_->room_info.player_num = static_cast<int>(state->players.size());
  lobby_.updateRoom();
  wf_->player_pick_map = state->players;
  wf_->occupied_player_type_map.clear();
  for (const auto& [id, pick] : state->players) wf_->occupied_player_type_map[pick.player_type] = pick.character_type;
  // This device's own seat too: a choice the room refused is put back to the room's.
  for (const auto& [id, pick] : state->players) seats_.updatePlayer(pick);
  seats_.hideEmptySeats();
}

void LobbyRoomFlow::onNotifyClientLevelStart(const NetMessage& msg) {
  log("Lobby onNotifyClientLevelStart");
  if (!wf_) return;
  auto start = msg.payload<LevelStartData>();
  if (!start) return;
  wf_->is_new_game = start->is_new_game;
  wf_->game_level = start->game_scene;
  wf_->game_mode = start->game_mode;
  // The level's session: a guest never takes a later one's messages for the level it plays.
  if (!wf_->is_room_host && start->session)
    wf_->keepSeat(wf_->seat_token, wf_->seat_room, *start->session);
  // Only a guest can resume a running level, and a notice that doesn't mention it counts as a
  // fresh start.
  wf_->resume_level = !wf_->is_room_host && start->resume.value_or(false);
  // Comes last, so the level, mode, session and resume flag are in the workflow before the game is
  // entered.
  lobby_.enterGame();
}

}  // namespace zk
