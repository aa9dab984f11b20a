#pragma once

// The game's shared vocabulary: gameplay constants, every enumeration (whose numbers travel in
// messages and files, so their order is binding), text constants, id prefixes and the templates of
// the game records. A default-constructed record is the template; a copy is a deep copy.

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ordered_map.h"

namespace zk {

using ordered_json = nlohmann::ordered_json;

// ---------------------------------------------------------------------------------------------
// Gameplay constants. Times in seconds, speeds in pixels per second.

inline constexpr Vec2 kViewSize{2560.0, 1440.0};
inline constexpr int kBottomDeathMargin = 250;
inline constexpr int kPlayerInitLives = 3;
inline constexpr int kPlayerBornBalloons = 2;
inline constexpr int kMaxThrowableNum = 3;
inline constexpr int kPlayerDeltaSpeed = 50;
inline constexpr int kMonsterScore = 30;
inline constexpr int kBossWeakScore = 40;
inline constexpr int kBossWeakDeltaHealth = 10;
inline constexpr int kBonusScore = 50;
inline constexpr int kBossSummonMonsterNum = 3;
inline constexpr int kEndlessInitMonsterNum = 6;
inline constexpr int kEndlessMonsterInterval = 60;
inline constexpr int kCrabSpeed = 150;
inline constexpr int kMarmotSpeed = 200;
inline constexpr int kPenguinSpeed = 250;
inline constexpr int kPlayerMagicLives = 30;
inline constexpr int kMagicButtonTouchNum = 7;
inline constexpr int kMagicButtonInterval = 1;
inline constexpr int kMaxMultiplayerNum = 4;
inline constexpr int kMaxCharacterTypeNum = 3;
inline constexpr double kPlayerBehaviourAdjustInerval = 1.5;
inline constexpr double kMonsterMoveAdjustInterval = 1.5;
inline constexpr int kBossActionInterval = 7;
inline constexpr int kBossActionIntervalFast = 5;
inline constexpr int kPropGenerateTimeInterval = 10;
inline constexpr int kBotBorrowTimeInterval = 5;
inline constexpr int kLevelInfoSyncInterval = 10;
inline constexpr double kRoomTipsTimInterval = 3.5;
inline constexpr int kReconnectTimeInterval = 1;
inline constexpr int kADClickMaxInterval = 3;

// Bounds of the stored numbers that play adds to, so that no amount of play (or a doctored file)
// can overflow them or the sums made of them (the rank adds up every player's score).
inline constexpr int kMaxPlayerLives = 999;
inline constexpr int64_t kMaxPlayerScore = 999'999'999;
inline constexpr int64_t kMaxTotalDuration = 999'999'999;  // seconds: over thirty years of play

// `value` + `delta`, kept within 0 .. `hi` (for `hi` well below the int64_t range).
constexpr int64_t bounded_add(int64_t value, int64_t delta, int64_t hi) {
  value = value < 0 ? 0 : (value > hi ? hi : value);
  delta = delta < -hi ? -hi : (delta > hi ? hi : delta);
  int64_t sum = value + delta;
  return sum < 0 ? 0 : (sum > hi ? hi : sum);
}

// Network.
inline constexpr std::string_view kVersion = "1.0";
inline constexpr int kServerPort = 7768;
inline constexpr int kServerStartTryCount = 3;
inline constexpr int kUdpClientPort = 7757;
inline constexpr int kUdpServerPort = 7758;
inline constexpr int kDetectClientPort = 6968;
inline constexpr int kDetectServerPort = 6969;
// Sent by the room server in a successful handshake answer (23 ASCII characters).
inline constexpr std::string_view kHandshakeWord = "ZephyrkinBalloonsAloft7";
static_assert(kHandshakeWord.size() == 23);

// Files, relative to the per-user data directory.
inline constexpr std::string_view kSettingFilePath = "game_setting.json";
inline constexpr std::string_view kArchiveDir = "archive";
inline constexpr std::string_view kArchiveFilePath = "archive/game_save.json";
inline constexpr Vec2 kArchiveSnapshotSize{477.0, 268.0};
inline constexpr std::string_view kProgressFilePath = "game_progress.json";
inline constexpr std::string_view kRankFilePath = "game_rank.json";

// ---------------------------------------------------------------------------------------------
// Text constants and identifier prefixes.

inline constexpr std::string_view PlayerTypeP1 = "1P";
inline constexpr std::string_view PlayerTypeP2 = "2P";
inline constexpr std::string_view PlayerTypeP3 = "3P";
inline constexpr std::string_view PlayerTypeP4 = "4P";
inline constexpr std::string_view RoleLeft = "left";
inline constexpr std::string_view RoleRight = "right";
inline constexpr std::string_view LanguageZH = "zh";
inline constexpr std::string_view LanguageEN = "en";
inline constexpr std::string_view LanguageSpan = "es";
inline constexpr std::string_view LanguageJP = "jp";

inline constexpr std::string_view ClientIdPrefix = "zephyrkin_";
inline constexpr std::string_view PropIdPrefix = "prop_";
inline constexpr std::string_view MonsterIdPrefix = "monster_";
inline constexpr std::string_view ThrowableIdPrefix = "throwable_";
inline constexpr std::string_view BossId = "boss_octopus";

// ---------------------------------------------------------------------------------------------
// Enumerations, numbered from 0 in this order.

enum class GameMode : int { STORY, ENDLESS, BATTLE };
enum class GameScene : int {
  LEVEL0,
  LEVEL1_1,
  LEVEL1_2,
  LEVEL1_3,
  LEVEL2_1,
  LEVEL2_2,
  LEVEL2_3,
  LEVEL3_1,
  LEVEL3_2,
  LEVEL3_3,
  LEVEL_BOSS,
  LEVEL_TAIL,
  LEVEL_ENDLESS,
  HOME,
  LOBBY,
  SETTING
};
enum class LobbyPanelStage : int { ROOM_ENTRY, GAME_ENTRY, ARCHIVE_SELECT, LEVEL_SELECT, ROOM_SCAN, ROOM_DIRECT, ROOM };
enum class PlayerType : int { P1, P2, P3, P4 };
enum class CharacterType : int { BEAR, FOX, PIG };
enum class MonsterType : int { CRAB, MARMOT, PENGUIN };
enum class GuardType : int { SHARK, COW, SEAL };
enum class ThrowableType : int { BANANA, PERSIMMON, SNOWBALL, SECRET };
enum class PropType : int { THROW, BOOST, LIFE, BONUS, SPIKE };
enum class ControlMode : int { LOCAL, REMOTE };
enum class PlayerAction : int { IDLE, WALK, FLY, GLIDE, DIE };
enum class PlayerEmotion : int { HAPPY, ANGRY, SAD, PUZZLED };
enum class MonsterAction : int { PATROL, CHASE, INJURED, DIE };
enum class GuardAction : int { PATROL, ATTACK };
enum class BossActioon : int { IDLE, TWIST, SUMMON, SPRAY, ROAR, DIE };
enum class BossWeakPoint : int { BODY, LEFT_HAND, RIGHT_HAND };
enum class DeviceType : int { PC, CONSOLE, MOBILE };
enum class NetworkType : int { WEBSOCKET, UDP, ENET };
enum class DistributeMarket : int { STEAM, ITCHIO, TAPTAP_CN, HAOYOUKUAIBAO, TAPTAP_GLOBAL, QOOAPP };
enum class LanguageOption : int { ZH, EN, SPAN, JP };

// Member names of each enumeration, in order (for logs and text forms).
template <class E>
struct EnumNames;
#define ZK_ENUM_NAMES(E, ...)                                                  \
  template <>                                                                  \
  struct EnumNames<E> {                                                        \
    static constexpr std::array names = std::to_array<std::string_view>({__VA_ARGS__}); \
  };
ZK_ENUM_NAMES(GameMode, "STORY", "ENDLESS", "BATTLE")
ZK_ENUM_NAMES(GameScene, "LEVEL0", "LEVEL1_1", "LEVEL1_2", "LEVEL1_3", "LEVEL2_1", "LEVEL2_2",
              "LEVEL2_3", "LEVEL3_1", "LEVEL3_2", "LEVEL3_3", "LEVEL_BOSS", "LEVEL_TAIL",
              "LEVEL_ENDLESS", "HOME", "LOBBY", "SETTING")
ZK_ENUM_NAMES(LobbyPanelStage, "ROOM_ENTRY", "GAME_ENTRY", "ARCHIVE_SELECT", "LEVEL_SELECT",
              "ROOM_SCAN", "ROOM_DIRECT", "ROOM")
ZK_ENUM_NAMES(PlayerType, "P1", "P2", "P3", "P4")
ZK_ENUM_NAMES(CharacterType, "BEAR", "FOX", "PIG")
ZK_ENUM_NAMES(MonsterType, "CRAB", "MARMOT", "PENGUIN")
ZK_ENUM_NAMES(GuardType, "SHARK", "COW", "SEAL")
ZK_ENUM_NAMES(ThrowableType, "BANANA", "PERSIMMON", "SNOWBALL", "SECRET")
ZK_ENUM_NAMES(PropType, "THROW", "BOOST", "LIFE", "BONUS", "SPIKE")
ZK_ENUM_NAMES(ControlMode, "LOCAL", "REMOTE")
ZK_ENUM_NAMES(PlayerAction, "IDLE", "WALK", "FLY", "GLIDE", "DIE")
ZK_ENUM_NAMES(PlayerEmotion, "HAPPY", "ANGRY", "SAD", "PUZZLED")
ZK_ENUM_NAMES(MonsterAction, "PATROL", "CHASE", "INJURED", "DIE")
ZK_ENUM_NAMES(GuardAction, "PATROL", "ATTACK")
ZK_ENUM_NAMES(BossActioon, "IDLE", "TWIST", "SUMMON", "SPRAY", "ROAR", "DIE")
ZK_ENUM_NAMES(BossWeakPoint, "BODY", "LEFT_HAND", "RIGHT_HAND")
ZK_ENUM_NAMES(DeviceType, "PC", "CONSOLE", "MOBILE")
ZK_ENUM_NAMES(NetworkType, "WEBSOCKET", "UDP", "ENET")
ZK_ENUM_NAMES(DistributeMarket, "STEAM", "ITCHIO", "TAPTAP_CN", "HAOYOUKUAIBAO", "TAPTAP_GLOBAL",
              "QOOAPP")
ZK_ENUM_NAMES(LanguageOption, "ZH", "EN", "SPAN", "JP")
#undef ZK_ENUM_NAMES

template <class E>
constexpr int enum_count() {
  return static_cast<int>(EnumNames<E>::names.size());
}
template <class E>
constexpr int to_int(E e) {
  return static_cast<int>(e);
}
// The member with number `n`, or nothing when `n` is out of range.
template <class E>
constexpr std::optional<E> enum_from_number(int64_t n) {
  if (n < 0 || n >= enum_count<E>()) return std::nullopt;
  return static_cast<E>(n);
}
// "STORY", "LEVEL1_1", ...; "?" for a value outside the enumeration.
template <class E>
constexpr std::string_view enum_name(E e) {
  auto n = static_cast<int64_t>(e);
  return n >= 0 && n < enum_count<E>() ? EnumNames<E>::names[static_cast<size_t>(n)] : "?";
}
template <class E>
constexpr std::optional<E> enum_from_name(std::string_view name) {
  for (int i = 0; i < enum_count<E>(); ++i)
    if (EnumNames<E>::names[static_cast<size_t>(i)] == name) return static_cast<E>(i);
  return std::nullopt;
}

// Scene names as the command line writes them: "level0", "level1_1", "level_boss",
// "level_endless", "home", "lobby", "setting".
std::string game_scene_name(GameScene scene);
std::optional<GameScene> game_scene_from_name(std::string_view name);
// The story scenes LEVEL0 ... LEVEL_TAIL.
constexpr bool is_story_scene(GameScene s) {
  return to_int(s) >= to_int(GameScene::LEVEL0) && to_int(s) <= to_int(GameScene::LEVEL_TAIL);
}
// Scenes in [first, last] by number, e.g. the guarded levels LEVEL1_1 ... LEVEL3_3.
constexpr bool scene_in_range(GameScene s, GameScene first, GameScene last) {
  return to_int(s) >= to_int(first) && to_int(s) <= to_int(last);
}

// ---------------------------------------------------------------------------------------------
// Numbers read back from JSON. A whole number may arrive written as 2 or 2.0; anything that is not
// a number, has a fraction, or lies outside [lo, hi] is refused.

std::optional<int64_t> json_whole_number(const ordered_json& j, int64_t lo = INT32_MIN,
                                         int64_t hi = INT32_MAX);
std::optional<int64_t> json_whole_number(const nlohmann::json& j, int64_t lo = INT32_MIN,
                                         int64_t hi = INT32_MAX);
template <class E, class J>
std::optional<E> enum_from_json(const J& j) {
  auto n = json_whole_number(j, 0, enum_count<E>() - 1);
  return n ? enum_from_number<E>(*n) : std::nullopt;
}

// What a reader found wrong in a record, one entry per key ("lives: not a whole number >= 0").
// Readers keep every valid key and take the template's value for the rest.
using ReadIssues = std::vector<std::string>;

// ---------------------------------------------------------------------------------------------
// Game records. Members are in key order; a default-constructed record is the template.

// One player of the current game (client id -> record in the workflow's player map).
struct PlayerInfo {
  std::string client_id = "sample_client_id";
  PlayerType player_type = PlayerType::P1;
  CharacterType character_type = CharacterType::BEAR;
  bool is_bot = false;
  int lives = 0;
  int balloons = 0;
  int throwables = 0;
  int64_t score = 0;

  ordered_json to_json() const;
  // Reads an object; `issues` (if given) collects what was refused.
  static PlayerInfo from_json(const ordered_json& j, ReadIssues* issues = nullptr);
  bool operator==(const PlayerInfo&) const = default;
};

struct MonsterInfo {
  std::string monster_id;
  MonsterType monster_type = MonsterType::CRAB;

  ordered_json to_json() const;
  static MonsterInfo from_json(const ordered_json& j, ReadIssues* issues = nullptr);
  bool operator==(const MonsterInfo&) const = default;
};

struct BossInfo {
  std::string boss_id;
  int lives = 0;
  int health = 0;

  ordered_json to_json() const;
  static BossInfo from_json(const ordered_json& j, ReadIssues* issues = nullptr);
  bool operator==(const BossInfo&) const = default;
};

using PlayerInfoMap = OrderedMap<std::string, PlayerInfo>;    // client id -> record, in order added
using MonsterInfoMap = OrderedMap<std::string, MonsterInfo>;  // monster id -> record, in order added

ordered_json player_info_map_to_json(const PlayerInfoMap& m);
PlayerInfoMap player_info_map_from_json(const ordered_json& j, ReadIssues* issues = nullptr);
ordered_json monster_info_map_to_json(const MonsterInfoMap& m);
MonsterInfoMap monster_info_map_from_json(const ordered_json& j, ReadIssues* issues = nullptr);

// The settings file's record (the settings screen is another thing, hence the name).
struct SettingRecord {
  int sync_fps = 60;
  bool full_screen = true;
  bool music = true;
  bool cutscene = true;
  bool gamepad = false;
  std::string language{LanguageEN};

  static constexpr int kMinSyncFps = 1;
  static constexpr int kMaxSyncFps = 1000;

  ordered_json to_json() const;
  static SettingRecord from_json(const ordered_json& j, ReadIssues* issues = nullptr);
  bool operator==(const SettingRecord&) const = default;
};

// One save archive.
struct Archive {
  std::string archive_id = "0";
  bool is_network_game = false;
  GameMode game_mode = GameMode::STORY;
  GameScene game_level = GameScene::LEVEL0;
  std::string game_snapshot;
  PlayerInfoMap players;
  MonsterInfoMap monsters;
  int64_t total_duration = 0;
  std::string update_time = "20221122_210101";

  ordered_json to_json() const;
  static Archive from_json(const ordered_json& j, ReadIssues* issues = nullptr);
  bool operator==(const Archive&) const = default;
};
// Archives in the order they were added; an archive's id is its position in decimal.
using ArchiveTotal = std::vector<Archive>;

struct Progress {
  GameScene game_max_level = GameScene::LEVEL0;
  bool game_plus = false;

  ordered_json to_json() const;
  static Progress from_json(const ordered_json& j, ReadIssues* issues = nullptr);
  bool operator==(const Progress&) const = default;
};

// One finished endless game.
struct RankRecord {
  int64_t total_duration = 0;
  int64_t total_score = 0;
  std::string record_time = "20221122_210101";

  ordered_json to_json() const;
  // A row is usable only whole: any missing or wrong key makes it invalid (nothing returned).
  static std::optional<RankRecord> from_json(const ordered_json& j, ReadIssues* issues = nullptr);
  bool operator==(const RankRecord&) const = default;
};
using RankTotal = std::vector<RankRecord>;

// The holder of the vocabulary in the context; everything above is a constant or a type.
class GlobalStruct {
 public:
  GlobalStruct() = default;
};

}  // namespace zk
