/*
 * Moves game messages between this device and a room server over WebSocket, ENet or UDP, as the
 * workflow's build settings choose. Received text goes from a transport, polled by pollNetwork, to
 * a handler that notes when the peer was heard, filters and parses the text, and emits the signal
 * registered for its method. sendGameMessage is the way out; on the host it skips the network and
 * emits the server signal directly. Channel state is spread over several maps sharing one channel
 * id, so they must be kept in step. startUp must run before pollNetwork, which uses the transports
 * it creates.
 */
#include "global/net_hub.h"

#include <fmt/format.h>

#include <random>
#include <utility>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "network/level_state_delta.h"
#include "global/game_workflow.h"
#include "network/lan_addresses.h"
#include "network/net_limits.h"

namespace zk {

// Fills both lookup tables by expanding the message catalogue once for each side. The tables hold
// string views and pointers to this object's own signals, so the method names must outlive the
// hub.
NetHub::NetHub(GameWorkflow& workflow) : Node("NetHub"), wf_(workflow) {
  // Timers and transports go on while the game is paused.
  set_pause_mode(PauseMode::kAlways);
  // Each method's notification on each side, as its catalogue line names it.
#define ZK_HUB_CLIENT(Name, method, Record, client, server, from, room, level) \
  ZK_NET_IF_SIGNAL(client, client_signals_.emplace(method, &on##client##Client##Name);)
// emplace keeps the first entry, so if two catalogue lines gave the same method a signal on one
// side, only the first would be reached.
#define ZK_HUB_SERVER(Name, method, Record, client, server, from, room, level) \
  ZK_NET_IF_SIGNAL(server, server_signals_.emplace(method, &on##server##Server##Name);)
  ZK_NET_MESSAGES(ZK_HUB_CLIENT)
  ZK_NET_MESSAGES(ZK_HUB_SERVER)
#undef ZK_HUB_CLIENT
#undef ZK_HUB_SERVER
}

NetHub::~NetHub() = default;

// Null means the client side has no signal for this method; dispatchClientMessage then drops the
// message without a word.
NetHub::ClientSignal* NetHub::clientSignalFor(std::string_view method) {
  auto it = client_signals_.find(method);
  return it == client_signals_.end() ? nullptr : it->second;
}

NetHub::ServerSignal* NetHub::serverSignalFor(std::string_view method) {
  auto it = server_signals_.find(method);
  return it == server_signals_.end() ? nullptr : it->second;
}

// --- Start-up and the main-loop hand-over ---------------------------------------------------

std::string NetHub::firstPrivateIPv4() {
  // The first address a room would show: a private range before the others, loopback never.
  for (const auto& i : LanAddresses::list())
    if (!i.loopback) return i.ip;
  return {};
}

// The ENet and UDP objects are built whichever transport is chosen, which is why pollNetwork uses
// them without a null check. The WebSocket client and server are made later, by connectServer and
// startServer, and have to be checked.
void NetHub::startUp() {
  client_ip = firstPrivateIPv4();
  client_port = wf_.net.udp_client_port;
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

  if (!wf_.net_sim_conditions.empty()) {
    std::string why;
    if (auto sim = NetSim::parse(wf_.net_sim_conditions, &why)) {
      // A new random seed at each start, so the same conditions need not hit the same messages in
      // two runs.
      net_sim.configure(*sim, std::random_device{}());
      log("GameWorkflow network conditions: delay {} ms, jitter {} ms, loss {} %, reorder {} %", sim->delay_ms,
          sim->jitter_ms, sim->loss_percent, sim->reorder_percent);
    } else {
      log("GameWorkflow --net-sim ignored: {}", why);
    }
  }
  // Both UDP peers get the simulator even when no conditions were set. sendClientMessage and
  // sendServerText leave UDP out of their own simulation, so its conditions are not applied twice.
  udp_net_client->set_net_sim(&net_sim);
  udp_net_server->set_net_sim(&net_sim);

  net_reconnect_timer = add<Timer>("NetReconnectTimer");
  net_reconnect_timer->set_wait_time(kReconnectTimeInterval);
  net_reconnect_timer->timeout.connect(this, [this] { on_reconnect_server(); });
}

void NetHub::_process(double /*delta*/) { pollNetwork(); }

// Needs the hub to be in the scene tree already; without a tree nothing is connected and only
// _process polls.
void NetHub::pollAtFrameEdges() {
  if (SceneTree* t = tree()) {
    t->physics_step_started.connect(this, [this](double) { pollNetwork(); });
    t->frame_finished.connect(this, [this] { pollNetwork(); });
  }
}

void NetHub::pollNetwork() {
  // A WebSocket client retired inside its own callback cannot be destroyed there. By the next poll
  // that callback has returned and the object can go.
  retired_clients_.clear();
  // Datagrams first: they were queued by the worker threads and are handled before anything else.
  detect_peer->poll();
  udp_net_server->poll();
  udp_net_client->poll();
  if (net_server) net_server->poll();
  if (enet_server->is_listening()) enet_server->poll();
  if (net_client) net_client->poll();
  enet_client->poll();
  net_sim.flush();
  const double now = clockSeconds();
  udp_links_.resend(now);
  expirePendingChannels();
  // Silence is judged after the transports were polled, so messages that waited in a queue during
  // a long frame have already renewed the last-heard times. Checked earlier, a stall on this
  // device would look like a lost peer.
  checkSilence(now);
  sendHeartbeats(now);
}

// --- Presence -------------------------------------------------------------------------------------

void NetHub::sendHeartbeats(double now) {
  if (now < next_heartbeat_) return;
  // Counted from now and not from the missed time, so a long stall is followed by one beat and not
  // by a burst of them.
  next_heartbeat_ = now + net_limits::kHeartbeatSeconds;
  // The beat has no changing content, so the message and its text are built once and reused for
  // every channel.
  static const NetMessage beat{std::string(API_HEARTBEAT)};
  static const std::string text = beat.to_text();
  if (is_client_connected && !wf_.is_room_host) sendClientMessage(beat);
  // Seated channels hear the room each beat; one that has not joined only has its own beats answered.
  if (wf_.is_room_host)
    for (const auto& [channel, id] : client_session_map)
      if (net_connection_map.contains(channel)) sendServerText(channel, beat, text);
}

void NetHub::checkSilence(double now) {
  // A room server that has gone quiet is lost as a closed connection is (TCP alone would take
  // half a minute, UDP never tells).
  if (is_client_connected && !wf_.is_room_host && now - client_last_heard_ > net_limits::kLostAfterSeconds) {
    log("GameWorkflow room server silent for {:.1f} s, lost", now - client_last_heard_);
    // This also clears is_client_connected, so the same silence is not reported again at the next
    // poll, and starts the reconnect timer if a connection is still wanted.
    on_net_client_disconnected();
  }
  if (!wf_.is_room_host) return;
  // The ids are collected first because loseChannel erases from channel_meta_, which must not
  // happen while the loop walks over it.
  std::vector<ChannelId> silent;
  for (const auto& [id, meta] : channel_meta_)
    if (now - meta.last_heard > net_limits::kLostAfterSeconds) silent.push_back(id);
  for (ChannelId id : silent) loseChannel(id, "silent");
}

// Drops a channel from this side and tells the listeners at once, without waiting for the
// transport to report it. If the transport reports the closing as well, the second
// on_net_server_disconnected finds no connection entry and emits nothing.
void NetHub::loseChannel(ChannelId channel_id, const char* why) {
  log("GameWorkflow channel_id: {} lost ({})", channel_id, why);
  auto meta = channel_meta_.find(channel_id);
  if (transport() == NetworkType::UDP) {
    // The key is built from the stored address, so this must come before
    // on_net_server_disconnected erases the entry. A key left behind would tie later datagrams
    // from that address to the dead channel.
    if (meta != channel_meta_.end()) udp_channels_.erase(udp_channel_id(meta->second.ip, meta->second.port));
    udp_links_.forget(channel_id);
  } else {
    closeChannel(channel_id);
  }
  on_net_server_disconnected(channel_id);
}

// Logs a refusal unless the same channel and kind were logged within kRefusalLogSeconds. The
// detail is not part of the key, so messages that differ only in size or method do not get around
// the limit.
void NetHub::refused(ChannelId channel_id, std::string_view kind, std::string_view detail) {
  const double now = clockSeconds();
  auto key = std::make_pair(channel_id, std::string(kind));
  auto it = refusal_logged_.find(key);
  if (it != refusal_logged_.end() && now - it->second < net_limits::kRefusalLogSeconds) return;
  // Bounds the table as channels come and go. The cost of emptying it is that a refusal may be
  // logged again sooner than usual.
  if (refusal_logged_.size() > 256) refusal_logged_.clear();
  refusal_logged_[key] = now;
  log("GameWorkflow refused from channel_id: {}, {}{}", channel_id, kind, detail);
}

// Counts messages in windows of at least one second, and refused ones count too. With a limit of 3
// and a window opened at 5.0, messages at 5.0, 5.2 and 5.4 pass, one at 5.6 is the fourth and
// fails, and one at 6.0 opens a new window. A channel without an entry is not counted and passes.
bool NetHub::underRate(ChannelId channel_id, int per_second) {
  auto meta = channel_meta_.find(channel_id);
  if (meta == channel_meta_.end()) return true;
  const double now = clockSeconds();
  ChannelMeta& m = meta->second;
  if (now - m.rate_window >= 1.0) {
    m.rate_window = now;
    m.rate_count = 0;
  }
  return ++m.rate_count <= per_second;
}

// Judges by size and rate alone, before the text is parsed, so refused text costs no parsing.
// Which methods a stranger may use is checked later, in on_net_server_message.
bool NetHub::strangerMayRead(ChannelId channel_id, const std::string& text) {
  if (client_session_map.contains(channel_id)) {
    if (underRate(channel_id, net_limits::kMaxSeatedMessagesPerSecond)) return true;
    refused(channel_id, "rate", "");
    return false;
  }
  // Before a join: small messages, few of them, and only a handshake, a join or a heartbeat.
  if (text.size() > net_limits::kMaxStrangerMessageBytes) {
    refused(channel_id, "size before join", fmt::format(": {} bytes", text.size()));
    return false;
  }
  // Tested after the size, so a message refused as too large does not use up the rate.
  if (!underRate(channel_id, net_limits::kMaxStrangerMessagesPerSecond)) {
    refused(channel_id, "rate before join", "");
    return false;
  }
  return true;
}

// --- Client side ------------------------------------------------------------------------------

bool NetHub::connectServer(const std::string& ip, int port) {
  // Kept for every transport, and not cleared by disconnectFromServer, because on_reconnect_server
  // takes the address from here.
  remote_ip = ip;
  remote_port = port;
  switch (transport()) {
    case NetworkType::WEBSOCKET: {
      std::string url = fmt::format("ws://{}:{}", ip, port);
      log("GameWorkflow connectServer, url: {}", url);
      // An earlier client is closed first: two live connections to one room would hold two seats.
      if (net_client) retireClient();
      net_client = std::make_unique<WebSocketClient>();
      net_client->set_deflate(wf_.net.deflate);
      net_client->on_ws_client_connected.connect(this, [this] { on_net_client_connected(); });
      net_client->on_ws_client_message.connect(this, [this](const std::string& m) { on_net_client_message(m); });
      net_client->on_ws_client_disconnected.connect(this, [this] { on_net_client_disconnected(); });
      return net_client->Connect(url);
    }
    case NetworkType::ENET:
      log("GameWorkflow connectServer, enet: {}:{}", ip, port);
      return enet_client->Connect(ip, port);
    case NetworkType::UDP:
      // UDP has no connection to open. setUdpClientTarget names the room server, and its first
      // answer counts as the connection.
      return false;
  }
  return false;
}

// Closes the client and parks it until the next poll, since the call may come from inside one of
// its callbacks. net_client is null afterwards, so nothing more is sent through it. The caller
// must have checked that there is a client.
void NetHub::retireClient() {
  net_client->Close();
  retired_clients_.push_back(std::move(net_client));
}

// Ends the connection for good: the wish to reconnect is dropped and the timer stopped. The hub's
// own handlers also come through here to clean up, so they save reconnect_wanted_ beforehand and
// set it again afterwards.
void NetHub::disconnectFromServer() {
  log("GameWorkflow disconnectFromServer");
  reconnect_wanted_ = false;
  switch (transport()) {
    case NetworkType::WEBSOCKET:
      if (net_client) retireClient();
      break;
    case NetworkType::ENET: enet_client->Stop(); break;
    // The next answer starts a fresh numbering of events both ways.
    case NetworkType::UDP:
      udp_links_.forget(kUdpServerLink);
      udp_server_wanted_ = false;
      break;
  }
  net_reconnect_timer->stop();
  is_client_connected = false;
}

bool NetHub::startUdpClient(int port) {
  log("GameWorkflow startUdpClient at port: {}", port);
  bool ok = udp_net_client->Listen(port, wf_.net.bind_ip);
  // Read back from the socket once it is bound, because sendClientMessage writes client_port into
  // each UDP message.
  if (ok) client_port = udp_net_client->port();
  return ok;
}

void NetHub::stopUdpClient() {
  log("GameWorkflow stopUdpClient");
  udp_net_client->Stop();
  udp_links_.forget(kUdpServerLink);
  is_client_connected = false;
}

// Sends nothing itself. It forgets the link state kept for the previous target and opens the
// filter in on_udp_net_client_message to the new address.
void NetHub::setUdpClientTarget(const std::string& ip, int port) {
  log("GameWorkflow setUdpClientTarget {}:{}", ip, port);
  remote_ip = ip;
  remote_port = port;
  udp_links_.forget(kUdpServerLink);
  udp_server_wanted_ = true;
}

// Stamping gives a changed copy, which is sent by calling this method again. stamped must return
// nothing for a message that already carries its stamp, or the calls would not end.
bool NetHub::sendClientMessage(const NetMessage& net_msg) {
  // A share says which of the room's states this device holds.
  if (auto acked = level_state_in_.stamped(net_msg)) return sendClientMessage(*acked);
  // Under simulated conditions a stream's message goes out later (UDP's datagrams are delayed
  // where they are sent).
  if (net_sim.active() && transport() != NetworkType::UDP) {
    // Level states and heartbeats are soon followed by newer ones, so on ENet they need not keep
    // their order. A heartbeat is submitted with the flags true and false on ENet but false and
    // true on WebSocket, whose stream keeps everything in order. A join on ENet gets false and
    // true.
    bool snapshot = net_msg.method == API_SYNC_LEVEL_STATE || net_msg.method == API_HEARTBEAT;
    bool ordered = transport() == NetworkType::WEBSOCKET || !snapshot;
    std::string text = net_msg.to_text();
    std::string method = net_msg.method;
    // The text is written beforehand and captured by value, as the caller's message may be gone
    // when this runs. The transport and the client are looked up again at that moment, because the
    // connection may have closed meanwhile.
    net_sim.submit(snapshot && transport() == NetworkType::ENET, ordered, [this, text, method, snapshot] {
      if (transport() == NetworkType::WEBSOCKET && net_client) net_client->Send(text, method == API_SYNC_LEVEL_STATE);
      if (transport() == NetworkType::ENET) enet_client->Send(text, snapshot);
    });
    // True here means only that the message was queued, not that it was sent.
    return true;
  }
  switch (transport()) {
    case NetworkType::WEBSOCKET:
      if (!net_client) return false;
      return net_client->Send(net_msg.to_text(), net_msg.method == API_SYNC_LEVEL_STATE);
    case NetworkType::ENET:
      return enet_client->Send(net_msg.to_text(),
                               net_msg.method == API_SYNC_LEVEL_STATE || net_msg.method == API_HEARTBEAT);
    case NetworkType::UDP: {
      if (!udp_net_client->is_running() || remote_ip.empty()) return false;
      // A copy, since the caller's message is const. The receiving hub goes by the datagram's real
      // source and not by these two fields.
      NetMessage m = net_msg;
      m.ip = client_ip;
      m.port = client_port;
      return udp_links_.send(*udp_net_client, kUdpServerLink, remote_ip, remote_port, m, clockSeconds());
    }
  }
  return false;
}

void NetHub::dispatchClientMessage(const NetMessage& net_msg) {
  if (ClientSignal* s = clientSignalFor(net_msg.method)) s->emit(net_msg);
}

// The last-heard time is set first, because an old value would make checkSilence drop the new
// connection at once. The level states are reset so that changes from this connection are not
// applied to states of an earlier one. The flag is set before the signal, so listeners already see
// the connection as up.
void NetHub::on_net_client_connected() {
  log("GameWorkflow on_net_client_connected");
  client_last_heard_ = clockSeconds();
  level_state_in_.reset();
  net_reconnect_timer->stop();
  reconnect_wanted_ = true;
  is_client_connected = true;
  onNotifyClientNetConnected.emit();
}

void NetHub::on_net_client_disconnected() {
  log("GameWorkflow on_net_client_disconnected");
  is_client_connected = false;
  onNotifyClientNetDisconnected.emit();
  // Read after the notification on purpose: a listener that called disconnectFromServer has
  // cleared the flag, and no reconnection follows.
  bool again = reconnect_wanted_;
  disconnectFromServer();
  if (again) {
    reconnect_wanted_ = true;
    net_reconnect_timer->start(kReconnectTimeInterval);
  }
}

// Makes one attempt and plans the next. The old connection is cleaned up first, which also clears
// the flag, so it is put back from the saved value.
void NetHub::on_reconnect_server() {
  log("GameWorkflow on_reconnect_server");
  bool again = reconnect_wanted_;
  std::string ip = remote_ip;
  int port = remote_port;
  disconnectFromServer();
  reconnect_wanted_ = again;
  if (!again) return;
  // Started before the attempt, whose result is not waited for. If no connection comes about, the
  // timer brings the next attempt; on_net_client_connected stops it.
  net_reconnect_timer->start(kReconnectTimeInterval);
  if (transport() == NetworkType::UDP) {
    // UDP has nothing to connect: a heartbeat asks the room server to hear this device again,
    // and its first answer is the connection.
    remote_ip = ip;
    remote_port = port;
    // disconnectFromServer cleared this, and without it the answer to the heartbeat below would be
    // thrown away.
    udp_server_wanted_ = true;
    sendClientMessage(NetMessage(API_HEARTBEAT));
    return;
  }
  connectServer(ip, port);
}

void NetHub::on_net_client_message(const std::string& text) {
  // Set before parsing, so unreadable text also counts as a sign that the room server is there.
  client_last_heard_ = clockSeconds();
  NetRead r = level_state_in_.read(text);
  if (r.result == NetReadResult::kNotJson) {
    log("GameWorkflow on_net_client_message parse json failed, msg: {}", clipped(text));
    return;
  }
  // A heartbeat has done its work by renewing the time above, so no listener hears of it.
  if (!r.ok() || r.message.method == API_HEARTBEAT) return;
  dispatchClientMessage(r.message);
}

void NetHub::on_udp_net_client_message(const std::string& text, const UdpSender& from) {
  // Only the room server this device talks to is heard, and only while it wants to.
  if (!udp_server_wanted_ || from.ip != remote_ip || from.port != remote_port) return;
  std::vector<std::string> bodies;
  udp_links_.receive(*udp_net_client, kUdpServerLink, from, text, bodies);
  // The first answer from the room server is this device's connection to it.
  if (!bodies.empty() && !is_client_connected) {
    // Must come before the bodies are handled: listeners then learn of the connection ahead of its
    // first message, and the reset of the level states cannot wipe out a state that has just
    // arrived.
    on_net_client_connected();
  }
  for (const std::string& body : bodies) on_net_client_message(body);
}

// --- Server side ------------------------------------------------------------------------------

bool NetHub::startServer(int port) {
  auto server = std::make_unique<WebSocketServer>();
  server->set_deflate(wf_.net.deflate);
  if (!web_files) {
    web_files = std::make_shared<WebFileServer>();
    web_files->load(WebFileServer::find_site_dir());
  }
  server->serve_files(web_files);
  server->on_ws_server_connected.connect(this, [this](int id) { on_net_server_connected(id); });
  server->on_ws_server_message.connect(this, [this](int id, const std::string& m) { on_net_server_message(id, m); });
  server->on_ws_server_disconnected.connect(this, [this](int id) { on_net_server_disconnected(id); });
  // The server becomes net_server only after it has started. If the port cannot be opened, the
  // local object is dropped and neither net_server nor the host flag has changed.
  if (!server->Start(port, wf_.net.bind_ip)) return false;
  net_server = std::move(server);
  wf_.is_room_host = true;
  local_channel_id = 0;
  return true;
}

void NetHub::stopServer() {
  // Cleared before stopping, so whatever runs during the stop already sees that this device no
  // longer hosts.
  wf_.is_room_host = false;
  if (net_server) net_server->Stop();
  net_server.reset();
  forgetChannels();
}

bool NetHub::startUdpServer(int port) {
  if (!udp_net_server->Listen(port, wf_.net.bind_ip)) return false;
  wf_.is_room_host = true;
  // The host's own messages are dispatched under channel 0. UDP channels are numbered from 1, so
  // no remote device shares it.
  local_channel_id = 0;
  return true;
}

void NetHub::stopUdpServer() {
  wf_.is_room_host = false;
  udp_net_server->Stop();
  forgetChannels();
}

bool NetHub::startEnetServer(int port) {
  // Slots beyond the four seats, so that a few half-open connections cannot fill the room; the
  // hub closes connections that do not join in time.
  if (!enet_server->Start(port, kMaxMultiplayerNum + net_limits::kMaxPendingChannels, wf_.net.bind_ip)) return false;
  wf_.is_room_host = true;
  local_channel_id = enet_server->get_channel_id();
  log("local_channel_id is: {}", local_channel_id);
  return true;
}

void NetHub::stopEnetServer() {
  wf_.is_room_host = false;
  enet_server->Stop();
  forgetChannels();
}

int NetHub::serverPort() const {
  switch (transport()) {
    case NetworkType::WEBSOCKET: return net_server ? net_server->port() : 0;
    case NetworkType::ENET: return enet_server->port();
    case NetworkType::UDP: return udp_net_server->port();
  }
  return 0;
}

// Forgets all channels without emitting a disconnect notification for them. The UDP channel number
// and the connection counter run on, so a later room does not reuse the UDP ids of an earlier one.
void NetHub::forgetChannels() {
  net_connection_map.clear();
  client_session_map.clear();
  channel_meta_.clear();
  udp_channels_.clear();
  udp_links_.clear();
}

bool NetHub::sendServerMessage(ChannelId channel_id, const NetMessage& net_msg) {
  if (!net_connection_map.contains(channel_id)) {
    log("channel_id: {} not exist in session, do not send", channel_id);
    return false;
  }
  return sendServerText(channel_id, net_msg, net_msg.to_text());
}

// Does not check that the channel is connected; its callers do that. A local link takes every text
// before the transport or the simulated conditions come into play.
bool NetHub::sendServerText(ChannelId channel_id, const NetMessage& net_msg, const std::string& text) {
  if (local_link) return local_link->Send(channel_id, text);
  bool latest_only = net_msg.method == API_SYNC_LEVEL_STATE;
  // Changes are written against the state before them: a newer one never takes their place.
  bool replace = latest_only && level_state_delta::replaceable(text);
  if (net_sim.active() && transport() != NetworkType::UDP) {
    bool snapshot = latest_only || net_msg.method == API_HEARTBEAT;
    bool ordered = transport() == NetworkType::WEBSOCKET || !snapshot;
    net_sim.submit(snapshot && transport() == NetworkType::ENET, ordered, [this, channel_id, text, replace, snapshot] {
      if (transport() == NetworkType::WEBSOCKET && net_server) net_server->Send(channel_id, text, replace);
      if (transport() == NetworkType::ENET) enet_server->Send(channel_id, text, snapshot);
    });
    return true;
  }
  switch (transport()) {
    case NetworkType::WEBSOCKET: return net_server && net_server->Send(channel_id, text, replace);
    case NetworkType::ENET:
      return enet_server->Send(channel_id, text, latest_only || net_msg.method == API_HEARTBEAT);
    case NetworkType::UDP: {
      // A UDP channel is only an address kept in channel_meta_, so once that entry is erased
      // nothing can be sent to it.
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

bool NetHub::publishServerMessage(const NetMessage& net_msg) {
  bool ok = true;
  if (net_connection_map.empty()) return ok;
  // Written once for every channel.
  std::string text = net_msg.to_text();
  // The ids are copied and each is looked up again before its send, so the loop stays valid if a
  // send removes a channel from the map.
  std::vector<ChannelId> channels;
  channels.reserve(net_connection_map.size());
  for (const auto& [channel, count] : net_connection_map) channels.push_back(channel);
  for (ChannelId channel : channels)
    if (net_connection_map.contains(channel)) ok = sendServerText(channel, net_msg, text);
  return ok;
}

void NetHub::dispatchServerMessage(ChannelId channel_id, const NetMessage& net_msg) {
  if (ServerSignal* s = serverSignalFor(net_msg.method)) s->emit(channel_id, net_msg);
}

// This entry is what makes a channel seated: it gets the higher message rate, may use methods
// other than handshake and join, and no longer counts among the pending channels in admitChannel.
void NetHub::addNetSession(ChannelId channel_id, const std::string& client_id) {
  client_session_map[channel_id] = client_id;
  // A seated device may send the whole of its share.
  if (transport() == NetworkType::WEBSOCKET && net_server)
    net_server->set_message_limit(channel_id, net_limits::kMaxMessageBytes);
}

void NetHub::removeNetSession(ChannelId channel_id, const std::string& client_id) {
  auto it = client_session_map.find(channel_id);
  // The client id must match too, so a late removal for an earlier client cannot unseat the one
  // who has since joined on the same channel.
  if (it == client_session_map.end() || it->second != client_id) return;
  client_session_map.erase(channel_id);
  if (transport() == NetworkType::WEBSOCKET && net_server)
    net_server->set_message_limit(channel_id, net_limits::kMaxStrangerMessageBytes);
  // A channel that left has the join timeout again to hear its notice and go.
  auto meta = channel_meta_.find(channel_id);
  if (meta != channel_meta_.end()) meta->second.since = clockSeconds();
}

bool NetHub::isChannelLive(ChannelId channel_id) const {
  if (!net_connection_map.contains(channel_id)) return false;
  auto meta = channel_meta_.find(channel_id);
  return meta != channel_meta_.end() && clockSeconds() - meta->second.last_heard < net_limits::kLostAfterSeconds;
}

// Call it before the new channel is put into channel_meta_, because it counts the ones already
// waiting. If the limit were 8, a newcomer would be let in with seven waiting and refused with
// eight.
bool NetHub::admitChannel(ChannelId channel_id, const std::string& address) {
  // Connections that have not joined are few, few per address, and short-lived: idle sockets
  // cannot keep honest players out.
  int pending = 0;
  int from_address = 0;
  for (const auto& [id, meta] : channel_meta_) {
    if (client_session_map.contains(id)) continue;
    ++pending;
    if (meta.ip == address) ++from_address;
  }
  if (pending >= net_limits::kMaxPendingChannels || from_address >= net_limits::kMaxPendingChannelsPerAddress) {
    log("GameWorkflow refused channel_id: {} from {}, {} connections wait to join", channel_id, address, pending);
    return false;
  }
  return true;
}

void NetHub::on_net_server_connected(ChannelId channel_id) {
  std::string address;
  if (transport() == NetworkType::WEBSOCKET && net_server) address = net_server->remote_address(channel_id);
  if (transport() == NetworkType::ENET) address = enet_server->remote_address(channel_id);
  if (!admitChannel(channel_id, address)) {
    // The refused channel was never registered, so when its closing is reported,
    // on_net_server_disconnected emits nothing.
    closeChannel(channel_id);
    return;
  }
  // Both times start at now: a last-heard time of 0 could look like a long silence. The entry is
  // made before registerChannel, whose listeners may already ask about the channel or send to it.
  channel_meta_[channel_id] = ChannelMeta{address, 0, clockSeconds(), clockSeconds(), 0.0, 0};
  registerChannel(channel_id);
}

void NetHub::registerChannel(ChannelId channel_id) {
  // Never reset, so two connections have different numbers even if a transport gives out the same
  // channel id again.
  ++connection_counter_;
  net_connection_map[channel_id] = connection_counter_;
  onNotifyServerNetConnected.emit(channel_id);
}

void NetHub::closeChannel(ChannelId channel_id) {
  switch (transport()) {
    case NetworkType::WEBSOCKET:
      if (net_server) net_server->Disconnect(channel_id);
      break;
    case NetworkType::ENET: enet_server->Disconnect(channel_id); break;
    // UDP has nothing to close; loseChannel erases the address and the link state instead.
    case NetworkType::UDP: break;
  }
}

// The session entry stays, so listeners can still look up which client was on the channel;
// removeNetSession takes it away. Without a connection entry the call emits nothing, which makes a
// second call harmless.
void NetHub::on_net_server_disconnected(ChannelId channel_id) {
  channel_meta_.erase(channel_id);
  if (!net_connection_map.erase(channel_id)) return;
  onNotifyServerNetDisconnected.emit(channel_id);
}

// Goes by the since time and not by the last message, so a channel that only sends heartbeats
// cannot hold its place beyond the join timeout.
void NetHub::expirePendingChannels() {
  if (!wf_.is_room_host || channel_meta_.empty()) return;
  double now = clockSeconds();
  std::vector<ChannelId> late;
  for (const auto& [id, meta] : channel_meta_)
    if (!client_session_map.contains(id) && now - meta.since > net_limits::kJoinTimeoutSeconds) late.push_back(id);
  for (ChannelId id : late) {
    log("GameWorkflow closed channel_id: {}, it did not join in time", id);
    loseChannel(id, "no join");
  }
}

void NetHub::on_net_server_message(ChannelId channel_id, const std::string& text) {
  if (!net_connection_map.contains(channel_id)) return;
  auto meta = channel_meta_.find(channel_id);
  // Renewed before the filter, so even refused messages keep a channel from being taken for
  // silent.
  if (meta != channel_meta_.end()) meta->second.last_heard = clockSeconds();
  if (!strangerMayRead(channel_id, text)) return;
  NetRead r = read_net_message(text, NetSide::kServer);
  if (r.result == NetReadResult::kNotJson) {
    refused(channel_id, "not json", ", msg: " + clipped(text, 120));
    return;
  }
  if (!r.ok()) return;
  if (r.message.method == API_HEARTBEAT) {
    // A seated channel gets the regular beats from sendHeartbeats, so only strangers are answered.
    // For a UDP client this echo can be the first answer, the one that makes it connected after
    // on_reconnect_server.
    if (!client_session_map.contains(channel_id)) sendServerMessage(channel_id, r.message);
    return;
  }
  if (!client_session_map.contains(channel_id) && r.message.method != API_HANDSHAKE &&
      r.message.method != API_JOIN_ROOM) {
    refused(channel_id, "before join", ", method: " + r.message.method);
    return;
  }
  dispatchServerMessage(channel_id, r.message);
}

// Gives each new source address a channel and then handles the messages as the other transports
// do. This takes the place of on_net_server_connected, as UDP reports no connections.
void NetHub::on_udp_net_server_message(const std::string& text, const UdpSender& from) {
  // The channel is where the datagram really came from, never what it says about itself.
  std::string key = udp_channel_id(from.ip, from.port);
  auto found = udp_channels_.find(key);
  ChannelId channel_id = 0;
  if (found == udp_channels_.end()) {
    if (udp_channels_.size() >= net_limits::kMaxUdpChannels) return;
    channel_id = next_udp_channel_++;
    // The number is used up even when the channel is refused, so ids can have gaps. The address is
    // not stored, and its next datagram is judged afresh.
    if (!admitChannel(channel_id, from.ip)) return;
    udp_channels_[key] = channel_id;
    channel_meta_[channel_id] = ChannelMeta{from.ip, from.port, clockSeconds(), clockSeconds(), 0.0, 0};
    registerChannel(channel_id);
  } else {
    channel_id = found->second;
  }
  std::vector<std::string> bodies;
  udp_links_.receive(*udp_net_server, channel_id, from, text, bodies, /*follow_restarts=*/true);
  // Each body is read as a WebSocket message is; the join (which carries a seat token) is never
  // written to the log.
  for (const std::string& body : bodies) {
    // Handling one body can drop the channel or close the room, and the remaining bodies are then
    // discarded.
    if (!net_connection_map.contains(channel_id)) return;
    on_net_server_message(channel_id, body);
  }
}

// --- Discovery --------------------------------------------------------------------------------

bool NetHub::startPeer(int port) {
  if (!detect_peer->Listen(port, wf_.net.bind_ip)) return false;
  is_peer_running = true;
  return true;
}

void NetHub::stopPeer() {
  // Cleared before stopping, so on_detect_peer_message ignores anything still delivered.
  is_peer_running = false;
  detect_peer->Stop();
}

bool NetHub::sendPeerMessage(const std::string& ip, int port, const std::string& msg) {
  return detect_peer->Send(ip, port, msg);
}

void NetHub::on_detect_peer_message(const std::string& text, const UdpSender& from) {
  if (!is_peer_running) return;
  NetRead r = read_net_message(text, NetSide::kDiscovery);
  if (r.result == NetReadResult::kNotJson || r.result == NetReadResult::kNotEnvelope) {
    log("GameWorkflow on_detect_peer_message parse json failed, msg: {}", clipped(text));
    return;
  }
  // Requests and replies carry the same method, so listeners have to tell them apart. Text that
  // reads as an envelope but fails in another way is dropped here without a log line.
  if (!r.ok() || r.message.method != API_DETECT) return;
  onReceivePeerDetect.emit(r.message, from);
}

NetworkType NetHub::transport() const { return wf_.build.network_type; }

void NetHub::resetGame() {
  is_peer_running = false;
  is_client_connected = false;
  // Channels that are still open count as not joined from here on, with the limits and the join
  // timeout of strangers.
  client_session_map.clear();
}

// Outside the scene tree the time is 0.0, so no timeout can run out there.
double NetHub::clockSeconds() const {
  return tree() ? tree()->clock().now() : 0.0;
}

// With the default limit a text of 600 bytes becomes its first 512 bytes followed by "... (600
// bytes)". The cut counts bytes and may split a multi-byte character.
std::string NetHub::clipped(const std::string& text, size_t most) {
  if (text.size() <= most) return text;
  return text.substr(0, most) + fmt::format("... ({} bytes)", text.size());
}

// --- Senders ----------------------------------------------------------------------------------

bool NetHub::sendGameMessage(const NetMessage& net_msg) {
  if (!wf_.is_network_game) return false;
  if (wf_.is_room_host) {
    // The listeners run before this returns, and the message passes no parsing, rate limit or
    // session check. The result is true even if no signal exists for the method.
    dispatchServerMessage(local_channel_id, net_msg);
    return true;
  }
  return sendClientMessage(net_msg);
}

void NetHub::sendMessage(const NetMessage& message) { sendGameMessage(message); }

// Whether the message could be sent is not reported; a caller that needs to know uses
// sendGameMessage.
void NetHub::send(const std::string& method, nlohmann::ordered_json payload) {
  NetMessage m(method);
  m.data = std::move(payload);
  sendGameMessage(m);
}

}  // namespace zk
