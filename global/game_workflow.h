#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/ordered_map.h"
#include "global/global_struct.h"
#include "global/net_hub.h"
#include "network/net_message.h"
#include "network/room_data.h"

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
// It owns the network hub (hub()), through which every message of a network game passes.
class GameWorkflow : public Node {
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
  std::string net_sim_conditions;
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

  // --- The network hub ------------------------------------------------------------------
  NetHub& hub() { return *hub_; }
  const NetHub& hub() const { return *hub_; }
  using ChannelId = NetHub::ChannelId;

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

 private:
  void startUp();
  // The client id and the seat kept in the data dir.
  void startUpIdentity();
  void loadSeat();

  NetHub* hub_ = nullptr;  // a child node
};

}  // namespace zk
