/*
 * Brings the game up in a fixed order, then gives scenes their transitions, music and gamepad
 * rule, and keeps small JSON files with this device's client id, seat and network settings.
 * Start-up loads the network settings, the id and the seat before it starts the hub, and the
 * game's own settings and progress after it. Services such as the music player are looked up in
 * the Context when needed and skipped when absent. The JSON files are read with a size limit,
 * parsed without exceptions and checked field by field; one that does not fit gives way to
 * defaults or to a new value.
 */
#include "global/game_workflow.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <sys/stat.h>

#include <random>

#include "engine/audio/music_player.h"
#include "engine/core/files.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input_map.h"
#include "global/advert_plugin.h"
#include "global/global_archive.h"
#include "global/global_progress.h"
#include "global/global_rank.h"
#include "global/global_setting.h"
#include "global/global_util.h"
#include "global/scene_transition.h"
#include "global/setting.h"
#include "network/net_limits.h"

namespace zk {

GameWorkflow::GameWorkflow() : Node("GameWorkflow") {
  // Music, timers and transports go on while the game is paused.
  set_pause_mode(PauseMode::kAlways);
  // Made here rather than in _ready(), because hub() dereferences the pointer without a test and
  // may be called as soon as the object exists.
  hub_ = add<NetHub>(*this);
}

GameWorkflow::~GameWorkflow() = default;

void GameWorkflow::_ready() {
  startUp();
  // Besides its turn in the process step, the network is read as a frame starts (what came while
  // the last one was drawn and waited is applied before this one's step) and as it ends (the
  // room answers within the frame it was asked in).
  hub_->pollAtFrameEdges();
}

void GameWorkflow::startUp() {
  Context* ctx = context();
  if (!ctx) return;
  if (auto* clock = &tree()->clock()) latest_ad_click_time = clock->unix_seconds();

  std::string ip;
  std::string now;
  if (auto* util = ctx->find<GlobalUtil>()) {
    ip = util->GetLocalNetworkIP();
    now = util->GetNowFormatDateTime();
  }
  // This id holds only until startUpIdentity() below, which replaces it with the kept id or with
  // one that has a random part.
  client_id = makeClientId(ip, now);
  log("local client_id is: {}", client_id);
  loadNetSettings();
  startUpIdentity();
  hub_->startUp();

  if (auto* s = ctx->find<GlobalSetting>()) s->loadSetting();
  if (auto* s = ctx->find<Setting>()) s->loadItems();
  if (auto* p = ctx->find<GlobalProgress>()) p->loadProgress();
  if (auto* a = ctx->find<GlobalArchive>()) a->loadArchive();
  if (auto* r = ctx->find<GlobalRank>()) r->loadRank();

  // Comes after loadSetting(), because the gamepad rule overwrites setting.gamepad with what is
  // connected now; run earlier, the loaded settings could put an old value back.
  detectGamepads();

  if (advertsEnabled()) {
    if (auto* ads = ctx->find<AdvertPlugin>()) {
      // A full-screen video or an interstitial is shown as soon as it reports "onADLoaded"; other
      // types are only logged. Both handlers are connected before init(), so a result raised
      // during it would still be heard. Reward videos get no handler here.
      ads->full_screen_video_result.connect(this, [ads](const std::string& type) {
        log("GameWorkflow full screen video result, type: {}", type);
        if (type == "onADLoaded") ads->showFullScreenVideo();
      });
      ads->interstitial_result.connect(this, [ads](const std::string& type) {
        log("GameWorkflow interstitial result, type: {}", type);
        if (type == "onADLoaded") ads->showInterstitial();
      });
      ads->init(build.advert_channel, build.advert_app_id);
    }
  }
  log("GameWorkflow ready");
}

// transportFromName() compares against these same strings, so changing one also changes what the
// settings file and the command line accept; a settings file with the former name would then count
// as damaged.
std::string GameWorkflow::transportName(NetworkType type) {
  switch (type) {
    case NetworkType::WEBSOCKET: return "websocket";
    case NetworkType::ENET: return "enet";
    case NetworkType::UDP: return "udp";
  }
  return "?";
}

void GameWorkflow::startUpIdentity() {
  // Two devices started in the same second must not share an id: the id takes the first private
  // address, whatever its range, and a random part.
  std::string now;
  if (auto* util = context() ? context()->find<GlobalUtil>() : nullptr) now = util->GetNowFormatDateTime();
  std::random_device rd;
  // The mask keeps the low 24 bits, which print as exactly six hex digits: 0x1200A3F9 becomes
  // 0x00A3F9 and adds "_00a3f9". The result is only an offer, since an id already kept in the data
  // dir wins over it.
  client_id = loadOrMakeClientId(
      fmt::format("{}_{:06x}", makeClientId(NetHub::firstPrivateIPv4(), now), rd() & 0xFFFFFFu));
  log("local client_id is: {}", client_id);
  loadSeat();
}

// --- Identity -----------------------------------------------------------------------------------

std::string GameWorkflow::loadOrMakeClientId(const std::string& made) {
  if (data_dir.empty()) return made;
  const std::string path = files::join(data_dir, kClientIdFile);
  if (files::exists(path)) {
    auto text = files::read_file(path, nullptr, 4096);
    // A failed read gives a null value and text that is not JSON gives a discarded one.
    // is_object() is false for both, so they reach the damaged-file path without an exception.
    auto j = text ? nlohmann::ordered_json::parse(*text, nullptr, false) : nlohmann::ordered_json();
    auto id = j.is_object() && j.contains("client_id") && j["client_id"].is_string() ? j["client_id"].get<std::string>()
                                                                                     : std::string();
    // rfind() from position 0 can match only at the start, which makes it a starts-with test. An
    // id that is just the prefix is refused by the first comparison, and one with a quote, a
    // backslash or white space by the last.
    bool fit = id.size() > ClientIdPrefix.size() && id.size() <= 128 && id.rfind(ClientIdPrefix, 0) == 0 &&
               id.find_first_of("\"\\ \t\r\n") == std::string::npos;
    if (fit) return id;
    log("GameWorkflow client id file is damaged, a new id replaces it: {}", path);
  }
  nlohmann::ordered_json j;
  j["client_id"] = made;
  std::string error;
  // A failed write is not fatal: the new id still serves this run, but the next start will find no
  // usable file and make another.
  if (!files::make_dirs(data_dir, &error) || !files::write_file_atomic(path, j.dump(2) + "\n", &error))
    log("GameWorkflow could not keep the client id: {}", error);
  return made;
}

// Restores token, room and session together or not at all, so the rest of the game never sees a
// token without the room it belongs to.
void GameWorkflow::loadSeat() {
  if (data_dir.empty()) return;
  const std::string path = files::join(data_dir, kSeatFile);
  if (!files::exists(path)) return;
  auto text = files::read_file(path, nullptr, 4096);
  auto j = text ? nlohmann::ordered_json::parse(*text, nullptr, false) : nlohmann::ordered_json();
  // The types are checked before the values are taken, because get() throws on a string or object
  // where it expects another type.
  bool fit = j.is_object() && j.contains("seat_token") && j["seat_token"].is_string() && j.contains("room") &&
             j["room"].is_string() && j.contains("session") && j["session"].is_number_integer();
  if (fit) {
    seat_token = j["seat_token"].get<std::string>();
    seat_room = j["room"].get<std::string>();
    level_session = j["session"].get<int64_t>();
    // The lengths are tested only after the fields have been filled, so a failure here depends on
    // the block below to clear all three again. That block also deletes the file, so the next
    // start does not meet it again.
    fit = seat_token.size() == 2 * net_limits::kSeatTokenBytes && seat_room.size() < 64;
  }
  if (!fit) {
    log("GameWorkflow seat file is damaged, it is set aside");
    seat_token.clear();
    seat_room.clear();
    level_session = 0;
    files::remove_file(path);
    return;
  }
  log("GameWorkflow holds a seat in room {}", seat_room);
}

void GameWorkflow::keepSeat(const std::string& token, const std::string& room, int64_t session) {
  // Compared before the fields are overwritten; afterwards it would be true for nearly every call
  // and the file would never follow a change.
  bool same = token == seat_token && room == seat_room && session == level_session;
  seat_token = token;
  seat_room = token.empty() ? std::string() : room;
  level_session = session;
  // The fields in memory are up to date by now in any case; an unchanged seat only saves the disk
  // write.
  if (same || data_dir.empty()) return;
  const std::string path = files::join(data_dir, kSeatFile);
  if (token.empty()) {
    if (files::exists(path)) files::remove_file(path);
    return;
  }
  nlohmann::ordered_json j;
  j["room"] = seat_room;
  j["session"] = session;
  j["seat_token"] = token;
  std::string error;
  if (!files::make_dirs(data_dir, &error) || !files::write_file_atomic(path, j.dump(2) + "\n", &error)) {
    log("GameWorkflow could not keep the seat: {}", error);
    return;
  }
  // The token is a secret of this user's.
  ::chmod(path.c_str(), 0600);
}

std::string GameWorkflow::makeClientId(const std::string& local_ip, const std::string& date_time) {
  return std::string(ClientIdPrefix) + local_ip + "_" + date_time;
}

// Leaves out untouched when no name matches. loadNetSettings() counts on this, as it passes
// variables that already hold the fallback. The comparison is exact, upper and lower case
// included.
bool GameWorkflow::transportFromName(const std::string& name, NetworkType& out) {
  for (NetworkType t : {NetworkType::WEBSOCKET, NetworkType::ENET, NetworkType::UDP})
    if (transportName(t) == name) {
      out = t;
      return true;
    }
  return false;
}

// Settles the transport by rank: the command line beats the file, and the file beats the build
// setting. The result ends up in build.network_type and net.
void GameWorkflow::loadNetSettings() {
  if (!data_dir.empty()) {
    const std::string path = files::join(data_dir, kNetSettingFile);
    if (!files::exists(path)) {
      nlohmann::ordered_json j;
      j["network_type"] = transportName(build.network_type);
      // ordered_json keeps its members in a vector, so adding another key to j after this line
      // could move the block and leave n dangling. Set further top-level keys above it.
      auto& n = j["net"];
      n["bind_ip"] = net.bind_ip;
      n["broadcast_ip"] = net.broadcast_ip;
      n["detect_server_port"] = net.detect_server_port;
      n["detect_client_port"] = net.detect_client_port;
      n["udp_client_port"] = net.udp_client_port;
      n["server_port"] = net.server_port;
      n["deflate"] = net.deflate;
      std::string error;
      if (!files::make_dirs(data_dir, &error) || !files::write_file_atomic(path, j.dump(2) + "\n", &error))
        log("GameWorkflow could not write the network settings: {}", error);
    } else {
      auto text = files::read_file(path, nullptr, 64 * 1024);
      auto j = text ? nlohmann::ordered_json::parse(*text, nullptr, false) : nlohmann::ordered_json();
      NetworkType type = build.network_type;
      // Values are gathered in copies and taken over only if the whole file fits. With a good
      // bind_ip and a server_port of 70000, the port clears fit and the address is dropped as
      // well.
      NetSettings read = net;
      bool fit = j.is_object() && j.contains("network_type") && j["network_type"].is_string() &&
                 transportFromName(j["network_type"].get<std::string>(), type);
      // Without a "net" object n stays null and the readers below do nothing, so a file that holds
      // just a valid network_type still sets the transport.
      const auto* n = fit && j.contains("net") && j["net"].is_object() ? &j["net"] : nullptr;
      auto text_of = [&](const char* key, std::string& out) {
        if (n && n->contains(key)) {
          const auto& v = (*n)[key];
          if (v.is_string() && v.get<std::string>().size() <= 64) out = v.get<std::string>();
          else fit = false;
        }
      };
      // An absent key keeps the default, and a fraction or a string counts as damage. The value is
      // range-checked as 64 bits before it is narrowed: 4294967297 would shrink to 1 as a 32-bit
      // int and pass for a port.
      auto port_of = [&](const char* key, int& out) {
        if (n && n->contains(key)) {
          const auto& v = (*n)[key];
          if (v.is_number_integer() && v.get<int64_t>() >= 0 && v.get<int64_t>() <= 65535) out = v.get<int>();
          else fit = false;
        }
      };
      text_of("bind_ip", read.bind_ip);
      text_of("broadcast_ip", read.broadcast_ip);
      port_of("detect_server_port", read.detect_server_port);
      port_of("detect_client_port", read.detect_client_port);
      port_of("udp_client_port", read.udp_client_port);
      port_of("server_port", read.server_port);
      if (n && n->contains("deflate")) {
        if ((*n)["deflate"].is_boolean()) read.deflate = (*n)["deflate"].get<bool>();
        else fit = false;
      }
      if (fit) {
        build.network_type = type;
        net = read;
      } else {
        log("GameWorkflow network settings are damaged, the defaults are used: {}", path);
      }
    }
  }
  NetworkType chosen = build.network_type;
  // Applied after the file and not written back to it, so the choice lasts for this run; an
  // unknown name changes nothing.
  if (!transport_choice.empty() && transportFromName(transport_choice, chosen)) build.network_type = chosen;
  log("GameWorkflow network transport: {}", transportName(build.network_type));
}

bool GameWorkflow::advertsEnabled() const {
  bool store = build.distribute_market == DistributeMarket::TAPTAP_CN ||
               build.distribute_market == DistributeMarket::HAOYOUKUAIBAO;
  return store && GlobalUtil::OSName() == "Android";
}

// Puts the fields of a game in progress back to those of a story game at the home scene. It does
// not itself touch the client id, the seat, room_info, monster_info_map or total_duration, so a
// caller that needs those fresh must clear them.
void GameWorkflow::resetGame() {
  log("GameWorkflow resetGame");
  is_network_game = false;
  is_new_game = true;
  game_mode = GameMode::STORY;
  cur_game_scene = GameScene::HOME;
  pre_game_scene = GameScene::HOME;
  game_level = GameScene::LEVEL0;
  occupied_player_type_map.clear();
  player_pick_map.clear();
  player_info_map.clear();
  game_playing = false;
  is_room_host = false;
  hub_->resetGame();
}

bool GameWorkflow::transferScene(GameScene game_scene, bool show_hide) {
  auto* t = context() ? context()->find<SceneTransition>() : nullptr;
  if (!t) {
    log("GameWorkflow transferScene, failed: no scene transition");
    return false;
  }
  // One change at a time: a second request (a double press) would record the wrong way back.
  if (t->is_running()) {
    log("GameWorkflow transferScene, refused while a transition runs: {}", enum_name(game_scene));
    return false;
  }
  // With show_hide the music plays on and both scene fields stay as they are, so the way back is
  // not lost. Otherwise cur_game_scene is set before the change begins, because playMusic() picks
  // its track from it.
  if (!show_hide) {
    stopMusic();
    pre_game_scene = cur_game_scene;
    cur_game_scene = game_scene;
  }
  return t->changeSceneSmoothly(game_scene, show_hide);
}

// change_phase matters for the boss level alone; the other scenes ignore it.
std::string GameWorkflow::musicTrackFor(GameScene scene, bool change_phase) {
  switch (scene) {
    case GameScene::HOME:
      return "music/home.mid";
    case GameScene::LOBBY:
      return "music/lobby.mid";
    case GameScene::LEVEL0:
      return "music/prologue.mid";
    case GameScene::LEVEL1_1:
    case GameScene::LEVEL1_2:
    case GameScene::LEVEL1_3:
      return "music/region1.mid";
    case GameScene::LEVEL2_1:
    case GameScene::LEVEL2_2:
    case GameScene::LEVEL2_3:
      return "music/region2.mid";
    case GameScene::LEVEL3_1:
    case GameScene::LEVEL3_2:
    case GameScene::LEVEL3_3:
      return "music/region3.mid";
    case GameScene::LEVEL_ENDLESS:
      return "music/endless.mid";
    case GameScene::LEVEL_BOSS:
      return change_phase ? "music/boss_phase2.mid" : "music/boss.mid";
    case GameScene::LEVEL_TAIL:
      return "music/ending.mid";
    default:
      return "";
  }
}

void GameWorkflow::playMusic(bool change_phase) {
  auto* music = context() ? context()->find<MusicPlayer>() : nullptr;
  if (!music) return;
  // Stops and sets the volume before the track is looked up, so a scene without music falls silent
  // instead of keeping the previous tune.
  music->stop();
  music->set_volume_db(MusicPlayer::kGameMusicDb);
  std::string track = musicTrackFor(cur_game_scene, change_phase);
  if (track.empty()) return;
  music->play(track, true);
}

bool GameWorkflow::isMusicPlaying() const {
  auto* music = context() ? context()->find<MusicPlayer>() : nullptr;
  return music && music->is_playing();
}

void GameWorkflow::stopMusic() {
  if (auto* music = context() ? context()->find<MusicPlayer>() : nullptr) music->stop();
}

void GameWorkflow::detectGamepads() {
  std::vector<std::string> pads;
  // Without an InputMap the list stays empty, which the rule treats like no gamepad at all: the
  // setting goes off and the pointer shows.
  if (auto* input = context() ? context()->find<InputMap>() : nullptr) {
    for (int id : input->get_connected_joypads()) pads.push_back(input->joypad_name(id));
  }
  detectGamepads(pads);
}

void GameWorkflow::detectGamepads(const std::vector<std::string>& joypads) {
  log("GameWorkflow detectGamepads, joypads: [{}]", fmt::join(joypads, ", "));
  // A single gamepad is not enough: one name gives false, so the setting is turned off and the
  // pointer stays visible, whatever the loaded settings said.
  bool many = joypads.size() >= 2;
  if (auto* s = context() ? context()->find<GlobalSetting>() : nullptr) s->setting.gamepad = many;
  pointer_visible = !many;
  if (auto* input = context() ? context()->find<InputMap>() : nullptr) input->set_mouse_visible(!many);
}

}  // namespace zk
