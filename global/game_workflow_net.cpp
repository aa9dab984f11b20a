// The network hub half of GameWorkflow: transports, connection and reconnection, encoding and
// decoding, and the notifications named after each method.

#include <utility>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <random>

#include "global/game_workflow.h"

#include <fmt/format.h>

#include "engine/core/clock.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "global/global_util.h"
#include "network/enet_client.h"
#include "network/enet_server.h"
#include "network/udp_peer.h"
#include "network/websocket_client.h"
#include "network/websocket_server.h"

namespace zk {

namespace {

using ClientSignal = Signal<const NetMessage&>;
using ServerSignal = Signal<GameWorkflow::ChannelId, const NetMessage&>;

}  // namespace

GameWorkflow::~GameWorkflow() = default;

// Gives null for a method the table does not hold, and dispatchClientMessage() then drops the
// message quietly. serverSignalFor() does the same for the server side.
ClientSignal* GameWorkflow::clientSignalFor(std::string_view method) {
  auto it = client_signals_.find(method);
  return it == client_signals_.end() ? nullptr : it->second;
}

ServerSignal* GameWorkflow::serverSignalFor(std::string_view method) {
  auto it = server_signals_.find(method);
  return it == server_signals_.end() ? nullptr : it->second;
}

// Both tables hold addresses of this object's own signals, so they are good only while it stays
// where it is, and until this has run no message reaches a listener. A method is heard on a side
// only if it is listed for that side: the room state goes to clients only, while the two room
// updates go to the server only. A new method needs its entry here before its signal can fire.
void GameWorkflow::buildDispatchTables() {
  client_signals_ = {
      {API_HANDSHAKE, &onResponseClientHandshake},
      {API_JOIN_ROOM, &onResponseClientJoinRoom},
      {API_LEAVE_ROOM, &onResponseClientLeaveRoom},
      {API_SYNC_ROOM_STATE, &onNotifyClientSyncRoomState},
      {API_LEVEL_START, &onNotifyClientLevelStart},
      {API_SYNC_LEVEL_INFO, &onNotifyClientSyncLevelInfo},
      {API_SYNC_LEVEL_STATE, &onNotifyClientSyncLevelState},
      {API_DIALOGUE_NEXT, &onNotifyClientDialogueNext},
      {API_PAUSE, &onNotifyClientPause},
      {API_PAUSE_REPLAY, &onNotifyClientPauseReplay},
      {API_PAUSE_CONTINUE, &onNotifyClientPauseContinue},
      {API_SHOW_CLUE, &onNotifyClientShowClue},
      {API_HIDE_CLUE, &onNotifyClientHideClue},
      {API_COMPLETE, &onNotifyClientComplete},
      {API_COMPLETE_REPLAY, &onNotifyClientCompleteReplay},
      {API_COMPLETE_NEXT, &onNotifyClientCompleteNext},
      {API_COMPLETE_REBORN, &onNotifyClientCompleteReborn},
      {API_PLAYER_CHANGE_FACE_DIRECTION, &onNotifyClientPlayerChangeFaceDirection},
      {API_PLAYER_THROW, &onNotifyClientPlayerThrow},
      {API_PLAYER_INJURED, &onNotifyClientPlayerInjured},
      {API_PLAYER_DIE, &onNotifyClientPlayerDie},
      {API_PLAYER_REBORN, &onNotifyClientPlayerReborn},
      {API_PLAYER_MEET_PROP, &onNotifyClientPlayerMeetProp},
      {API_PLAYER_GAIN_SCORE, &onNotifyClientPlayerGainScore},
      {API_PLAYER_GAIN_LIFE, &onNotifyClientPlayerGainLife},
      {API_PLAYER_LOST_LIFE, &onNotifyClientPlayerLostLife},
      {API_PLAYER_BORROW_LIFE, &onNotifyClientPlayerBorrowLife},
      {API_MONSTER_INJURED, &onNotifyClientMonsterInjured},
      {API_MONSTER_DIE, &onNotifyClientMonsterDie},
      {API_MONSTER_KILLED, &onNotifyClientMonsterKilled},
      {API_MONSTER_BORN, &onNotifyClientMonsterBorn},
      {API_MONSTER_RECOVER, &onNotifyClientMonsterRecover},
      {API_GUARD_ATTACK, &onNotifyClientGuardAttack},
      {API_BOSS_WEAK_INJURED, &onNotifyClientBossWeakInjured},
      {API_BOSS_CHANGE_PHASE, &onNotifyClientBossChangePhase},
      {API_BOSS_ACTION, &onNotifyClientBossAction},
      {API_PROP_GENERATE, &onNotifyClientPropGenerate},
  };
  server_signals_ = {
      {API_HANDSHAKE, &onRequestServerHandshake},
      {API_JOIN_ROOM, &onRequestServerJoinRoom},
      {API_LEAVE_ROOM, &onRequestServerLeaveRoom},
      {API_UPDATE_ROOM_PLAYER, &onNotifyServerUpdateRoomPlayer},
      {API_UPDATE_ROOM_INFO, &onNotifyServerUpdateRoomInfo},
      {API_LEVEL_START, &onNotifyServerLevelStart},
      {API_SYNC_LEVEL_INFO, &onNotifyServerSyncLevelInfo},
      {API_SYNC_LEVEL_STATE, &onNotifyServerSyncLevelState},
      {API_DIALOGUE_NEXT, &onNotifyServerDialogueNext},
      {API_PAUSE, &onNotifyServerPause},
      {API_PAUSE_REPLAY, &onNotifyServerPauseReplay},
      {API_PAUSE_CONTINUE, &onNotifyServerPauseContinue},
      {API_SHOW_CLUE, &onNotifyServerShowClue},
      {API_HIDE_CLUE, &onNotifyServerHideClue},
      {API_COMPLETE, &onNotifyServerComplete},
      {API_COMPLETE_REPLAY, &onNotifyServerCompleteReplay},
      {API_COMPLETE_NEXT, &onNotifyServerCompleteNext},
      {API_COMPLETE_REBORN, &onNotifyServerCompleteReborn},
      {API_PLAYER_CHANGE_FACE_DIRECTION, &onNotifyServerPlayerChangeFaceDirection},
      {API_PLAYER_THROW, &onNotifyServerPlayerThrow},
      {API_PLAYER_INJURED, &onNotifyServerPlayerInjured},
      {API_PLAYER_DIE, &onNotifyServerPlayerDie},
      {API_PLAYER_REBORN, &onNotifyServerPlayerReborn},
      {API_PLAYER_MEET_PROP, &onNotifyServerPlayerMeetProp},
      {API_PLAYER_GAIN_SCORE, &onNotifyServerPlayerGainScore},
      {API_PLAYER_GAIN_LIFE, &onNotifyServerPlayerGainLife},
      {API_PLAYER_LOST_LIFE, &onNotifyServerPlayerLostLife},
      {API_PLAYER_BORROW_LIFE, &onNotifyServerPlayerBorrowLife},
      {API_MONSTER_INJURED, &onNotifyServerMonsterInjured},
      {API_MONSTER_DIE, &onNotifyServerMonsterDie},
      {API_MONSTER_KILLED, &onNotifyServerMonsterKilled},
      {API_MONSTER_BORN, &onNotifyServerMonsterBorn},
      {API_MONSTER_RECOVER, &onNotifyServerMonsterRecover},
      {API_GUARD_ATTACK, &onNotifyServerGuardAttack},
      {API_BOSS_WEAK_INJURED, &onNotifyServerBossWeakInjured},
      {API_BOSS_CHANGE_PHASE, &onNotifyServerBossChangePhase},
      {API_BOSS_ACTION, &onNotifyServerBossAction},
      {API_PROP_GENERATE, &onNotifyServerPropGenerate},
  };
}

// --- Start-up and the main-loop hand-over ---------------------------------------------------

std::string GameWorkflow::firstPrivateIPv4() {
  std::string found;
  ifaddrs* list = nullptr;
  // No interface list, or no private address in it, gives an empty string, which makeClientId()
  // accepts.
  if (getifaddrs(&list) != 0) return found;
  for (ifaddrs* it = list; it && found.empty(); it = it->ifa_next) {
    // An interface can be listed without an address, so the pointer is tested before the family is
    // read.
    if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET) continue;
    uint32_t a = ntohl(reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr.s_addr);
    // ntohl() has put the first byte of the address in the top bits, so each shift leaves just the
    // network part. The middle test compares 12 bits: (172 << 4) | 1 is 2753, which fixes the
    // upper half of the second byte to 1 and so admits second bytes 16 to 31.
    bool is_private = (a >> 24) == 10 || (a >> 20) == ((172u << 4) | 1u) || (a >> 16) == ((192u << 8) | 168u);
    if (!is_private) continue;
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr, text, sizeof text))
      found = text;
  }
  // The loop ends by its condition and never by a return, so the list is freed on every path once
  // getifaddrs() has succeeded.
  freeifaddrs(list);
  return found;
}

// Creates the ENet and UDP objects and the reconnect timer, and ties their signals to the on_
// handlers. It must run before pollNetwork(), which uses those objects without a null test. The
// WebSocket client and server are different: connectServer() and startServer() make a new one each
// time, so they are tested for null wherever they are used.
void GameWorkflow::startUpNetwork() {
  Context* ctx = context();
  if (auto* util = ctx ? ctx->find<GlobalUtil>() : nullptr) client_ip = util->GetLocalNetworkIP();
  client_port = net.udp_client_port;
  // Two devices started in the same second must not share an id: the id takes the first private
  // address, whatever its range, and a random part.
  std::string now;
  if (auto* util = ctx ? ctx->find<GlobalUtil>() : nullptr) now = util->GetNowFormatDateTime();
  std::random_device rd;
  client_id = fmt::format("{}_{:06x}", makeClientId(firstPrivateIPv4(), now), rd() & 0xFFFFFFu);
  log("local client_id is: {}", client_id);

  enet_client = std::make_unique<EnetClient>();
  enet_client->on_enet_client_connected.connect(this, [this] { on_net_client_connected(); });
  enet_client->on_enet_client_message.connect(this, [this](const std::string& m) { on_net_client_message(m); });
  enet_client->on_enet_client_disconnected.connect(this, [this] { on_net_client_disconnected(); });
  enet_server = std::make_unique<EnetServer>();
  enet_server->on_enet_server_connected.connect(this, [this](int id) { on_net_server_connected(id); });
  enet_server->on_enet_server_message.connect(
      this, [this](int id, const std::string& m) { on_net_server_message(id, m); });
  enet_server->on_enet_server_disconnected.connect(this, [this](int id) { on_net_server_disconnected(id); });

  udp_net_client = std::make_unique<UdpPeer>("UdpNetClient");
  udp_net_client->on_udp_peer_message.connect(
      this, [this](const std::string& m, const UdpSender& from) { on_udp_net_client_message(m, from); });
  udp_net_server = std::make_unique<UdpPeer>("UdpNetServer");
  udp_net_server->on_udp_peer_message.connect(
      this, [this](const std::string& m, const UdpSender& from) { on_udp_net_server_message(m, from); });
  detect_peer = std::make_unique<UdpPeer>("DetectPeer");
  detect_peer->on_udp_peer_message.connect(
      this, [this](const std::string& m, const UdpSender& from) { on_detect_peer_message(m, from); });

  // Only prepared here. It is started when a WebSocket connection is lost, and again by each
  // attempt to get it back.
  net_reconnect_timer = add<Timer>("NetReconnectTimer");
  net_reconnect_timer->set_wait_time(kReconnectTimeInterval);
  net_reconnect_timer->timeout.connect(this, [this] { on_reconnect_server(); });
}

void GameWorkflow::_process(double /*delta*/) { pollNetwork(); }

void GameWorkflow::pollNetwork() {
  // Clients closed earlier are destroyed here, before any polling, when none of their own
  // callbacks can still be running.
  retired_clients_.clear();
  // Datagrams first: they were queued by the worker threads and are handled before anything else.
  detect_peer->poll();
  udp_net_server->poll();
  udp_net_client->poll();
  if (net_server) net_server->poll();
  if (enet_server->is_listening()) enet_server->poll();
  if (net_client) net_client->poll();
  enet_client->poll();
  // Resending waits until the peers have been read, so udp_links_ has already been given this
  // pass's datagrams when it decides what to send again.
  udp_links_.resend(clockSeconds());
  // Comes last, so that a client whose join was read in this same pass can be given its session
  // before the timeout is checked.
  expirePendingChannels();
}

// --- Client side ------------------------------------------------------------------------------

bool GameWorkflow::connectServer(const std::string& ip, int port) {
  // Remembered for on_reconnect_server(), which dials the same room again.
  remote_ip = ip;
  remote_port = port;
  switch (build.network_type) {
    case NetworkType::WEBSOCKET: {
      std::string url = fmt::format("ws://{}:{}", ip, port);
      log("GameWorkflow connectServer, url: {}", url);
      // An earlier client is closed first: two live connections to one room would hold two seats.
      if (net_client) retireClient();
      net_client = std::make_unique<WebSocketClient>();
      net_client->set_deflate(net.deflate);
      // The handlers are in place before Connect() is called, so nothing it reports can be missed.
      net_client->on_ws_client_connected.connect(this, [this] { on_net_client_connected(); });
      net_client->on_ws_client_message.connect(this, [this](const std::string& m) { on_net_client_message(m); });
      net_client->on_ws_client_disconnected.connect(this, [this] { on_net_client_disconnected(); });
      return net_client->Connect(url);
    }
    case NetworkType::ENET:
      log("GameWorkflow connectServer, enet: {}:{}", ip, port);
      return enet_client->Connect(ip, port);
    case NetworkType::UDP:
      // UDP has no connection to open here. setUdpClientTarget() names the room instead, and the
      // first answer from it counts as being connected.
      return false;
  }
  return false;
}

// Needs a live net_client and leaves it null. The closed object is parked, not destroyed, because
// the call may come from inside its own poll() by way of on_net_client_disconnected();
// pollNetwork() frees it on its next pass.
void GameWorkflow::retireClient() {
  net_client->Close();
  retired_clients_.push_back(std::move(net_client));
}

void GameWorkflow::disconnectFromServer() {
  log("GameWorkflow disconnectFromServer");
  // Cleared before anything is closed, so a disconnect reported during the closing finds no wish
  // to reconnect. A caller that does want to reconnect has to save the flag first and put it back
  // afterwards, as the two handlers below do.
  reconnect_wanted_ = false;
  switch (build.network_type) {
    case NetworkType::WEBSOCKET:
      if (net_client) retireClient();
      break;
    case NetworkType::ENET: enet_client->Stop(); break;
    // Nothing is closed for UDP here; stopUdpClient() stops that peer.
    case NetworkType::UDP: break;
  }
  net_reconnect_timer->stop();
  is_client_connected = false;
}

bool GameWorkflow::startUdpClient(int port) {
  log("GameWorkflow startUdpClient at port: {}", port);
  bool ok = udp_net_client->Listen(port, net.bind_ip);
  // Takes the port really bound, which differs from the argument when 0 asked the system to pick
  // one. sendClientMessage() writes client_port into every UDP message.
  if (ok) client_port = udp_net_client->port();
  return ok;
}

void GameWorkflow::stopUdpClient() {
  log("GameWorkflow stopUdpClient");
  udp_net_client->Stop();
  udp_links_.forget(kUdpServerLink);
  is_client_connected = false;
}

// From here on, on_udp_net_client_message() hears this address and port only. The link state
// belongs to the room talked to before, so it is dropped and not carried into the new exchange.
void GameWorkflow::setUdpClientTarget(const std::string& ip, int port) {
  log("GameWorkflow setUdpClientTarget {}:{}", ip, port);
  remote_ip = ip;
  remote_port = port;
  udp_links_.forget(kUdpServerLink);
}

bool GameWorkflow::sendClientMessage(const NetMessage& net_msg) {
  switch (build.network_type) {
    case NetworkType::WEBSOCKET:
      if (!net_client) return false;
      // The second argument is what sendServerText() calls latest_only; it is set for the level
      // state and for no other method.
      return net_client->Send(net_msg.to_text(), net_msg.method == API_SYNC_LEVEL_STATE);
    case NetworkType::ENET:
      return enet_client->Send(net_msg.to_text());
    case NetworkType::UDP: {
      if (!udp_net_client->is_running() || remote_ip.empty()) return false;
      // The message is copied because the caller's is const and UDP messages carry the sender's
      // address and port. The server does not choose the channel by these fields but by the source
      // of the datagram.
      NetMessage m = net_msg;
      m.ip = client_ip;
      m.port = client_port;
      return udp_links_.send(*udp_net_client, kUdpServerLink, remote_ip, remote_port, m, clockSeconds());
    }
  }
  return false;
}

void GameWorkflow::dispatchClientMessage(const NetMessage& net_msg) {
  if (ClientSignal* s = clientSignalFor(net_msg.method)) s->emit(net_msg);
}

void GameWorkflow::on_net_client_connected() {
  log("GameWorkflow on_net_client_connected");
  // on_reconnect_server() leaves the timer running during an attempt, so a successful connection
  // has to stop it, or the next tick would tear the connection down again.
  if (build.network_type == NetworkType::WEBSOCKET) net_reconnect_timer->stop();
  // The wish to reconnect begins with a connection that was made, so a first attempt that never
  // gets through does not start a series of retries.
  reconnect_wanted_ = true;
  is_client_connected = true;
  onNotifyClientNetConnected.emit();
}

void GameWorkflow::on_net_client_disconnected() {
  log("GameWorkflow on_net_client_disconnected");
  is_client_connected = false;
  // Emitted before reconnect_wanted_ is read, so a listener that calls disconnectFromServer() in
  // answer to it also calls off the reconnection.
  onNotifyClientNetDisconnected.emit();
  bool again = reconnect_wanted_;
  // Clears up the dead connection but also resets the flag and stops the timer, so both are set
  // again below. Only WebSocket connections come back by themselves.
  disconnectFromServer();
  if (build.network_type == NetworkType::WEBSOCKET && again) {
    reconnect_wanted_ = true;
    net_reconnect_timer->start(kReconnectTimeInterval);
  }
}

void GameWorkflow::on_reconnect_server() {
  log("GameWorkflow on_reconnect_server");
  bool again = reconnect_wanted_;
  std::string ip = remote_ip;
  int port = remote_port;
  disconnectFromServer();
  // disconnectFromServer() has just cleared the flag; without this line a failed attempt would be
  // the last one.
  reconnect_wanted_ = again;
  if (!again) return;
  // Started before the attempt, so that one which never answers is followed by another after the
  // same interval. It must also follow disconnectFromServer(), which stops the timer.
  net_reconnect_timer->start(kReconnectTimeInterval);
  connectServer(ip, port);
}

// Shared by all three transports. Text that is not JSON is logged in clipped form, a message that
// fails any other check is dropped without a word, and the rest goes to the signal of its method.
void GameWorkflow::on_net_client_message(const std::string& text) {
  NetRead r = read_net_message(text, NetSide::kClient);
  if (r.result == NetReadResult::kNotJson) {
    log("GameWorkflow on_net_client_message parse json failed, msg: {}", clipped(text));
    return;
  }
  if (!r.ok()) return;
  dispatchClientMessage(r.message);
}

void GameWorkflow::on_udp_net_client_message(const std::string& text, const UdpSender& from) {
  // Only the room server this device talks to is heard.
  if (from.ip != remote_ip || from.port != remote_port) return;
  std::vector<std::string> bodies;
  // The link turns one datagram into the message texts that are ready to be handled, which may be
  // none or several.
  udp_links_.receive(*udp_net_client, kUdpServerLink, from, text, bodies);
  // The first answer from the room server is this device's connection to it.
  if (!bodies.empty() && !is_client_connected) {
    is_client_connected = true;
    log("GameWorkflow on_net_client_connected");
    onNotifyClientNetConnected.emit();
  }
  // Handled after the connected notice, so listeners learn of the connection before they get its
  // first message.
  for (const std::string& body : bodies) on_net_client_message(body);
}

// --- Server side ------------------------------------------------------------------------------

bool GameWorkflow::startServer(int port) {
  // Built in a local variable and moved into net_server only once Start() has succeeded. A failed
  // start therefore leaves the earlier server and the host flag as they were.
  auto server = std::make_unique<WebSocketServer>();
  server->set_deflate(net.deflate);
  // Loaded for the first server only and then shared, so starting another room does not read the
  // site directory again.
  if (!web_files) {
    web_files = std::make_shared<WebFileServer>();
    web_files->load(WebFileServer::find_site_dir());
  }
  server->serve_files(web_files);
  server->on_ws_server_connected.connect(this, [this](int id) { on_net_server_connected(id); });
  server->on_ws_server_message.connect(this, [this](int id, const std::string& m) { on_net_server_message(id, m); });
  server->on_ws_server_disconnected.connect(this, [this](int id) { on_net_server_disconnected(id); });
  if (!server->Start(port, net.bind_ip)) return false;
  net_server = std::move(server);
  is_room_host = true;
  // The channel under which the host's own messages are dispatched by sendGameMessage(). An ENet
  // server supplies its own id for this instead.
  local_channel_id = 0;
  return true;
}

void GameWorkflow::stopServer() {
  is_room_host = false;
  if (net_server) net_server->Stop();
  net_server.reset();
  forgetChannels();
}

bool GameWorkflow::startUdpServer(int port) {
  if (!udp_net_server->Listen(port, net.bind_ip)) return false;
  is_room_host = true;
  local_channel_id = 0;
  return true;
}

void GameWorkflow::stopUdpServer() {
  is_room_host = false;
  udp_net_server->Stop();
  forgetChannels();
}

bool GameWorkflow::startEnetServer(int port) {
  // Slots beyond the four seats, so that a few half-open connections cannot fill the room; the
  // hub closes connections that do not join in time.
  if (!enet_server->Start(port, kMaxMultiplayerNum + kMaxPendingChannels, net.bind_ip)) return false;
  is_room_host = true;
  local_channel_id = enet_server->get_channel_id();
  log("local_channel_id is: {}", local_channel_id);
  return true;
}

void GameWorkflow::stopEnetServer() {
  is_room_host = false;
  enet_server->Stop();
  forgetChannels();
}

// Asks the server itself, since the port in use need not be the configured one: 0 in the settings
// leaves the choice to the transport.
int GameWorkflow::serverPort() const {
  switch (build.network_type) {
    case NetworkType::WEBSOCKET: return net_server ? net_server->port() : 0;
    case NetworkType::ENET: return enet_server->port();
    case NetworkType::UDP: return udp_net_server->port();
  }
  return 0;
}

// The tables share the same channel ids and have to be emptied together. A leftover channel_meta_
// entry without a session, for example, would count as a waiting connection in admitChannel(). The
// UDP id counter is not reset, so a later room does not reuse the ids of an earlier one.
void GameWorkflow::forgetChannels() {
  net_connection_map.clear();
  client_session_map.clear();
  channel_meta_.clear();
  udp_channels_.clear();
  udp_links_.clear();
}

bool GameWorkflow::sendServerMessage(ChannelId channel_id, const NetMessage& net_msg) {
  // Only registered channels are written to, so a message for one that has just gone stops here
  // and not in the transport.
  if (!net_connection_map.contains(channel_id)) {
    log("channel_id: {} not exist in session, do not send", channel_id);
    return false;
  }
  return sendServerText(channel_id, net_msg, net_msg.to_text());
}

// The text must be net_msg already encoded; it is passed separately so that publishServerMessage()
// can encode once for all channels. The message itself is still needed for its method and by the
// UDP link.
bool GameWorkflow::sendServerText(ChannelId channel_id, const NetMessage& net_msg, const std::string& text) {
  bool latest_only = net_msg.method == API_SYNC_LEVEL_STATE;
  switch (build.network_type) {
    case NetworkType::WEBSOCKET: return net_server && net_server->Send(channel_id, text, latest_only);
    case NetworkType::ENET: return enet_server->Send(channel_id, text);
    case NetworkType::UDP: {
      // UDP sends to the address and port recorded when the channel's first datagram came in.
      auto it = channel_meta_.find(channel_id);
      if (it == channel_meta_.end()) {
        log("GameWorkflow sendServerMessage wrong channel_id: {}", channel_id);
        return false;
      }
      return udp_links_.sendText(*udp_net_server, channel_id, it->second.ip, it->second.port, net_msg, text,
                                 clockSeconds());
    }
  }
  return false;
}

bool GameWorkflow::publishServerMessage(const NetMessage& net_msg) {
  bool ok = true;
  if (net_connection_map.empty()) return ok;
  // Written once for every channel.
  std::string text = net_msg.to_text();
  // The ids are copied first because a send may end in a channel being dropped, which would change
  // the map during the walk. For the same reason each id is looked up again before its turn.
  std::vector<ChannelId> channels;
  channels.reserve(net_connection_map.size());
  for (const auto& [channel, count] : net_connection_map) channels.push_back(channel);
  for (ChannelId channel : channels)
    if (net_connection_map.contains(channel)) ok = sendServerText(channel, net_msg, text);
  return ok;
}

void GameWorkflow::dispatchServerMessage(ChannelId channel_id, const NetMessage& net_msg) {
  if (ServerSignal* s = serverSignalFor(net_msg.method)) s->emit(channel_id, net_msg);
}

// An entry in this map is what makes a channel count as joined: it no longer takes up a waiting
// place in admitChannel() and can no longer time out in expirePendingChannels().
void GameWorkflow::addNetSession(ChannelId channel_id, const std::string& client_id) {
  client_session_map[channel_id] = client_id;
}

void GameWorkflow::removeNetSession(ChannelId channel_id, const std::string& client_id) {
  auto it = client_session_map.find(channel_id);
  // The client id has to match too, so a late request to remove an earlier client cannot take the
  // session from the one that now holds the channel.
  if (it == client_session_map.end() || it->second != client_id) return;
  client_session_map.erase(channel_id);
  // A channel that left has the join timeout again to hear its notice and go.
  auto meta = channel_meta_.find(channel_id);
  // Without this, a channel connected for longer than the join timeout would be closed on the very
  // next pass.
  if (meta != channel_meta_.end()) meta->second.since = clockSeconds();
}

bool GameWorkflow::isChannelLive(ChannelId channel_id) const {
  if (!net_connection_map.contains(channel_id)) return false;
  if (build.network_type != NetworkType::UDP) return true;
  // UDP has no connection to lose: a channel is live while it keeps sending.
  auto meta = channel_meta_.find(channel_id);
  // last_heard is renewed by every datagram from the channel's address, before its content is
  // looked at, so one with no usable message counts as a sign of life too.
  return meta != channel_meta_.end() && clockSeconds() - meta->second.last_heard < kUdpSilentSeconds;
}

// Must be called before the new channel is put in channel_meta_, because the counts cover those
// already waiting. With a limit of 2 per address, the third connection finds 2 waiting and is
// refused.
bool GameWorkflow::admitChannel(ChannelId channel_id, const std::string& address) {
  // Connections that have not joined are few, few per address, and short-lived: idle sockets
  // cannot keep honest players out.
  int pending = 0;
  int from_address = 0;
  for (const auto& [id, meta] : channel_meta_) {
    // A channel that has joined is not counted, so several players behind one address can take
    // seats as long as they do not all wait at once.
    if (client_session_map.contains(id)) continue;
    ++pending;
    if (meta.ip == address) ++from_address;
  }
  if (pending >= kMaxPendingChannels || from_address >= kMaxPendingChannelsPerAddress) {
    log("GameWorkflow refused channel_id: {} from {}, {} connections wait to join", channel_id, address, pending);
    return false;
  }
  return true;
}

void GameWorkflow::on_net_server_connected(ChannelId channel_id) {
  std::string address;
  if (build.network_type == NetworkType::WEBSOCKET && net_server) address = net_server->remote_address(channel_id);
  if (build.network_type == NetworkType::ENET) address = enet_server->remote_address(channel_id);
  if (!admitChannel(channel_id, address)) {
    // The refused channel was never registered, so on_net_server_message() ignores anything it
    // still sends, and its disconnection emits no signal.
    closeChannel(channel_id);
    return;
  }
  // Stored before registerChannel(), whose signal may lead straight to code that looks the channel
  // up. The port stays 0, as only UDP needs one to answer.
  channel_meta_[channel_id] = ChannelMeta{address, 0, clockSeconds(), clockSeconds()};
  registerChannel(channel_id);
}

void GameWorkflow::registerChannel(ChannelId channel_id) {
  ++connection_counter_;
  // The entry has to exist before the signal goes out, or a listener that greets the new channel
  // through sendServerMessage() would be refused.
  net_connection_map[channel_id] = connection_counter_;
  onNotifyServerNetConnected.emit(channel_id);
}

void GameWorkflow::closeChannel(ChannelId channel_id) {
  switch (build.network_type) {
    case NetworkType::WEBSOCKET:
      if (net_server) net_server->Disconnect(channel_id);
      break;
    case NetworkType::ENET: enet_server->Disconnect(channel_id); break;
    // A UDP channel is only an entry in the tables, so there is nothing to close;
    // expirePendingChannels() removes the entries.
    case NetworkType::UDP: break;
  }
}

void GameWorkflow::on_net_server_disconnected(ChannelId channel_id) {
  channel_meta_.erase(channel_id);
  // Makes a second call for the same channel harmless. expirePendingChannels() calls this directly
  // after closing, and if the transport reports the closing as well, listeners still hear of it
  // once. The session entry is left for removeNetSession().
  if (!net_connection_map.erase(channel_id)) return;
  onNotifyServerNetDisconnected.emit(channel_id);
}

// Closes channels that have been connected longer than the join timeout without a session. One
// that has joined is left alone however quiet it is; isChannelLive() judges that.
void GameWorkflow::expirePendingChannels() {
  if (!is_room_host || channel_meta_.empty()) return;
  double now = clockSeconds();
  // Gathered first and closed afterwards, because closing erases from channel_meta_, the map being
  // walked.
  std::vector<ChannelId> late;
  for (const auto& [id, meta] : channel_meta_)
    if (!client_session_map.contains(id) && now - meta.since > kJoinTimeoutSeconds) late.push_back(id);
  for (ChannelId id : late) {
    log("GameWorkflow closed channel_id: {}, it did not join in time", id);
    if (build.network_type == NetworkType::UDP) {
      auto meta = channel_meta_.find(id);
      // The address is read from channel_meta_ before on_net_server_disconnected() erases it
      // there. If the key stayed behind, later datagrams from that address would keep leading to
      // the dead id and be ignored; with it gone, the sender gets a new channel and can try again.
      if (meta != channel_meta_.end()) udp_channels_.erase(udp_channel_id(meta->second.ip, meta->second.port));
      udp_links_.forget(id);
      on_net_server_disconnected(id);
    } else {
      closeChannel(id);
      on_net_server_disconnected(id);
    }
  }
}

void GameWorkflow::on_net_server_message(ChannelId channel_id, const std::string& text) {
  // Drops what still arrives from a channel that was refused or has been removed.
  if (!net_connection_map.contains(channel_id)) return;
  NetRead r = read_net_message(text, NetSide::kServer);
  if (r.result == NetReadResult::kNotJson) {
    log("GameWorkflow on_net_server_message parse json failed, msg: {}", clipped(text));
    return;
  }
  if (!r.ok()) return;
  dispatchServerMessage(channel_id, r.message);
}

void GameWorkflow::on_udp_net_server_message(const std::string& text, const UdpSender& from) {
  // The channel is where the datagram really came from, never what it says about itself.
  std::string key = udp_channel_id(from.ip, from.port);
  auto found = udp_channels_.find(key);
  ChannelId channel_id = 0;
  if (found == udp_channels_.end()) {
    if (udp_channels_.size() >= kMaxUdpChannels) return;
    channel_id = next_udp_channel_++;
    // A refused sender gets no entry, so its next datagram is judged afresh and may find a free
    // place. The id it used up is simply skipped.
    if (!admitChannel(channel_id, from.ip)) return;
    udp_channels_[key] = channel_id;
    channel_meta_[channel_id] = ChannelMeta{from.ip, from.port, clockSeconds(), clockSeconds()};
    registerChannel(channel_id);
  } else {
    channel_id = found->second;
  }
  auto meta = channel_meta_.find(channel_id);
  if (meta != channel_meta_.end()) meta->second.last_heard = clockSeconds();
  std::vector<std::string> bodies;
  udp_links_.receive(*udp_net_server, channel_id, from, text, bodies);
  for (const std::string& body : bodies) {
    // Checked for each message, because handling the one before may have removed the channel.
    if (!net_connection_map.contains(channel_id)) return;
    NetRead r = read_net_message(body, NetSide::kServer);
    if (r.result == NetReadResult::kNotJson) {
      log("GameWorkflow on_udp_net_server_message parse json failed, msg: {}", clipped(body));
      // One unreadable message does not cost the others that came out of the same datagram.
      continue;
    }
    // The level state is kept out of the log, and other messages are cut to 200 bytes.
    if (r.message.method != API_SYNC_LEVEL_STATE)
      log("GameWorkflow on_udp_net_server_message, msg: {}", clipped(body, 200));
    if (r.ok()) dispatchServerMessage(channel_id, r.message);
  }
}

// --- Discovery --------------------------------------------------------------------------------

bool GameWorkflow::startPeer(int port) {
  if (!detect_peer->Listen(port, net.bind_ip)) return false;
  is_peer_running = true;
  return true;
}

void GameWorkflow::stopPeer() {
  // Cleared before the peer stops, so on_detect_peer_message() ignores anything that is still
  // handed over.
  is_peer_running = false;
  detect_peer->Stop();
}

bool GameWorkflow::sendPeerMessage(const std::string& ip, int port, const std::string& msg) {
  return detect_peer->Send(ip, port, msg);
}

void GameWorkflow::on_detect_peer_message(const std::string& text, const UdpSender& from) {
  if (!is_peer_running) return;
  NetRead r = read_net_message(text, NetSide::kDiscovery);
  // Text that is not a message at all is logged. One that fails another check, or has a method
  // other than API_DETECT, is passed over in silence.
  if (r.result == NetReadResult::kNotJson || r.result == NetReadResult::kNotEnvelope) {
    log("GameWorkflow on_detect_peer_message parse json failed, msg: {}", clipped(text));
    return;
  }
  if (!r.ok() || r.message.method != API_DETECT) return;
  onReceivePeerDetect.emit(r.message, from);
}

double GameWorkflow::clockSeconds() const {
  // Outside a scene tree the time stands at 0, so code that asks for it still works.
  return tree() ? tree()->clock().now() : 0.0;
}

// Shortens a text for the log: 500 bytes with a limit of 200 give the first 200 followed by "...
// (500 bytes)". It counts bytes, so the cut can fall inside a multi-byte character.
std::string GameWorkflow::clipped(const std::string& text, size_t most) {
  if (text.size() <= most) return text;
  return text.substr(0, most) + fmt::format("... ({} bytes)", text.size());
}

// --- Senders ----------------------------------------------------------------------------------

bool GameWorkflow::sendGameMessage(const NetMessage& net_msg) {
  if (!is_network_game) return false;
  if (is_room_host) {
    // The host's own message does not touch the network. It goes to the server signals under
    // local_channel_id, so the same listeners handle the host and the guests; a guest's message
    // travels to the host instead. In a local game nothing is sent and the result is false.
    dispatchServerMessage(local_channel_id, net_msg);
    return true;
  }
  return sendClientMessage(net_msg);
}

void GameWorkflow::sendMessage(const NetMessage& message) { sendGameMessage(message); }

void GameWorkflow::send(const std::string& method, nlohmann::ordered_json payload) {
  NetMessage m(method);
  m.data = std::move(payload);
  sendGameMessage(m);
}

}  // namespace zk
