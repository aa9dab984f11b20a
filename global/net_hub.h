#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "element/net_sender.h"
#include "engine/core/node.h"
#include "engine/core/ordered_map.h"
#include "engine/core/signal.h"
#include "network/enet_client.h"
#include "network/enet_server.h"
#include "network/level_state_receiver.h"
#include "network/local_link.h"
#include "network/net_catalogue.h"
#include "network/net_message.h"
#include "network/net_sim.h"
#include "network/udp_link.h"
#include "network/udp_peer.h"
#include "network/web_file_server.h"
#include "network/websocket_client.h"
#include "network/websocket_server.h"

namespace zk {

class GameWorkflow;
class Timer;

// The network hub: every message of a network game passes through it. It owns the transports,
// connects this device to a room server (and again when the connection drops), serves the room
// server's side on the host, keeps the channels it serves (who joined on which, how much a
// stranger may say), keeps quiet connections known to be there with heartbeats, and turns each
// received message into the notification its catalogue line names. Components send through it
// (it is the context's NetSender). A child of the GameWorkflow, which holds the game's state the
// hub reads (the transport and addresses chosen, whether a network game is played, whether this
// device hosts it).
class NetHub : public Node, public NetSender {
 public:
  // Channels are whole numbers on every transport; a UDP sender's address and port get one when
  // its first message arrives.
  using ChannelId = int;

  explicit NetHub(GameWorkflow& workflow);
  ~NetHub() override;

  // Builds the transports (the workflow calls it once, at its start-up).
  void startUp();
  // Reads the network as a frame starts and as it ends too, besides its turn in the process step.
  void pollAtFrameEdges();

  // --- Transports and channels ---------------------------------------------------------------
  std::unique_ptr<WebSocketClient> net_client;
  std::unique_ptr<WebSocketServer> net_server;
  // The web build the room server's port serves to browsers; looked for when a room first opens.
  std::shared_ptr<WebFileServer> web_files;
  std::unique_ptr<EnetClient> enet_client;
  std::unique_ptr<EnetServer> enet_server;
  std::unique_ptr<UdpPeer> udp_net_client;
  std::unique_ptr<UdpPeer> udp_net_server;
  std::unique_ptr<UdpPeer> detect_peer;
  std::string client_ip;
  int client_port = 0;
  std::string remote_ip;
  int remote_port = 0;
  ChannelId local_channel_id = 0;
  bool is_client_connected = false;
  bool is_peer_running = false;
  OrderedMap<ChannelId, int64_t> net_connection_map;      // channel -> running connection count
  OrderedMap<ChannelId, std::string> client_session_map;  // channel -> client id joined on it
  // In place of the transports on a host whose devices share this process (tests and tools):
  // every text to a channel goes to this link instead.
  LocalLink* local_link = nullptr;
  Timer* net_reconnect_timer = nullptr;
  // Network conditions on what this device sends (the workflow's net_sim_conditions).
  NetSim net_sim;

  // --- Notifications (all on the main loop) --------------------------------------------------
  // The connection of the client side to its room server, and the channels of the room server
  // (on the host).
  Signal<> onNotifyClientNetConnected;
  Signal<> onNotifyClientNetDisconnected;
  Signal<ChannelId> onNotifyServerNetConnected;
  Signal<ChannelId> onNotifyServerNetDisconnected;
  // The notification of every message of network/net_catalogue.h that a side reads, named after
  // its line: onNotifyClient<Name> or onResponseClient<Name> (answers) on the client side,
  // onNotifyServer<Name> or onRequestServer<Name> (requests, with the sending channel) on the
  // server side.
  using ClientSignal = Signal<const NetMessage&>;
  using ServerSignal = Signal<ChannelId, const NetMessage&>;
#define ZK_HUB_SIGNALS(Name, method, Record, client, server, from, room, level) \
  ZK_NET_IF_SIGNAL(client, ClientSignal on##client##Client##Name;)            \
  ZK_NET_IF_SIGNAL(server, ServerSignal on##server##Server##Name;)
  ZK_NET_MESSAGES(ZK_HUB_SIGNALS)
#undef ZK_HUB_SIGNALS
  // Discovery: a "detect" request (on a host) or a room's reply (on a searching device), with the
  // address the datagram really came from.
  Signal<const NetMessage&, const UdpSender&> onReceivePeerDetect;

  // --- Client side ---------------------------------------------------------------------------
  bool connectServer(const std::string& ip, int port);
  void disconnectFromServer();
  bool startUdpClient(int port);
  void stopUdpClient();
  void setUdpClientTarget(const std::string& ip, int port);
  bool sendClientMessage(const NetMessage& net_msg);
  void dispatchClientMessage(const NetMessage& net_msg);
  // Seconds since the room server was last heard (its last message, or the connection made).
  double clientSilentSeconds() const { return clockSeconds() - client_last_heard_; }

  // --- Server side ---------------------------------------------------------------------------
  bool startServer(int port);
  void stopServer();
  bool startUdpServer(int port);
  void stopUdpServer();
  bool startEnetServer(int port);
  void stopEnetServer();
  bool sendServerMessage(ChannelId channel_id, const NetMessage& net_msg);
  bool publishServerMessage(const NetMessage& net_msg);
  void dispatchServerMessage(ChannelId channel_id, const NetMessage& net_msg);
  void addNetSession(ChannelId channel_id, const std::string& client_id);
  void removeNetSession(ChannelId channel_id, const std::string& client_id);
  // Sends an already written message to one connected channel (publishing writes it once).
  bool sendServerText(ChannelId channel_id, const NetMessage& net_msg, const std::string& text);
  // The port the room server listens on while open, else 0.
  int serverPort() const;
  // Whether a channel is still there: connected and heard from lately.
  bool isChannelLive(ChannelId channel_id) const;

  // --- Discovery -----------------------------------------------------------------------------
  bool startPeer(int port);
  void stopPeer();
  bool sendPeerMessage(const std::string& ip, int port, const std::string& msg);

  // How every component sends a game message: on the host straight to its own room server under
  // local_channel_id, otherwise to the room server this device is connected to. Outside a network
  // game it goes nowhere (false).
  bool sendGameMessage(const NetMessage& net_msg);
  // NetSender: actors and levels hand their messages here; both go by sendGameMessage.
  void sendMessage(const NetMessage& message) override;
  void send(const std::string& method, nlohmann::ordered_json payload) override;

  // Runs the transports once: what they received is handled here, in arrival order, and every
  // notification is emitted from this call. Called each frame; tests may call it by hand.
  void pollNetwork();
  // A new game: no session, connection or search is kept (the transports stay).
  void resetGame();

  // The first address of this device a room would show ("" when it has none but loopback).
  static std::string firstPrivateIPv4();

 protected:
  void _process(double delta) override;

 private:
  ClientSignal* clientSignalFor(std::string_view method);
  ServerSignal* serverSignalFor(std::string_view method);

  // Transport events.
  void on_net_client_connected();
  void on_net_client_disconnected();
  void on_reconnect_server();
  void on_net_client_message(const std::string& text);
  void on_udp_net_client_message(const std::string& text, const UdpSender& from);
  void on_net_server_connected(ChannelId channel_id);
  void on_net_server_disconnected(ChannelId channel_id);
  void on_net_server_message(ChannelId channel_id, const std::string& text);
  void on_udp_net_server_message(const std::string& text, const UdpSender& from);
  void on_detect_peer_message(const std::string& text, const UdpSender& from);

  void retireClient();
  void sendHeartbeats(double now);
  void checkSilence(double now);
  void loseChannel(ChannelId channel_id, const char* why);
  // Whether a message on a channel that has not joined may be read; logs a refusal once a second.
  bool strangerMayRead(ChannelId channel_id, const std::string& text);
  bool underRate(ChannelId channel_id, int per_second);
  void refused(ChannelId channel_id, std::string_view kind, std::string_view detail);
  bool admitChannel(ChannelId channel_id, const std::string& address);
  void registerChannel(ChannelId channel_id);
  void closeChannel(ChannelId channel_id);
  void expirePendingChannels();
  void forgetChannels();
  NetworkType transport() const;
  double clockSeconds() const;
  static std::string clipped(const std::string& text, size_t most = 512);

  struct ChannelMeta {
    std::string ip;
    int port = 0;  // UDP: the sender's port
    double since = 0.0;
    double last_heard = 0.0;   // the last message
    double rate_window = 0.0;  // the second the rate counts in
    int rate_count = 0;
  };
  static constexpr int kUdpServerLink = -1;  // the UDP client's link to its room server

  GameWorkflow& wf_;
  std::map<ChannelId, ChannelMeta> channel_meta_;
  std::map<std::string, ChannelId> udp_channels_;  // "ip:port" -> channel
  ChannelId next_udp_channel_ = 1;
  int64_t connection_counter_ = 0;
  UdpLinks udp_links_;
  bool reconnect_wanted_ = false;
  double client_last_heard_ = 0.0;
  // The room's level states, put together from their changes and parts.
  LevelStateReceiver level_state_in_;
  bool udp_server_wanted_ = false;  // UDP: the room server's datagrams are taken
  double next_heartbeat_ = 0.0;
  std::map<std::pair<ChannelId, std::string>, double> refusal_logged_;
  // Clients closed during their own notification are freed at the next poll.
  std::vector<std::unique_ptr<WebSocketClient>> retired_clients_;

  std::unordered_map<std::string_view, ClientSignal*> client_signals_;
  std::unordered_map<std::string_view, ServerSignal*> server_signals_;
};

}  // namespace zk
