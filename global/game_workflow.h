#pragma once

#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/ordered_map.h"
#include "global/global_struct.h"
#include "network/room_data.h"

namespace zk {

class AdvertPlugin;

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
class GameWorkflow : public Node {
 public:
  GameWorkflow();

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

  // --- Network hub state (the hub's behaviour lives with the transports) ------------------
  bool is_peer_running = false;
  bool is_client_connected = false;
  OrderedMap<std::string, int64_t> client_session_map;  // client id -> channel id

  BuildSettings build;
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

  // "zephyrkin_" + the local address + "_" + the compact date-time; an empty address leaves two
  // underscores.
  static std::string makeClientId(const std::string& local_ip, const std::string& date_time);

  // The music file (under asset/) for a scene, "" when the scene has none.
  static std::string musicTrackFor(GameScene scene, bool change_phase);

 protected:
  void _ready() override;

 private:
  void startUp();
};

}  // namespace zk
