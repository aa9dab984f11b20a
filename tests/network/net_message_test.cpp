/*
 * Checks how network messages are written as text and read back, and which texts the reader
 * refuses and why. Payloads go through through_the_wire(), which writes, reads and unpacks them,
 * while hand-made texts come from msg() and are judged by result, reported problem and log lines.
 * The side passed to the reader matters throughout, since a method accepted on one side may be
 * refused on another. The later tests feed it random bytes, cut and altered messages and extreme
 * sizes, and compare its direct path for level states with the general one.
 */
#include "network/net_message.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace zk {
namespace {

// Collects log lines while alive.
struct LogCapture {
  std::vector<std::string> lines;
  Log::Sink previous;
  LogCapture() {
    // Each view is copied into a string, since the logged text need not outlive the call. The sink
    // refers to this object, which therefore must not move while it is installed.
    previous = Log::set_sink([this](std::string_view l) { lines.emplace_back(l); });
  }
  // Without this the log would go on calling a sink whose object is gone.
  ~LogCapture() { Log::set_sink(previous); }
  bool has(std::string_view part) const {
    for (const auto& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
};

// Takes a payload through text and back into its own type. The `side` must be one that accepts the
// method, otherwise the read fails before the payload is looked at.
template <class P>
P through_the_wire(std::string_view method, const P& payload, NetSide side) {
  NetRead r = read_net_message(NetMessage(method, payload).to_text(), side);
  EXPECT_EQ(r.result, NetReadResult::kOk) << r.problem;
  auto back = r.message.payload<P>();
  EXPECT_TRUE(back.has_value());
  // After a failed read this gives a default payload, so the caller's comparison reports a
  // difference and no empty optional is dereferenced.
  return back.value_or(P{});
}

TEST(NetMessage, EnvelopeKeepsItsKeyOrderAndAnEmptyDataObject) {
  // Compared as exact text, which pins the order of the keys and the values written when nothing
  // was set.
  EXPECT_EQ(NetMessage(API_PAUSE).to_text(),
            R"({"method":"zephyrkin.game.pause","data":{},"ip":"","port":0,"ret_code":0,"ret_desc":""})");
  NetRead r = read_net_message(NetMessage(API_PAUSE).to_text(), NetSide::kClient);
  EXPECT_TRUE(r.ok());
  // Data without content has to come back as an object and not as null, because the reader refuses
  // an envelope whose data is anything else.
  EXPECT_TRUE(r.message.data.is_object());
}

TEST(NetMessage, PayloadsSurviveTheRoundTrip) {
  LevelStateData state;
  PlayerStateData p;
  p.client_id = "zephyrkin_192.168.1.5_20260101120000";
  p.player_type = PlayerType::P3;
  p.character_type = CharacterType::PIG;
  p.face_direction = {-1, 0};
  p.velocity = {120.5, -300};
  // 2559.75 lies off the tenths on purpose: it comes back as 2559.8, while the other values here
  // survive unchanged.
  p.location = {2559.75, 10};
  p.action = PlayerAction::GLIDE;
  p.balloons = 1;
  p.lives = 30;
  state.players[p.client_id] = p;
  MonsterStateData m;
  m.monster_type = MonsterType::PENGUIN;
  m.is_flying = true;
  m.lives = 1;
  state.monsters["monster_3"] = m;
  state.guard.reset();  // the merged snapshot before any guard snapshot
  ThrowableStateData t;
  t.client_id = p.client_id;
  t.throwable_id = p.client_id + "-throwable_4";
  t.throwable_type = ThrowableType::SNOWBALL;
  state.throwables[t.throwable_id] = t;
  PropStateData pr;
  pr.prop_id = "prop_2";
  pr.prop_type = PropType::SPIKE;
  pr.direction = {0.7071, -0.7071};
  state.props[pr.prop_id] = pr;
  // Places and speeds travel to a tenth.
  LevelStateData back = through_the_wire(API_SYNC_LEVEL_STATE, state, NetSide::kClient);
  EXPECT_EQ(back.players.at(p.client_id).location, Vec2(2559.8, 10));
  // The expected state takes over the rounded place before the comparison, so the other fields are
  // still checked for exact equality.
  state.players.at(p.client_id).location = {2559.8, 10};
  EXPECT_EQ(back, state);
  EXPECT_EQ(state.to_json()["guard"], ordered_json::object());
  state.guard = GuardStateData{GuardType::SEAL, {1, 0}, {50, 0}, {800, 900}, GuardAction::ATTACK};
  // The same payload is read on the server side this time. Level states are accepted in both
  // directions.
  EXPECT_EQ(through_the_wire(API_SYNC_LEVEL_STATE, state, NetSide::kServer), state);

  RoomStateData room;
  room.game_mode = GameMode::ENDLESS;
  room.room_info = {"192.168.1.5", 7769, "Picnic", 2, false, GameMode::ENDLESS};
  room.players["a"] = {"a", PlayerType::P1, CharacterType::FOX, true, false};
  room.players["b"] = {"b", PlayerType::P2, CharacterType::BEAR, false, true};
  EXPECT_EQ(through_the_wire(API_SYNC_ROOM_STATE, room, NetSide::kClient), room);

  LevelInfoData info;
  info.game_level = GameScene::LEVEL_BOSS;
  info.players["a"].client_id = "a";
  // Larger than 32 bits can hold (4294967295 at most), so a score narrowed anywhere on the way
  // would fail the comparison.
  info.players["a"].score = 12345678901;
  info.monsters["monster_1"] = {"monster_1", MonsterType::MARMOT};
  info.total_duration = 600;
  EXPECT_EQ(through_the_wire(API_SYNC_LEVEL_INFO, info, NetSide::kServer), info);

  PlayerThrowData th{"a", "a-throwable_1", ThrowableType::PERSIMMON, {10, 20}, {-1, 0}};
  EXPECT_EQ(through_the_wire(API_PLAYER_THROW, th, NetSide::kServer), th);
  // The two empty optionals must come back empty and not as default values, or the equality below
  // would fail.
  JoinRoomData leave{"b", false, PlayerType::P2, std::nullopt, std::nullopt};
  EXPECT_EQ(through_the_wire(API_LEAVE_ROOM, leave, NetSide::kClient), leave);
}

TEST(NetMessage, RoomInfoWithoutCutsceneOrModeReadsWithDefaults) {
  // cutscene, game_mode and friendly_fire are left out. The first and last fall back to true,
  // while the mode stays empty, so a caller can tell that none was given.
  auto j = ordered_json::parse(R"({"ip":"10.0.0.2","port":7768,"room_title":"t","player_num":1})");
  auto r = RoomInfoData::from_json(j);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->cutscene);
  EXPECT_FALSE(r->game_mode);
  EXPECT_TRUE(r->friendly_fire);  // a host from before the choice plays with it on
  // The host's choice goes out under its own key and comes back.
  RoomInfoData off = *r;
  off.friendly_fire = false;
  ordered_json written = off.to_json();
  // The fallback is the opposite of the expected value, so a missing key fails here and does not
  // pass for the host's choice.
  EXPECT_EQ(written.value("friendly_fire", true), false);
  auto back = RoomInfoData::from_json(written);
  ASSERT_TRUE(back);
  EXPECT_FALSE(back->friendly_fire);
  ReadIssues issues;
  // The issue list is an optional argument. When it is passed, a refused read explains itself
  // there by the name of the key.
  EXPECT_FALSE(PlayerPickData::from_json(ordered_json::parse(R"({"client_id":"x"})"), &issues));
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_NE(issues[0].find("player_type"), std::string::npos);
}

struct Case {
  const char* name;
  NetSide side;
  std::string text;
  NetReadResult expected;
  const char* problem = "";  // part of the reported problem for kBadField
};

// Puts the data in unquoted and unchecked, so a case can pass broken JSON. `extra` lands behind
// the data inside the envelope and has to begin with a comma: data {} with ,"port":1 ends in
// "data":{},"port":1}. Doubled braces are how fmt writes a single one.
std::string msg(std::string_view method, std::string_view data, std::string_view extra = "") {
  return fmt::format(R"({{"method":"{}","data":{}{}}})", method, data, extra);
}

TEST(NetMessage, ReaderAcceptsAndRefusesByTheCatalogue) {
  using R = NetReadResult;
  const std::string pick = R"({"client_id":"a","player_type":1,"character_type":0,"is_room_host":false,"is_bot":false})";
  const std::string info = R"({"ip":"1.2.3.4","port":7768,"room_title":"t","player_num":1})";
  // Builds a map of n seats under the keys p0, p1 and so on, each with the same player. players(2)
  // gives {"p0":...,"p1":...}. Four seats are accepted and five refused, which marks the limit.
  auto players = [&](int n) {
    std::string s = "{";
    for (int i = 0; i < n; ++i) s += fmt::format(R"({}"p{}":{})", i ? "," : "", i, pick);
    return s + "}";
  };
  // Several cases come in pairs around a limit. An enum may be written as 2.0 but not as 1.5, and
  // 4 is past the last player type. A score gain of 50 passes, -30 and 2147483647 do not. A detect
  // message may carry a request or a room info, and a refused join may carry the request's data
  // instead of a room state. A message on the wrong side is not dispatched, which is a different
  // result from a bad field. Broken UTF-8 already fails as JSON, before any key is checked.
  const std::vector<Case> cases = {
      {"enum written as a real", NetSide::kServer, msg(API_UPDATE_ROOM_PLAYER, R"({"client_id":"a","player_type":2.0,"character_type":1,"is_room_host":false,"is_bot":false})"), R::kOk},
      {"enum with a fraction", NetSide::kServer, msg(API_UPDATE_ROOM_PLAYER, R"({"client_id":"a","player_type":1.5,"character_type":1,"is_room_host":false,"is_bot":false})"), R::kBadField, "data/player_type"},
      {"enum out of range", NetSide::kServer, msg(API_UPDATE_ROOM_PLAYER, R"({"client_id":"a","player_type":4,"character_type":1,"is_room_host":false,"is_bot":false})"), R::kBadField, "data/player_type"},
      {"missing key", NetSide::kServer, msg(API_PLAYER_GAIN_SCORE, R"({"client_id":"a"})"), R::kBadField, "data/delta_score: missing"},
      {"text where a number goes", NetSide::kServer, msg(API_PLAYER_GAIN_SCORE, R"({"client_id":"a","delta_score":"5"})"), R::kBadField, "data/delta_score"},
      {"score gain beyond what play gives", NetSide::kServer, msg(API_PLAYER_GAIN_SCORE, R"({"client_id":"a","delta_score":2147483647})"), R::kBadField, "data/delta_score"},
      {"negative score gain", NetSide::kServer, msg(API_PLAYER_GAIN_SCORE, R"({"client_id":"a","delta_score":-30})"), R::kBadField, "data/delta_score"},
      {"a bonus score gain", NetSide::kServer, msg(API_PLAYER_GAIN_SCORE, R"({"client_id":"a","delta_score":50})"), R::kOk},
      {"life gain beyond what play gives", NetSide::kServer, msg(API_PLAYER_GAIN_LIFE, R"({"client_id":"a","delta_life":100000})"), R::kBadField, "data/delta_life"},
      {"empty client id", NetSide::kServer, msg(API_PLAYER_DIE, R"({"client_id":""})"), R::kBadField, "data/client_id"},
      {"unknown keys are ignored", NetSide::kServer, msg(API_PLAYER_DIE, R"({"client_id":"a","mood":"sunny"})", R"(,"extra":[1,2])"), R::kOk},
      {"secret throwable never travels", NetSide::kServer, msg(API_PLAYER_THROW, R"({"client_id":"a","throwable_id":"a-throwable_1","throwable_type":3,"location":{"x":1,"y":2},"direction":{"x":1,"y":0}})"), R::kBadField, "data/throwable_type"},
      {"direction beyond unit", NetSide::kServer, msg(API_PLAYER_CHANGE_FACE_DIRECTION, R"({"client_id":"a","face_direction":{"x":5,"y":0}})"), R::kBadField, "data/face_direction: x"},
      {"vector without y", NetSide::kServer, msg(API_MONSTER_BORN, R"({"monster_id":"monster_1","monster_type":0,"location":{"x":5}})"), R::kBadField, "data/location: y: missing"},
      {"nested snapshot names its path", NetSide::kClient, msg(API_SYNC_LEVEL_STATE, R"({"players":{"zephyrkin_1":{"client_id":"zephyrkin_1","player_type":0,"character_type":0,"face_direction":{"x":1,"y":0},"velocity":{"x":0,"y":0},"location":{"x":0,"y":0},"action":0,"balloons":2,"lives":-1}},"monsters":{},"guard":{},"throwables":{},"props":{}})"), R::kBadField, "data/players/zephyrkin_1/lives"},
      {"boss phase 4", NetSide::kClient, msg(API_BOSS_CHANGE_PHASE, R"({"phase":4})"), R::kBadField, "data/phase"},
      {"boss phase with a point is not a method", NetSide::kClient, msg("zephyrkin.game.boss_change_phase", R"({"phase":2})"), R::kNotDispatched},
      {"room info update on the client side", NetSide::kClient, msg(API_UPDATE_ROOM_INFO, info), R::kNotDispatched},
      {"room state on the server side", NetSide::kServer, msg(API_SYNC_ROOM_STATE, "{}"), R::kNotDispatched},
      {"detect outside discovery", NetSide::kServer, msg(API_DETECT, R"({"version":"1.0","ip":"1.2.3.4","port":6968})"), R::kNotDispatched},
      {"detect request", NetSide::kDiscovery, msg(API_DETECT, R"({"version":"1.0","ip":"1.2.3.4","port":6968})"), R::kOk},
      {"detect reply", NetSide::kDiscovery, msg(API_DETECT, info), R::kOk},
      {"game message on discovery", NetSide::kDiscovery, msg(API_PAUSE, "{}"), R::kNotDispatched},
      {"full room refuses with the request's data", NetSide::kClient, msg(API_JOIN_ROOM, R"({"client_id":"e","is_room_host":false})", R"(,"ret_code":-1,"ret_desc":"room is already full, join failed")"), R::kOk},
      {"join answer with the room state", NetSide::kClient, msg(API_JOIN_ROOM, fmt::format(R"({{"game_mode":0,"room_info":{},"players":{}}})", info, players(4))), R::kOk},
      {"five seats in a room", NetSide::kClient, msg(API_SYNC_ROOM_STATE, fmt::format(R"({{"game_mode":0,"room_info":{},"players":{}}})", info, players(5))), R::kBadField, "data/players: too many"},
      {"handshake without a version is still answered", NetSide::kServer, msg(API_HANDSHAKE, "{}"), R::kOk},
      {"handshake version of the wrong kind", NetSide::kServer, msg(API_HANDSHAKE, R"({"version":1.0})"), R::kBadField, "data/version"},
      {"port outside 16 bits", NetSide::kServer, msg(API_PAUSE, "{}", R"(,"ip":"1.2.3.4","port":70000)"), R::kBadField, "envelope/port"},
      {"no method", NetSide::kServer, R"({"data":{}})", R::kNotEnvelope},
      {"no data", NetSide::kServer, R"({"method":"zephyrkin.game.pause"})", R::kNotEnvelope},
      {"data is a list", NetSide::kServer, msg(API_PAUSE, "[]"), R::kNotEnvelope},
      {"method is a number", NetSide::kServer, R"({"method":7,"data":{}})", R::kNotEnvelope},
      {"not an object", NetSide::kServer, "[1,2,3]", R::kNotEnvelope},
      {"not json", NetSide::kServer, "{\"method\":", R::kNotJson},
      {"bad utf-8 inside a text", NetSide::kServer, msg(API_PLAYER_DIE, "{\"client_id\":\"\xff\xfe\"}"), R::kNotJson},
  };
  for (const Case& c : cases) {
    // Made anew for each case, so lines logged by an earlier one cannot satisfy or spoil the
    // checks.
    LogCapture logs;
    NetRead r = read_net_message(c.text, c.side);
    EXPECT_EQ(r.result, c.expected) << c.name << ": " << net_read_result_name(r.result) << " " << r.problem;
    if (c.expected == R::kBadField) {
      EXPECT_NE(r.problem.find(c.problem), std::string::npos) << c.name << ": " << r.problem;
      EXPECT_TRUE(logs.has("NetMessage read refused, method: ")) << c.name;
      // The log has to carry the same path as the returned problem, since the log is what remains
      // when a caller drops the message.
      EXPECT_TRUE(logs.has(c.problem)) << c.name;
    } else {
      // The other outcomes must not log a refusal, so that this line in a log keeps meaning a bad
      // field.
      EXPECT_FALSE(logs.has("refused")) << c.name;
    }
  }
}

TEST(NetMessage, GarbageNeverCrashesTheReader) {
  // The seed is fixed, so the same junk comes on each run and a failure can be repeated.
  std::mt19937 rng(1234);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int i = 0; i < 2000; ++i) {
    // Lengths run from 0 to 199, so the empty text is among those tried.
    std::string junk(static_cast<size_t>(rng() % 200), '\0');
    for (char& ch : junk) ch = static_cast<char>(byte(rng));
    EXPECT_FALSE(read_net_message(junk, NetSide::kServer).ok());
  }

  // Every cut of a real message is refused; only the whole one passes.
  LevelStateData state;
  state.players["a"].client_id = "a";
  state.props["prop_1"].prop_id = "prop_1";
  const std::string whole = NetMessage(API_SYNC_LEVEL_STATE, state).to_text();
  // A cut text lacks at least its last brace, so no shorter form can be complete JSON.
  for (size_t n = 0; n < whole.size(); ++n)
    EXPECT_FALSE(read_net_message(whole.substr(0, n), NetSide::kServer).ok()) << n;
  EXPECT_TRUE(read_net_message(whole, NetSide::kServer).ok());

  // Mutating single bytes of a real message: read or refused, never a crash.
  for (int i = 0; i < 3000; ++i) {
    std::string s = whole;
    // No result is expected here, because a changed byte may well leave a valid message, for
    // instance when one digit replaces another.
    s[rng() % s.size()] = static_cast<char>(byte(rng));
    (void)read_net_message(s, NetSide::kClient);
  }

  // Too large: refused before parsing, with a log line.
  {
    LogCapture logs;
    // The id alone is as long as a message may be, so the envelope around it takes the text past
    // the limit.
    std::string huge = msg(API_PLAYER_DIE, R"({"client_id":")" + std::string(kMaxNetMessageBytes, 'a') + "\"}");
    EXPECT_EQ(read_net_message(huge, NetSide::kServer).result, NetReadResult::kTooLarge);
    EXPECT_TRUE(logs.has("over the limit"));
  }
  // Deeper nesting than any message has: refused, in linear time, with a log line. Extreme numbers
  // inside the limit are refused by their keys.
  {
    LogCapture logs;
    // The nesting sits under a key the reader would otherwise ignore, so depth has to be limited
    // while parsing and not when known keys are read. The 400000 brackets still fit the size
    // limit, as the result is not kTooLarge.
    std::string deep = msg(API_PAUSE, "{}", R"(,"x":)" + std::string(200000, '[') + std::string(200000, ']'));
    NetRead r = read_net_message(deep, NetSide::kServer);
    EXPECT_EQ(r.result, NetReadResult::kNotJson);
    EXPECT_EQ(r.problem, "nested too deep");
    EXPECT_TRUE(logs.has("nested too deep"));
    // Many keys in one object, and a key given twice.
    std::string wide = R"({"method":"zephyrkin.game.pause","data":{"pad":{)";
    // Gives "0":0,"1":0 and so on up to 1999. The object sits under an unknown key in the data, so
    // the limit on keys holds for ignored parts too.
    for (int i = 0; i < 2000; ++i) wide += (i ? ",\"" : "\"") + std::to_string(i) + "\":0";
    wide += "}}}";
    EXPECT_EQ(read_net_message(wide, NetSide::kServer).problem, "too many keys in one object");
    // Refusing a repeated key avoids having to choose which of the two values counts.
    std::string twice = R"({"method":"zephyrkin.game.pause","data":{},"data":{}})";
    EXPECT_EQ(read_net_message(twice, NetSide::kServer).problem, "a key repeats in one object");
  }
  // 1e400 is beyond a double, 18446744073709551616 is one more than 64 unsigned bits hold, and
  // 2147483648 one more than 32 signed bits hold. The check only rules out success, because some
  // may fail while parsing and others at the key.
  for (const char* n : {"1e400", "-1e400", "18446744073709551616", "9223372036854775807", "2147483648", "1e15"}) {
    NetRead r = read_net_message(msg(API_PLAYER_GAIN_LIFE, fmt::format(R"({{"client_id":"a","delta_life":{}}})", n)),
                                 NetSide::kServer);
    EXPECT_NE(r.result, NetReadResult::kOk) << n;
  }
  // Far below the size limit for a message but too long for one text, so the refusal must come
  // from the field and not from the size.
  std::string big_text = msg(API_PLAYER_DIE, R"({"client_id":")" + std::string(10000, 'a') + "\"}");
  EXPECT_EQ(read_net_message(big_text, NetSide::kServer).result, NetReadResult::kBadField);
}

// The level state is read straight into its record when it comes as the game writes it; any
// other form (here: a space in front) goes through the general reader. Both must agree on every
// text: what they accept, what they refuse and why.
TEST(NetMessage, LevelStateReaderAgreesWithTheGeneralReader) {
  LevelStateData state;
  for (int i = 0; i < 3; ++i) {
    PlayerStateData p;
    p.client_id = "zephyrkin_" + std::to_string(i);
    p.location = {100.5 * i, 700.25};
    state.players[p.client_id] = p;
    ThrowableStateData t;
    t.client_id = p.client_id;
    t.throwable_id = p.client_id + "-throwable_1";
    state.throwables[t.throwable_id] = t;
    state.monsters["monster_" + std::to_string(i)].lives = 1;
  }
  state.props["prop_1"].prop_id = "prop_1";
  const std::string whole = NetMessage(API_SYNC_LEVEL_STATE, state).to_text();
  // The direct path is for texts in the form the game writes, so the hand-made cases begin the
  // same way. A different beginning could send them to the general reader and leave nothing to
  // compare.
  const std::string head = R"({"method":"zephyrkin.game.sync_level_state","data":)";
  const std::string player = R"({"client_id":"a","player_type":0,"character_type":0,"face_direction":{"x":1,"y":0},"velocity":{"x":0,"y":0},"location":{"x":0,"y":0},"action":0,"balloons":2,"lives":3})";
  // The default `rest` completes the other maps, so a case about a player changes one thing only.
  // Cases about the other maps pass their own.
  auto data = [&](const std::string& players, const std::string& rest = R"("monsters":{},"guard":{},"throwables":{},"props":{})") {
    return head + R"({"players":)" + players + "," + rest + "}}";
  };
  // Replaces the first match only: for {"x":0,"y":0} that is the velocity, since the face
  // direction has x 1. A pattern that is not found fails the test, as the case would otherwise
  // silently check an unchanged text.
  auto with = [&](std::string from, std::string_view a, std::string_view b) {
    size_t at = from.find(a);
    EXPECT_NE(at, std::string::npos) << a;
    if (at != std::string::npos) from.replace(at, a.size(), b);
    return from;
  };
  // Some texts hold two faults, such as lives -1 in one player and a number in place of the next.
  // Both readers must then name the same one, so the order in which they check fields and entries
  // matters. Others go wrong after the data, with a bad port, a surplus brace or a second data
  // key, which the direct path must notice as well.
  std::vector<std::string> texts = {
      whole,
      data("{\"a\":" + player + "}"),
      data("{\"a\":" + with(player, R"("lives":3)", R"("lives":-1)") + "}"),
      data("{\"a\":" + with(player, R"("balloons":2,)", "") + "}"),
      data("{\"a\":" + with(player, R"("balloons":2,)", R"("balloons":2,"balloons":2,)") + "}"),
      data("{\"a\":" + with(player, R"("action":0)", R"("action":"0")") + "}"),
      data("{\"a\":" + with(player, R"("action":0)", R"("action":1.0,"mood":[1,{"deep":null}])") + "}"),
      data("{\"a\":" + with(player, R"("action":0)", R"("action":1.5)") + "}"),
      data("{\"a\":" + with(player, R"({"x":0,"y":0})", R"({"x":0})") + "}"),
      data("{\"a\":" + with(player, R"({"x":0,"y":0})", R"({"x":1e9,"y":"0"})") + "}"),
      data("{\"a\":" + with(player, R"("lives":3)", R"("lives":3,"odd":tru)") + "}"),
      data("{\"a\":" + player + ",\"a\":" + player + "}"),
      data("{\"" + std::string(300, 'k') + "\":" + player + "}"),
      data("{\"a\":" + with(player, R"("lives":3)", R"("lives":-1)") + ",\"b\":7}"),
      data("{}", R"("monsters":{},"guard":{"guard_type":0},"throwables":{},"props":{})"),
      data("{}", R"("monsters":{},"guard":[],"throwables":{},"props":{})"),
      data("{}", R"("monsters":{},"guard":{},"throwables":{},"props":{},"x":)" + std::string(40, '[') + std::string(40, ']')),
      data("{}", R"("monsters":{},"throwables":{},"props":{})"),
      data("[]"),
      head + R"({"players":{},"monsters":{},"guard":{},"throwables":{},"props":{}},"port":70000})",
      head + R"({"players":{},"monsters":{},"guard":{},"throwables":{},"props":{}},"ip":"1.2.3.4","port":7757}) ",
      head + R"({"players":{},"monsters":{},"guard":{},"throwables":{},"props":{}}}})",
      head + R"({"players":{},"monsters":{},"guard":{},"throwables":{},"props":{}}} {})",
      head + R"({"players":{},"monsters":{},"guard":{},"throwables":{},"props":{}},"data":{}})",
  };
  // Cuts at every seventh byte keep the list short and still fall inside keys, numbers and braces.
  for (size_t n = 0; n < whole.size(); n += 7) texts.push_back(whole.substr(0, n));
  std::mt19937 rng(99);
  for (int i = 0; i < 2000; ++i) {
    std::string s = whole;
    // Draws from characters that matter in JSON, so the damage often changes the structure and not
    // just a value. The 11 is the length of that string and has to change with it.
    s[rng() % s.size()] = "{}[]\",:0a\\ "[rng() % 11];
    texts.push_back(s);
  }
  int fast_ok = 0;
  for (const std::string& t : texts) {
    for (NetSide side : {NetSide::kClient, NetSide::kServer}) {
      NetRead fast = read_net_message(t, side);
      // The space in front is legal JSON, so it changes the path taken but not the meaning.
      NetRead general = read_net_message(" " + t, side);
      ASSERT_EQ(fast.result, general.result) << t << "\n" << fast.problem << " / " << general.problem;
      // For text that is not JSON the two need only agree on the result, not on the wording of the
      // problem.
      if (fast.result != NetReadResult::kNotJson) {
        EXPECT_EQ(fast.problem, general.problem) << t;
      }
      if (!fast.ok()) continue;
      ++fast_ok;
      EXPECT_TRUE(fast.message.level_state) << t;
      // Agreement on the result is not enough: the direct path must also fill the record with the
      // same values as the general one.
      EXPECT_EQ(fast.message.payload<LevelStateData>(), general.message.payload<LevelStateData>()) << t;
      EXPECT_EQ(fast.message.ip, general.message.ip);
    }
  }
  // Guards against a loop that compared little but refusals, where the payload checks would hardly
  // run.
  EXPECT_GT(fast_ok, 10);
  // The method is refused on the discovery side, so the direct path must respect the side as well.
  EXPECT_FALSE(read_net_message(whole, NetSide::kDiscovery).ok());
}

TEST(NetMessage, WritingTextThatIsNotUtf8DoesNotThrow) {
  // nlohmann's dump() throws on invalid UTF-8 unless told otherwise, and the reader refuses such
  // bytes. The text has to be made valid while it is written for the read below to succeed.
  PlayerDieData d{"bad\xff"};
  std::string text = NetMessage(API_PLAYER_DIE, d).to_text();
  EXPECT_TRUE(read_net_message(text, NetSide::kServer).ok());
}

TEST(NetMessage, UdpSenderIsCheckedAgainstTheDatagramSource) {
  NetMessage m(API_PAUSE);
  m.ip = "192.168.1.7";
  m.port = 7757;
  EXPECT_EQ(udp_channel_id(m.ip, m.port), "192.168.1.7:7757");
  // The port plays no part in this check, which compares the address a message claims with the one
  // it came from.
  EXPECT_TRUE(udp_sender_matches(m, "192.168.1.7"));
  EXPECT_FALSE(udp_sender_matches(m, "192.168.1.8"));
  // A message that names no sender must not match, not even when the source given is empty too and
  // plain equality would hold.
  m.ip.clear();
  EXPECT_FALSE(udp_sender_matches(m, ""));
}

}  // namespace
}  // namespace zk
