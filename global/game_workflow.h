#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "element/net_sender.h"
#include "engine/core/node.h"
#include "engine/core/ordered_map.h"
#include "engine/core/signal.h"
#include "global/global_struct.h"
#include "network/enet_client.h"
#include "network/enet_server.h"
#include "network/level_state_receiver.h"
#include "network/net_message.h"
#include "network/net_sim.h"
#include "network/room_data.h"
#include "network/udp_link.h"
#include "network/udp_peer.h"
#include "network/websocket_client.h"
#include "network/web_file_server.h"
#include "network/websocket_server.h"

namespace zk {

class AdvertPlugin;
class Timer;

// Build settings, fixed when the program is built (ids are configuration values).
struct BuildSettings {
  DistributeMarket distribute_market = DistributeMarket::TAPTAP_CN;
  NetworkType network_type = NetworkType::WEBSOCKET;
  std::string store_app_id = "1000001";
  std::string advert_app_id = "2000001";
  std::string full_video_ad_id = "3000001";
  std::string reward_video_ad_id = "3000002";
  std::string interstitial_ad_id = "3000003";
  std::string advert_channel = "zephyrkin_desktop";
};

// The state of the game in progress that outlives a scene, the only way to change scene, and the
// background music. Scenes read and write its fields directly. Keeps running while paused.
// As the network hub, every message of a network game passes through it: it owns the transports,
// connects this device to a room server, serves the room server's side on the host, and turns
// each received message into a notification named after its method.
class GameWorkflow : public Node, public NetSender {
 public:
  GameWorkflow();
  ~GameWorkflow() override;

  // --- The game in progress -------------------------------------------------------------
  bool after_greeting = false;
  bool is_network_game = false;
  bool is_new_game = true;
  GameMode game_mode = GameMode::STORY;
  GameScene cur_game_scene = GameScene::HOME;
  GameScene pre_game_scene = GameScene::HOME;
  GameScene game_level = GameScene::LEVEL0;
  RoomInfoData room_info;
  PlayerPickMap player_pick_map;
  const std::vector<PlayerType> player_type_pool{PlayerType::P1, PlayerType::P2, PlayerType::P3,
                                                 PlayerType::P4};
  OrderedMap<PlayerType, CharacterType> occupied_player_type_map;
  PlayerInfoMap player_info_map;
  MonsterInfoMap monster_info_map;
  int64_t total_duration = 0;
  bool game_playing = false;
  bool is_room_host = false;
  std::string client_id;
  int64_t latest_ad_click_time = 0;
  // Where this device keeps its files; "" keeps nothing (the client id is then made afresh).
  std::string data_dir;
  // The transport asked for on the command line ("websocket", "enet", "udp"; "" for the network
  // settings file's choice).
  std::string transport_choice;
  // Network conditions on what this device sends (--net-sim "delay=30,jitter=10,loss=2,reorder=25").
  std::string net_sim_spec;
  NetSim net_sim;
  // "network_type" and the "net" block of the network settings file (kNetSettingFile in the data
  // dir), read at start-up; a missing file is written with the defaults, a damaged one is left
  // alone and the defaults are used.
  static constexpr const char* kNetSettingFile = "net_setting.json";
  void loadNetSettings();
  static bool transportFromName(const std::string& name, NetworkType& out);

  // --- Presence and identity -------------------------------------------------------------
  // The token of the seat this device holds in a room it joined ("" when none): shown to the room
  // when it joins again, kept in the seat file so that a restarted game can take its seat back,
  // never logged and never sent to anyone but that room.
  std::string seat_token;
  std::string seat_room;       // "ip:port" of the room the token is for
  int64_t level_session = 0;   // the session of the level this device plays, 0 for none
  bool resume_level = false;   // this device came back to a level under way, not yet brought back
  // Why the last network game ended for this device, a translation key for the lobby to show
  // ("net_host_left", ...); the lobby shows it once.
  std::string lobby_notice;
  // Keeps the seat token (and the room and session it is for) in the seat file; forgets it all
  // with an empty token.
  void keepSeat(const std::string& token, const std::string& room, int64_t session);
  // The seats of the last local game of each mode (by GameMode), kept past resetGame so the
  // lobby seats the same line-up for the next game of that mode.
  std::map<int, PlayerPickMap> local_line_ups;

  // --- Network hub: fields ---------------------------------------------------------------
  // Channels are whole numbers on every transport; a UDP sender's address and port get one when
  // its first message arrives.
  using ChannelId = int;
  std::unique_ptr<WebSocketClient> net_client;
  std::unique_ptr<WebSocketServer> net_server;
  // The web build the room server's port serves to browsers; looked for when a room first opens.
  std::shared_ptr<WebFileServer> web_files;
  std::unique_ptr<EnetClient> enet_client;
  std::unique_ptr<EnetServer> enet_server;
  std::unique_ptr<UdpPeer> udp_net_client;
  std::unique_ptr<UdpPeer> udp_net_server;
  std::string client_ip;
  int client_port = 0;
  std::string remote_ip;
  int remote_port = 0;
  ChannelId local_channel_id = 0;
  bool is_client_connected = false;
  OrderedMap<ChannelId, int64_t> net_connection_map;  // channel -> running connection count
  Timer* net_reconnect_timer = nullptr;
  std::unique_ptr<UdpPeer> detect_peer;
  bool is_peer_running = false;
  OrderedMap<ChannelId, std::string> client_session_map;  // channel -> client id joined on it

  // --- Network hub: notifications (all on the main loop) ---------------------------------
  // Client side: answers, notices and broadcasts from the room server.
  Signal<> onNotifyClientNetConnected;
  Signal<> onNotifyClientNetDisconnected;
  Signal<const NetMessage&> onResponseClientHandshake;
  Signal<const NetMessage&> onResponseClientJoinRoom;
  Signal<const NetMessage&> onResponseClientLeaveRoom;
  Signal<const NetMessage&> onNotifyClientSyncRoomState;
  Signal<const NetMessage&> onNotifyClientLevelStart;
  Signal<const NetMessage&> onNotifyClientSyncLevelInfo;
  Signal<const NetMessage&> onNotifyClientSyncLevelState;
  Signal<const NetMessage&> onNotifyClientDialogueNext;
  Signal<const NetMessage&> onNotifyClientPause;
  Signal<const NetMessage&> onNotifyClientPauseReplay;
  Signal<const NetMessage&> onNotifyClientPauseContinue;
  Signal<const NetMessage&> onNotifyClientShowClue;
  Signal<const NetMessage&> onNotifyClientHideClue;
  Signal<const NetMessage&> onNotifyClientComplete;
  Signal<const NetMessage&> onNotifyClientCompleteReplay;
  Signal<const NetMessage&> onNotifyClientCompleteNext;
  Signal<const NetMessage&> onNotifyClientCompleteReborn;
  Signal<const NetMessage&> onNotifyClientPlayerChangeFaceDirection;
  Signal<const NetMessage&> onNotifyClientPlayerThrow;
  Signal<const NetMessage&> onNotifyClientPlayerInjured;
  Signal<const NetMessage&> onNotifyClientPlayerDie;
  Signal<const NetMessage&> onNotifyClientPlayerReborn;
  Signal<const NetMessage&> onNotifyClientPlayerMeetProp;
  Signal<const NetMessage&> onNotifyClientPlayerGainScore;
  Signal<const NetMessage&> onNotifyClientPlayerGainLife;
  Signal<const NetMessage&> onNotifyClientPlayerLostLife;
  Signal<const NetMessage&> onNotifyClientPlayerBorrowLife;
  Signal<const NetMessage&> onNotifyClientMonsterInjured;
  Signal<const NetMessage&> onNotifyClientMonsterDie;
  Signal<const NetMessage&> onNotifyClientMonsterKilled;
  Signal<const NetMessage&> onNotifyClientMonsterBorn;
  Signal<const NetMessage&> onNotifyClientMonsterRecover;
  Signal<const NetMessage&> onNotifyClientGuardAttack;
  Signal<const NetMessage&> onNotifyClientBossWeakInjured;
  Signal<const NetMessage&> onNotifyClientBossChangePhase;
  Signal<const NetMessage&> onNotifyClientBossAction;
  Signal<const NetMessage&> onNotifyClientPropGenerate;
  Signal<const NetMessage&> onNotifyClientPlayerPresence;

  // Server side (the room server of the host): requests and events, with the sending channel.
  Signal<ChannelId> onNotifyServerNetConnected;
  Signal<ChannelId> onNotifyServerNetDisconnected;
  Signal<ChannelId, const NetMessage&> onRequestServerHandshake;
  Signal<ChannelId, const NetMessage&> onRequestServerJoinRoom;
  Signal<ChannelId, const NetMessage&> onRequestServerLeaveRoom;
  Signal<ChannelId, const NetMessage&> onNotifyServerUpdateRoomPlayer;
  Signal<ChannelId, const NetMessage&> onNotifyServerUpdateRoomInfo;
  Signal<ChannelId, const NetMessage&> onNotifyServerLevelStart;
  Signal<ChannelId, const NetMessage&> onNotifyServerSyncLevelInfo;
  Signal<ChannelId, const NetMessage&> onNotifyServerSyncLevelState;
  Signal<ChannelId, const NetMessage&> onNotifyServerDialogueNext;
  Signal<ChannelId, const NetMessage&> onNotifyServerPause;
  Signal<ChannelId, const NetMessage&> onNotifyServerPauseReplay;
  Signal<ChannelId, const NetMessage&> onNotifyServerPauseContinue;
  Signal<ChannelId, const NetMessage&> onNotifyServerShowClue;
  Signal<ChannelId, const NetMessage&> onNotifyServerHideClue;
  Signal<ChannelId, const NetMessage&> onNotifyServerComplete;
  Signal<ChannelId, const NetMessage&> onNotifyServerCompleteReplay;
  Signal<ChannelId, const NetMessage&> onNotifyServerCompleteNext;
  Signal<ChannelId, const NetMessage&> onNotifyServerCompleteReborn;
  Signal<ChannelId, const NetMessage&> onNotifyServerPlayerChangeFaceDirection;
  Signal<ChannelId, const NetMessage&> onNotifyServerPlayerThrow;
  Signal<ChannelId, const NetMessage&> onNotifyServerPlayerInjured;
  Signal<ChannelId, const NetMessage&> onNotifyServerPlayerDie;
  Signal<ChannelId, const NetMessage&> onNotifyServerPlayerReborn;
  Signal<ChannelId, const NetMessage&> onNotifyServerPlayerMeetProp;
  Signal<ChannelId, const NetMessage&> onNotifyServerPlayerGainScore;
  Signal<ChannelId, const NetMessage&> onNotifyServerPlayerGainLife;
  Signal<ChannelId, const NetMessage&> onNotifyServerPlayerLostLife;
  Signal<ChannelId, const NetMessage&> onNotifyServerPlayerBorrowLife;
  Signal<ChannelId, const NetMessage&> onNotifyServerMonsterInjured;
  Signal<ChannelId, const NetMessage&> onNotifyServerMonsterDie;
  Signal<ChannelId, const NetMessage&> onNotifyServerMonsterKilled;
  Signal<ChannelId, const NetMessage&> onNotifyServerMonsterBorn;
  Signal<ChannelId, const NetMessage&> onNotifyServerMonsterRecover;
  Signal<ChannelId, const NetMessage&> onNotifyServerGuardAttack;
  Signal<ChannelId, const NetMessage&> onNotifyServerBossWeakInjured;
  Signal<ChannelId, const NetMessage&> onNotifyServerBossChangePhase;
  Signal<ChannelId, const NetMessage&> onNotifyServerBossAction;
  Signal<ChannelId, const NetMessage&> onNotifyServerPropGenerate;
  Signal<ChannelId, const NetMessage&> onNotifyServerPlayerPresence;

  // Discovery: a "detect" request (on a host) or a room's reply (on a searching device), with the
  // address the datagram really came from.
  Signal<const NetMessage&, const UdpSender&> onReceivePeerDetect;

  BuildSettings build;
  // Where the hub listens and searches. The defaults are the game's own ports and the local
  // network's broadcast address; tests point them at loopback and at ports the system picks.
  struct NetSettings {
    std::string bind_ip;       // "" for every interface
    std::string broadcast_ip;  // "" for the local address's /24 broadcast
    int detect_server_port = kDetectServerPort;
    int detect_client_port = kDetectClientPort;
    int udp_client_port = kUdpClientPort;
    int server_port = 0;  // the first room-server port; 0 for the transport's own
    bool deflate = true;  // permessage-deflate on WebSocket connections
  };
  NetSettings net;
  // Whether the mouse pointer should show; the app applies it to the window.
  bool pointer_visible = true;

  // --- Operations ---------------------------------------------------------------------
  void resetGame();
  // Refused (false, nothing changes) while a scene transition still runs.
  bool transferScene(GameScene game_scene, bool show_hide = false);
  void playMusic(bool change_phase = false);
  bool isMusicPlaying() const;
  void stopMusic();
  // Applies the gamepad rule to the connected joypads: two or more turn the "gamepad" setting on
  // (in memory) and hide the pointer; otherwise off and the pointer shows.
  void detectGamepads();
  void detectGamepads(const std::vector<std::string>& joypads);
  // Adverts exist only for the two Chinese stores on Android.
  bool advertsEnabled() const;

  // --- Network hub: client side ------------------------------------------------------------
  bool connectServer(const std::string& ip, int port);
  void disconnectFromServer();
  bool startUdpClient(int port);
  void stopUdpClient();
  void setUdpClientTarget(const std::string& ip, int port);
  bool sendClientMessage(const NetMessage& net_msg);
  void dispatchClientMessage(const NetMessage& net_msg);

  // --- Network hub: server side ------------------------------------------------------------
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

  // --- Network hub: discovery ----------------------------------------------------------------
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
  // Sends an already written message to one connected channel (publishing writes it once).
  bool sendServerText(ChannelId channel_id, const NetMessage& net_msg, const std::string& text);
  // The port the room server listens on while open, else 0.
  int serverPort() const;

  // Connections that have not joined a seat: at most this many, this many per address, and each
  // closed when it has not joined within the timeout.
  static constexpr int kMaxPendingChannels = 8;
  static constexpr int kMaxPendingChannelsPerAddress = 4;
  static constexpr double kJoinTimeoutSeconds = 5.0;
  static constexpr size_t kMaxUdpChannels = 64;
  // Whether a channel is still there: connected and heard from lately.
  bool isChannelLive(ChannelId channel_id) const;
  // Files of the device's identity in the data dir.
  static constexpr const char* kClientIdFile = "net_client_id.json";
  static constexpr const char* kSeatFile = "net_seat.json";
  // The client id kept in the data dir, or a new one (written there) when there is none or the
  // file is damaged.
  std::string loadOrMakeClientId(const std::string& made);

  // "zephyrkin_" + the local address + "_" + the compact date-time; an empty address leaves two
  // underscores.
  static std::string makeClientId(const std::string& local_ip, const std::string& date_time);
  // "websocket", "enet" or "udp": what the room panel and the command line call a transport.
  static std::string transportName(NetworkType type);
  // The addresses this device's room is reached at ("ip:port"), in the order friends should try.
  std::vector<std::string> host_addresses;

  // The music file (under asset/) for a scene, "" when the scene has none.
  static std::string musicTrackFor(GameScene scene, bool change_phase);

 protected:
  void _ready() override;
  void _process(double delta) override;

 private:
  void startUp();
  void startUpNetwork();
  void buildDispatchTables();
  Signal<const NetMessage&>* clientSignalFor(std::string_view method);
  Signal<ChannelId, const NetMessage&>* serverSignalFor(std::string_view method);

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
  void loadSeat();
  bool admitChannel(ChannelId channel_id, const std::string& address);
  void registerChannel(ChannelId channel_id);
  void closeChannel(ChannelId channel_id);
  void expirePendingChannels();
  void forgetChannels();
  double clockSeconds() const;
  static std::string clipped(const std::string& text, size_t most = 512);
  // The first address of this device a room would show ("" when it has none but loopback).
 public:
  static std::string firstPrivateIPv4();

 private:

  struct ChannelMeta {
    std::string ip;
    int port = 0;  // UDP: the sender's port
    double since = 0.0;
    double last_heard = 0.0;  // the last message
    double rate_window = 0.0;  // the second the rate counts in
    int rate_count = 0;
  };
  static constexpr int kUdpServerLink = -1;  // the UDP client's link to its room server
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

  std::unordered_map<std::string_view, Signal<const NetMessage&>*> client_signals_;
  std::unordered_map<std::string_view, Signal<ChannelId, const NetMessage&>*> server_signals_;
};

}  // namespace zk
