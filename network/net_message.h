#pragma once

// The network messages of a game between devices: the envelope, every method name, every payload
// record with its keys, kinds and ranges, and the one reader that turns received bytes into a
// checked message. Everything that arrives is untrusted: the size is capped before parsing, and a
// message with a missing, mistyped or out-of-range key is refused as a whole, with a log line
// naming the key.

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "network/net_record.h"
#include "network/room_data.h"

namespace zk {

// Largest message accepted from a transport, checked before anything is parsed. The merged level
// state of a long game (every throwable ever thrown keeps its last snapshot) stays well below it.
inline constexpr size_t kMaxNetMessageBytes = net_limits::kMaxMessageBytes;

// --- Method names ---------------------------------------------------------------------------

inline constexpr std::string_view kNetMethodPrefix = "zephyrkin.game.";

inline constexpr std::string_view API_DETECT = "zephyrkin.game.detect";
inline constexpr std::string_view API_HANDSHAKE = "zephyrkin.game.handshake";
inline constexpr std::string_view API_JOIN_ROOM = "zephyrkin.game.join_room";
inline constexpr std::string_view API_LEAVE_ROOM = "zephyrkin.game.leave_room";
inline constexpr std::string_view API_UPDATE_ROOM_PLAYER = "zephyrkin.game.update_room_player";
inline constexpr std::string_view API_UPDATE_ROOM_INFO = "zephyrkin.game.update_room_info";
inline constexpr std::string_view API_SYNC_ROOM_STATE = "zephyrkin.game.sync_room_state";
inline constexpr std::string_view API_LEVEL_START = "zephyrkin.game.level_start";
inline constexpr std::string_view API_SYNC_LEVEL_INFO = "zephyrkin.game.sync_level_info";
inline constexpr std::string_view API_SYNC_LEVEL_STATE = "zephyrkin.game.sync_level_state";
inline constexpr std::string_view API_DIALOGUE_NEXT = "zephyrkin.game.dialogue_next";
inline constexpr std::string_view API_PAUSE = "zephyrkin.game.pause";
inline constexpr std::string_view API_PAUSE_REPLAY = "zephyrkin.game.pause_replay";
inline constexpr std::string_view API_PAUSE_CONTINUE = "zephyrkin.game.pause_continue";
inline constexpr std::string_view API_SHOW_CLUE = "zephyrkin.game.show_clue";
inline constexpr std::string_view API_HIDE_CLUE = "zephyrkin.game.hide_clue";
inline constexpr std::string_view API_COMPLETE = "zephyrkin.game.complete";
inline constexpr std::string_view API_COMPLETE_REPLAY = "zephyrkin.game.complete_replay";
inline constexpr std::string_view API_COMPLETE_NEXT = "zephyrkin.game.complete_next";
inline constexpr std::string_view API_COMPLETE_REBORN = "zephyrkin.game.complete_reborn";
inline constexpr std::string_view API_PLAYER_CHANGE_FACE_DIRECTION = "zephyrkin.game.change_face_direction";
inline constexpr std::string_view API_PLAYER_THROW = "zephyrkin.game.player_throw";
inline constexpr std::string_view API_PLAYER_INJURED = "zephyrkin.game.player_injured";
inline constexpr std::string_view API_PLAYER_DIE = "zephyrkin.game.player_die";
inline constexpr std::string_view API_PLAYER_REBORN = "zephyrkin.game.player_reborn";
inline constexpr std::string_view API_PLAYER_MEET_PROP = "zephyrkin.game.player_meet_prop";
inline constexpr std::string_view API_PLAYER_GAIN_SCORE = "zephyrkin.game.player_gain_score";
inline constexpr std::string_view API_PLAYER_GAIN_LIFE = "zephyrkin.game.player_gain_life";
inline constexpr std::string_view API_PLAYER_LOST_LIFE = "zephyrkin.game.player_lost_life";
inline constexpr std::string_view API_PLAYER_BORROW_LIFE = "zephyrkin.game.player_borrow_life";
inline constexpr std::string_view API_MONSTER_INJURED = "zephyrkin.game.monster_injured";
inline constexpr std::string_view API_MONSTER_RECOVER = "zephyrkin.game.monster_recover";
inline constexpr std::string_view API_MONSTER_KILLED = "zephyrkin.game.monster_killed";
inline constexpr std::string_view API_MONSTER_BORN = "zephyrkin.game.monster_born";
inline constexpr std::string_view API_MONSTER_DIE = "zephyrkin.game.monster_die";
inline constexpr std::string_view API_GUARD_ATTACK = "zephyrkin.game.guard_attack";
inline constexpr std::string_view API_BOSS_WEAK_INJURED = "zephyrkin.game.boss_weak_injured";
// The two boss methods have an underscore, not a point, after "game".
inline constexpr std::string_view API_BOSS_CHANGE_PHASE = "zephyrkin.game_boss_change_phase";
inline constexpr std::string_view API_BOSS_ACTION = "zephyrkin.game_boss_action";
inline constexpr std::string_view API_PROP_GENERATE = "zephyrkin.game.prop_generate";
// Presence: a heartbeat keeps a quiet connection known to be there (the hub answers it, nobody
// else sees it); a presence notice tells every device that a seated player was lost, is back, or
// (from a guest that returns to a level) asks to be brought back.
inline constexpr std::string_view API_HEARTBEAT = "zephyrkin.game.heartbeat";
inline constexpr std::string_view API_PLAYER_PRESENCE = "zephyrkin.game.player_presence";
// Reserved: no message carries these.
inline constexpr std::string_view API_LEVEL_END = "zephyrkin.game.level_end";
inline constexpr std::string_view API_ICE_TRAP_DROP = "zephyrkin.game.ice_trap_drop";
inline constexpr std::string_view API_SCENE_TRANSFER = "zephyrkin.game.scene_transfer";
inline constexpr std::string_view API_PLAYER_LOST_BALLOON = "zephyrkin.game.player_lost_balloon";

// Answer codes and the reasons of failed answers.
inline constexpr int kRetCodeSuccess = 0;
inline constexpr int kRetCodeFailure = -1;
inline constexpr std::string_view kRetDescInvalidVersion = "invalid version";
inline constexpr std::string_view kRetDescRoomFull = "room is already full, join failed";
inline constexpr std::string_view kRetDescGameInProgress = "game in progress";
inline constexpr std::string_view kRetDescSessionOver = "session over";
inline constexpr std::string_view kRetDescSeatHeld = "seat is held for its player";

// --- Payload records ------------------------------------------------------------------------
// Members are in key order; a default-constructed record is the template.

namespace nr = net_record;

// The "data" of a "detect" request.
struct DetectRequestData {
  std::string version{kVersion};
  std::string ip;
  int port = kDetectClientPort;
  static constexpr auto fields() {
    using T = DetectRequestData;
    return std::tuple{nr::field("version", &T::version), nr::field("ip", &T::ip, 0, net_limits::kMaxAddressBytes),
                      nr::field("port", &T::port, 0, 65535)};
  }
  ZK_NET_RECORD(DetectRequestData)
};

// The "data" of "join_room" and "leave_room" requests and of leave notices. A join that comes
// back to a held seat presents the seat's token and the level session it plays; a refused join's
// answer carries its data back without the token.
struct JoinRoomData {
  std::string client_id;
  bool is_room_host = false;
  std::optional<PlayerType> player_type;  // leave notices: the seat that was freed
  std::optional<std::string> seat_token;
  std::optional<int64_t> session;
  static constexpr auto fields() {
    using T = JoinRoomData;
    return std::tuple{nr::field("client_id", &T::client_id, 1, kMaxNetTextBytes),
                      nr::field("is_room_host", &T::is_room_host),
                      nr::field("player_type", &T::player_type, nr::kOptionalKey),
                      nr::field("seat_token", &T::seat_token, 0, net_limits::kMaxSeatTokenTextBytes, nr::kOptionalKey),
                      nr::field("session", &T::session, 0, INT64_MAX / 2, nr::kOptionalKey)};
  }
  ZK_NET_RECORD(JoinRoomData)
};

// A request's "version" is the sender's; a successful answer holds the version and the handshake
// word, a failed one two empty texts. A request without a version is answered as a failure.
struct HandShakeData {
  std::string version;
  std::string handshake;
  static constexpr auto fields() {
    using T = HandShakeData;
    return std::tuple{nr::field("version", &T::version, nr::kOptionalKey),
                      nr::field("handshake", &T::handshake, nr::kOptionalKey)};
  }
  ZK_NET_RECORD(HandShakeData)
};

// "seat_token" only in the answer to the joiner itself; "session" while a level is played.
struct RoomStateData {
  GameMode game_mode = GameMode::STORY;
  RoomInfoData room_info;
  PlayerPickMap players;
  std::optional<std::string> seat_token;
  std::optional<int64_t> session;
  static constexpr auto fields() {
    using T = RoomStateData;
    return std::tuple{nr::field("game_mode", &T::game_mode), nr::field("room_info", &T::room_info),
                      nr::field("players", &T::players, 0, kMaxMultiplayerNum),
                      nr::field("seat_token", &T::seat_token, 0, net_limits::kMaxSeatTokenTextBytes, nr::kOptionalKey),
                      nr::field("session", &T::session, 0, INT64_MAX / 2, nr::kOptionalKey)};
  }
  ZK_NET_RECORD(RoomStateData)
};

// "session" numbers the level played (the room gives it); "resume" is sent to a device alone
// that comes back to a level already under way.
struct LevelStartData {
  bool is_new_game = true;
  GameScene game_scene = GameScene::LEVEL0;
  GameMode game_mode = GameMode::STORY;
  std::optional<int64_t> session;
  std::optional<bool> resume;
  static constexpr auto fields() {
    using T = LevelStartData;
    return std::tuple{nr::field("is_new_game", &T::is_new_game), nr::field("game_scene", &T::game_scene),
                      nr::field("game_mode", &T::game_mode),
                      nr::field("session", &T::session, 0, INT64_MAX / 2, nr::kOptionalKey),
                      nr::field("resume", &T::resume, nr::kOptionalKey)};
  }
  ZK_NET_RECORD(LevelStartData)
};

struct LevelInfoData {
  GameMode game_mode = GameMode::STORY;
  GameScene game_level = GameScene::LEVEL0;
  PlayerInfoMap players;
  MonsterInfoMap monsters;
  nr::EmptyObject boss;  // always empty
  int64_t total_duration = 0;
  static constexpr auto fields() {
    using T = LevelInfoData;
    return std::tuple{nr::field("game_mode", &T::game_mode),   nr::field("game_level", &T::game_level),
                      nr::field("players", &T::players),       nr::field("monsters", &T::monsters),
                      nr::field("boss", &T::boss),             nr::field("total_duration", &T::total_duration)};
  }
  ZK_NET_RECORD(LevelInfoData)
};

inline constexpr int64_t kMaxNetScoreDelta = net_limits::kMaxScoreDelta;
inline constexpr int64_t kMaxNetLifeDelta = net_limits::kMaxLifeDelta;

// Facing and moving directions: each component between -1 and 1.
inline constexpr int64_t kNetDirectionLimit = 1;

struct PlayerStateData {
  std::string client_id;
  PlayerType player_type = PlayerType::P1;
  CharacterType character_type = CharacterType::BEAR;
  Vec2 face_direction{1.0, 0.0};
  Vec2 velocity;
  Vec2 location;
  PlayerAction action = PlayerAction::IDLE;
  int balloons = kPlayerBornBalloons;
  int lives = kPlayerInitLives;
  static constexpr auto fields() {
    using T = PlayerStateData;
    return std::tuple{nr::field("client_id", &T::client_id, 1, kMaxNetTextBytes),
                      nr::field("player_type", &T::player_type),
                      nr::field("character_type", &T::character_type),
                      nr::field("face_direction", &T::face_direction, -kNetDirectionLimit, kNetDirectionLimit),
                      nr::field("velocity", &T::velocity, nr::kTenths),
                      nr::field("location", &T::location, nr::kTenths),
                      nr::field("action", &T::action),
                      nr::field("balloons", &T::balloons, 0, INT32_MAX),
                      nr::field("lives", &T::lives, 0, kMaxPlayerLives)};
  }
  ZK_NET_RECORD(PlayerStateData)
};

struct MonsterStateData {
  MonsterType monster_type = MonsterType::CRAB;
  Vec2 face_direction{1.0, 0.0};
  Vec2 velocity;
  Vec2 location;
  bool is_moving = false;
  bool is_flying = false;
  MonsterAction action = MonsterAction::PATROL;
  int balloons = 0;
  int lives = 0;
  static constexpr auto fields() {
    using T = MonsterStateData;
    return std::tuple{nr::field("monster_type", &T::monster_type),
                      nr::field("face_direction", &T::face_direction, -kNetDirectionLimit, kNetDirectionLimit),
                      nr::field("velocity", &T::velocity, nr::kTenths),
                      nr::field("location", &T::location, nr::kTenths),
                      nr::field("is_moving", &T::is_moving),
                      nr::field("is_flying", &T::is_flying),
                      nr::field("action", &T::action),
                      nr::field("balloons", &T::balloons, 0, INT32_MAX),
                      nr::field("lives", &T::lives, 0, kMaxPlayerLives)};
  }
  ZK_NET_RECORD(MonsterStateData)
};

// The all-zero template is what a device that does not run the guard sends.
struct GuardStateData {
  GuardType guard_type = GuardType::SHARK;
  Vec2 face_direction;
  Vec2 velocity;
  Vec2 location;
  GuardAction action = GuardAction::PATROL;
  static constexpr auto fields() {
    using T = GuardStateData;
    return std::tuple{nr::field("guard_type", &T::guard_type),
                      nr::field("face_direction", &T::face_direction, -kNetDirectionLimit, kNetDirectionLimit),
                      nr::field("velocity", &T::velocity, nr::kTenths), nr::field("location", &T::location, nr::kTenths),
                      nr::field("action", &T::action)};
  }
  ZK_NET_RECORD(GuardStateData)
};

struct ThrowableStateData {
  std::string client_id;
  std::string throwable_id;
  ThrowableType throwable_type = ThrowableType::BANANA;
  Vec2 velocity;  // the displacement of the last physics frame
  Vec2 location;
  Vec2 direction{1.0, 0.0};
  static constexpr auto fields() {
    using T = ThrowableStateData;
    return std::tuple{nr::field("client_id", &T::client_id),
                      nr::field("throwable_id", &T::throwable_id, 1, kMaxNetTextBytes),
                      nr::field("throwable_type", &T::throwable_type),
                      nr::field("velocity", &T::velocity, nr::kTenths),
                      nr::field("location", &T::location, nr::kTenths),
                      nr::field("direction", &T::direction, -kNetDirectionLimit, kNetDirectionLimit)};
  }
  ZK_NET_RECORD(ThrowableStateData)
};

struct PropStateData {
  std::string prop_id;
  PropType prop_type = PropType::THROW;
  Vec2 velocity;  // the displacement of the last physics frame
  Vec2 location;
  Vec2 direction;  // a unit diagonal
  static constexpr auto fields() {
    using T = PropStateData;
    return std::tuple{nr::field("prop_id", &T::prop_id, 1, kMaxNetTextBytes),
                      nr::field("prop_type", &T::prop_type),
                      nr::field("velocity", &T::velocity, nr::kTenths),
                      nr::field("location", &T::location, nr::kTenths),
                      nr::field("direction", &T::direction, -kNetDirectionLimit, kNetDirectionLimit)};
  }
  ZK_NET_RECORD(PropStateData)
};

using PlayerStateMap = OrderedMap<std::string, PlayerStateData>;
using MonsterStateMap = OrderedMap<std::string, MonsterStateData>;
using ThrowableStateMap = OrderedMap<std::string, ThrowableStateData>;
using PropStateMap = OrderedMap<std::string, PropStateData>;

// A device's share of the level each physics frame, or the room server's merged snapshot.
struct LevelStateData {
  PlayerStateMap players;
  MonsterStateMap monsters;
  // Written as {} while empty: the merged snapshot before any guard snapshot arrived.
  std::optional<GuardStateData> guard = GuardStateData{};
  ThrowableStateMap throwables;
  PropStateMap props;
  // The room's number for the state it sends ("seq"), and in a device's share the number of the
  // last whole state it has ("ack"; 0 asks for a whole state). A state without them reads as before.
  std::optional<int64_t> seq;
  std::optional<int64_t> ack;
  static constexpr auto fields() {
    using T = LevelStateData;
    return std::tuple{nr::field("players", &T::players), nr::field("monsters", &T::monsters),
                      nr::field("guard", &T::guard, nr::kEmptyObjectNone),
                      nr::field("throwables", &T::throwables), nr::field("props", &T::props),
                      nr::field("seq", &T::seq, 0, INT64_MAX / 2, nr::kOptionalKey),
                      nr::field("ack", &T::ack, 0, INT64_MAX / 2, nr::kOptionalKey)};
  }
  ZK_NET_RECORD(LevelStateData)
};

// A seated player's presence: "present" false when its device was lost, true when it is back
// (then "players" holds the host's records of every player, which the returning device takes).
// A guest back in a level sends it with "present" true and no records to ask for its return.
struct PlayerPresenceData {
  std::string client_id;
  PlayerType player_type = PlayerType::P1;
  bool present = true;
  PlayerInfoMap players;
  static constexpr auto fields() {
    using T = PlayerPresenceData;
    return std::tuple{nr::field("client_id", &T::client_id, 1, kMaxNetTextBytes),
                      nr::field("player_type", &T::player_type), nr::field("present", &T::present),
                      nr::field("players", &T::players, 0, kMaxMultiplayerNum, nr::kOptionalKey)};
  }
  ZK_NET_RECORD(PlayerPresenceData)
};

struct GameCompleteData {
  bool is_win = false;
  static constexpr auto fields() { return std::tuple{nr::field("is_win", &GameCompleteData::is_win)}; }
  ZK_NET_RECORD(GameCompleteData)
};

// Receivers advance by one line without reading "index".
struct DialogueNextData {
  int index = 0;
  static constexpr auto fields() {
    return std::tuple{nr::field("index", &DialogueNextData::index, nr::kOptionalKey)};
  }
  ZK_NET_RECORD(DialogueNextData)
};

struct PlayerFaceDirectionData {
  std::string client_id;
  Vec2 face_direction{1.0, 0.0};
  static constexpr auto fields() {
    using T = PlayerFaceDirectionData;
    return std::tuple{nr::field("client_id", &T::client_id, 1, kMaxNetTextBytes),
                      nr::field("face_direction", &T::face_direction, -kNetDirectionLimit, kNetDirectionLimit)};
  }
  ZK_NET_RECORD(PlayerFaceDirectionData)
};

// The thrower resolves SECRET before sending, so it never travels.
struct PlayerThrowData {
  std::string client_id;
  std::string throwable_id;
  ThrowableType throwable_type = ThrowableType::BANANA;
  Vec2 location;
  Vec2 direction{1.0, 0.0};
  static constexpr auto fields() {
    using T = PlayerThrowData;
    return std::tuple{nr::field("client_id", &T::client_id, 1, kMaxNetTextBytes),
                      nr::field("throwable_id", &T::throwable_id, 1, kMaxNetTextBytes),
                      nr::field("throwable_type", &T::throwable_type, 0, to_int(ThrowableType::SECRET) - 1),
                      nr::field("location", &T::location),
                      nr::field("direction", &T::direction, -kNetDirectionLimit, kNetDirectionLimit)};
  }
  ZK_NET_RECORD(PlayerThrowData)
};

struct PlayerInjuredData {
  std::string client_id;
  bool is_left = false;
  std::string player_id;   // the trampling player, or ""
  std::string monster_id;  // the attacking monster, or ""
  static constexpr auto fields() {
    using T = PlayerInjuredData;
    return std::tuple{nr::field("client_id", &T::client_id, 1, kMaxNetTextBytes),
                      nr::field("is_left", &T::is_left), nr::field("player_id", &T::player_id),
                      nr::field("monster_id", &T::monster_id)};
  }
  ZK_NET_RECORD(PlayerInjuredData)
};

// The payload of the events about one player that carry nothing else.
#define ZK_NET_CLIENT_ONLY_RECORD(T)                                                  \
  struct T {                                                                          \
    std::string client_id;                                                            \
    static constexpr auto fields() {                                                  \
      return std::tuple{nr::field("client_id", &T::client_id, 1, kMaxNetTextBytes)};  \
    }                                                                                 \
    ZK_NET_RECORD(T)                                                                  \
  };
ZK_NET_CLIENT_ONLY_RECORD(PlayerDieData)
ZK_NET_CLIENT_ONLY_RECORD(PlayerLostLifeData)
ZK_NET_CLIENT_ONLY_RECORD(PlayerBorrowLifeData)
ZK_NET_CLIENT_ONLY_RECORD(PlayerRebornData)
#undef ZK_NET_CLIENT_ONLY_RECORD

struct PlayerMeetPropData {
  std::string client_id;
  std::string prop_id;
  PropType prop_type = PropType::THROW;
  static constexpr auto fields() {
    using T = PlayerMeetPropData;
    return std::tuple{nr::field("client_id", &T::client_id, 1, kMaxNetTextBytes),
                      nr::field("prop_id", &T::prop_id, 1, kMaxNetTextBytes),
                      nr::field("prop_type", &T::prop_type)};
  }
  ZK_NET_RECORD(PlayerMeetPropData)
};

struct PlayerGainScoreData {
  std::string client_id;
  int delta_score = 0;
  static constexpr auto fields() {
    using T = PlayerGainScoreData;
    return std::tuple{nr::field("client_id", &T::client_id, 1, kMaxNetTextBytes),
                      nr::field("delta_score", &T::delta_score, 0, kMaxNetScoreDelta)};
  }
  ZK_NET_RECORD(PlayerGainScoreData)
};

struct PlayerGainLifeData {
  std::string client_id;
  int delta_life = 0;
  static constexpr auto fields() {
    using T = PlayerGainLifeData;
    return std::tuple{nr::field("client_id", &T::client_id, 1, kMaxNetTextBytes),
                      nr::field("delta_life", &T::delta_life, 0, kMaxNetLifeDelta)};
  }
  ZK_NET_RECORD(PlayerGainLifeData)
};

struct MonsterInjuredData {
  std::string monster_id;
  std::string player_id;     // the trampling player, or ""
  std::string throwable_id;  // the hitting throwable, or ""
  static constexpr auto fields() {
    using T = MonsterInjuredData;
    return std::tuple{nr::field("monster_id", &T::monster_id, 1, kMaxNetTextBytes),
                      nr::field("player_id", &T::player_id), nr::field("throwable_id", &T::throwable_id)};
  }
  ZK_NET_RECORD(MonsterInjuredData)
};

#define ZK_NET_MONSTER_ONLY_RECORD(T)                                                  \
  struct T {                                                                           \
    std::string monster_id;                                                            \
    static constexpr auto fields() {                                                   \
      return std::tuple{nr::field("monster_id", &T::monster_id, 1, kMaxNetTextBytes)}; \
    }                                                                                  \
    ZK_NET_RECORD(T)                                                                   \
  };
ZK_NET_MONSTER_ONLY_RECORD(MonsterRecoverdData)
ZK_NET_MONSTER_ONLY_RECORD(MonsterKilledData)
#undef ZK_NET_MONSTER_ONLY_RECORD

struct MonsterBornData {
  std::string monster_id;
  MonsterType monster_type = MonsterType::CRAB;
  Vec2 location;
  static constexpr auto fields() {
    using T = MonsterBornData;
    return std::tuple{nr::field("monster_id", &T::monster_id, 1, kMaxNetTextBytes),
                      nr::field("monster_type", &T::monster_type), nr::field("location", &T::location)};
  }
  ZK_NET_RECORD(MonsterBornData)
};

struct GuardAttackData {
  std::string player_id;   // the attacked player, or ""
  std::string monster_id;  // the attacked monster, or ""
  static constexpr auto fields() {
    using T = GuardAttackData;
    return std::tuple{nr::field("player_id", &T::player_id), nr::field("monster_id", &T::monster_id)};
  }
  ZK_NET_RECORD(GuardAttackData)
};

struct BossWeakInjuredData {
  BossWeakPoint weak_point = BossWeakPoint::BODY;
  std::string player_id;     // or ""
  std::string throwable_id;  // or ""
  static constexpr auto fields() {
    using T = BossWeakInjuredData;
    return std::tuple{nr::field("weak_point", &T::weak_point), nr::field("player_id", &T::player_id),
                      nr::field("throwable_id", &T::throwable_id)};
  }
  ZK_NET_RECORD(BossWeakInjuredData)
};

// Phase 3 is the boss's defeat.
struct BossChangePhaseData {
  int phase = 1;
  static constexpr auto fields() { return std::tuple{nr::field("phase", &BossChangePhaseData::phase, 1, 3)}; }
  ZK_NET_RECORD(BossChangePhaseData)
};

struct BossActionData {
  BossActioon action = BossActioon::IDLE;
  static constexpr auto fields() { return std::tuple{nr::field("action", &BossActionData::action)}; }
  ZK_NET_RECORD(BossActionData)
};

struct PropGenerateData {
  std::string prop_id;
  PropType prop_type = PropType::THROW;
  ThrowableType throwable_type = ThrowableType::BANANA;  // what a throw prop gives
  Vec2 location;
  static constexpr auto fields() {
    using T = PropGenerateData;
    return std::tuple{nr::field("prop_id", &T::prop_id, 1, kMaxNetTextBytes),
                      nr::field("prop_type", &T::prop_type), nr::field("throwable_type", &T::throwable_type),
                      nr::field("location", &T::location)};
  }
  ZK_NET_RECORD(PropGenerateData)
};

// --- The envelope ---------------------------------------------------------------------------

struct NetMessage {
  std::string method;
  ordered_json data = ordered_json::object();
  std::string ip;  // UDP only: the sender's own address
  int port = 0;    // UDP only: the port the sender listens on
  int ret_code = kRetCodeSuccess;
  std::string ret_desc;

  NetMessage() = default;
  explicit NetMessage(std::string_view method_name) : method(method_name) {}
  template <class P>
    requires net_record::Record<P>
  NetMessage(std::string_view method_name, const P& payload) : method(method_name) {
    if constexpr (std::is_same_v<P, LevelStateData>)
      level_state = std::make_shared<const LevelStateData>(payload);
    else
      data = payload.to_json();
  }
  NetMessage(std::string_view method_name, LevelStateData&& payload)
      : method(method_name), level_state(std::make_shared<const LevelStateData>(std::move(payload))) {}

  // A level state travels in the game as its record, never as a JSON value: read straight from
  // the text, or built here. While it is set it is the payload and `data` stays empty.
  std::shared_ptr<const LevelStateData> level_state;

  // The payload as the record `P`; nothing when it does not fit.
  template <class P>
  std::optional<P> payload(ReadIssues* issues = nullptr) const {
    if constexpr (std::is_same_v<P, LevelStateData>)
      if (level_state) return *level_state;
    return P::from_json(data, issues);
  }
  // The level state this message carries, however it came; nothing when it does not fit.
  std::shared_ptr<const LevelStateData> levelState(ReadIssues* issues = nullptr) const;

  ordered_json to_json() const;
  // The JSON text; texts that are not valid UTF-8 are written with replacement characters.
  std::string to_text() const;
  bool operator==(const NetMessage& other) const;
};

// --- The reader -------------------------------------------------------------

// Which side of a device receives: the client side gets answers, notices and broadcasts; the
// server side gets requests and events; the discovery listener gets "detect" requests (on a host)
// and replies (on a searching device). What each side reads is network/net_catalogue.h's.
enum class NetSide { kClient, kServer, kDiscovery };

// The record of a message whose receivers read nothing of its "data".
struct NoPayload {
  static constexpr auto fields() { return std::tuple<>{}; }
};

enum class NetReadResult {
  kOk,
  kTooLarge,       // longer than kMaxNetMessageBytes: not parsed
  kNotJson,        // not UTF-8 JSON text
  kNotEnvelope,    // not an object with a text "method" and an object "data"
  kNotDispatched,  // a method that this side does not dispatch
  kBadField,       // a key of the envelope or the payload is missing, mistyped or out of range
};
std::string_view net_read_result_name(NetReadResult r);

struct NetRead {
  NetReadResult result = NetReadResult::kNotJson;
  NetMessage message;   // filled when the envelope was readable
  std::string problem;  // kBadField: the key and what is wrong with it

  bool ok() const { return result == NetReadResult::kOk; }
};

// Reads one received transport unit. Refusing a message for its size or one of its keys is logged
// here ("NetMessage read refused, ..."); a caller logs its own line for text that is not JSON.
NetRead read_net_message(std::string_view bytes, NetSide side);
// Checks a message's envelope and payload for `side`; false with the reason when it fails.
NetReadResult check_net_message(const NetMessage& msg, NetSide side, std::string* problem = nullptr);

// Writes a level state as a whole "sync_level_state" message into `out` (cleared first), the same
// text as NetMessage::to_text gives, without building a JSON value: reusing `out` frame after
// frame allocates nothing once it has grown.
void write_level_state_text(std::string& out, const LevelStateData& state);

// The UDP server side's channel of a sender: its address, ":" and its listening port.
std::string udp_channel_id(std::string_view ip, int port);
// Whether a UDP envelope's "ip" names the address the datagram really came from.
bool udp_sender_matches(const NetMessage& msg, std::string_view source_ip);

}  // namespace zk
