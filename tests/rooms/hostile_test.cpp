#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>

#include "network/net_catalogue.h"
#include "network/websocket_client.h"
#include "tests/rooms/room_fixture.h"

namespace zk {
namespace {

using test::Room;
using test::RoomDevice;

// A host with two seated guests; guest 1 turns hostile, guest 2 keeps count of what reaches it.
struct HostileRoom : ::testing::Test {
  Room room{NetworkType::WEBSOCKET, 3};
  std::map<std::string, int> heard;  // method -> times guest 2 heard it
  std::string host_id, g1_id, g2_id;

  void SetUp() override {
    ASSERT_TRUE(room.open(room[0]));
    ASSERT_TRUE(room.join(room[1], room.address(room[0])));
    ASSERT_TRUE(room.join(room[2], room.address(room[0])));
    host_id = room[0].workflow().client_id;
    g1_id = room[1].workflow().client_id;
    g2_id = room[2].workflow().client_id;
    GameWorkflow& g2 = room[2].workflow();
    for (auto* s : {&g2.hub().onNotifyClientPlayerThrow, &g2.hub().onNotifyClientPlayerGainScore, &g2.hub().onNotifyClientMonsterKilled,
                    &g2.hub().onNotifyClientComplete, &g2.hub().onNotifyClientLevelStart, &g2.hub().onNotifyClientShowClue,
                    &g2.hub().onResponseClientLeaveRoom, &g2.hub().onNotifyClientSyncLevelInfo})
      s->connect([this](const NetMessage& m) { ++heard[m.method]; });
  }
  // What the room server holds.
  std::string snapshot() {
    RoomCell& cell = room[0].room_cell();
    GameWorkflow& wf = room[0].workflow();
    RoomStateData seats;
    seats.players = wf.player_pick_map;
    return seats.to_json().dump() + cell.room_state_data.to_json().dump() + cell.level_state.to_json().dump() +
           std::to_string(wf.hub().client_session_map.size());
  }
  // Lets the message cross and be answered (or not).
  void settle() { room.frames(40); }
};

PlayerThrowData throw_of(const std::string& who, const std::string& id) {
  PlayerThrowData t;
  t.client_id = who;
  t.throwable_id = id;
  return t;
}
JoinRoomData join_of(const std::string& who, bool host) {
  JoinRoomData j;
  j.client_id = who;
  j.is_room_host = host;
  return j;
}

NetMessage msg(std::string_view method, ordered_json data) {
  NetMessage m(method);
  m.data = std::move(data);
  return m;
}

TEST_F(HostileRoom, ForgedMessagesFromASeatedGuestChangeNothing) {
  const std::string g2_throwable = g2_id + "-throwable_1";
  LevelStateData share;
  PlayerStateData other;
  other.client_id = g2_id;
  share.players[g2_id] = other;
  share.monsters["monster_1"] = MonsterStateData{};
  share.props["prop_1"].prop_id = "prop_1";
  GuardStateData guard;
  guard.location = {5, 5};
  share.guard = guard;
  PlayerPickData as_bot = room[0].workflow().player_pick_map.at(g1_id);
  as_bot.is_bot = true;
  PlayerPickData pig = as_bot;
  pig.is_bot = false;
  pig.character_type = CharacterType::PIG;  // the room has no new game plus
  PlayerPickData someone_else = room[0].workflow().player_pick_map.at(g2_id);
  someone_else.character_type = someone_else.character_type == CharacterType::BEAR ? CharacterType::FOX : CharacterType::BEAR;

  struct Case {
    const char* what;
    NetMessage m;
    std::string method_heard;  // "" when guest 2 listens for nothing of it
  };
  std::vector<Case> cases = {
      {"another player's throw", msg(API_PLAYER_THROW, throw_of(g2_id, g2_throwable).to_json()),
       std::string(API_PLAYER_THROW)},
      {"an own throw with another's throwable", msg(API_PLAYER_THROW, throw_of(g1_id, g2_throwable).to_json()),
       std::string(API_PLAYER_THROW)},
      {"another player's score", msg(API_PLAYER_GAIN_SCORE, PlayerGainScoreData{g2_id, 30}.to_json()),
       std::string(API_PLAYER_GAIN_SCORE)},
      {"a killed monster from a guest", msg(API_MONSTER_KILLED, MonsterKilledData{"monster_1"}.to_json()),
       std::string(API_MONSTER_KILLED)},
      {"the level's end from a guest", msg(API_COMPLETE, GameCompleteData{true}.to_json()), std::string(API_COMPLETE)},
      {"a level start from a guest", msg(API_LEVEL_START, LevelStartData{}.to_json()), std::string(API_LEVEL_START)},
      {"a clue from a guest", msg(API_SHOW_CLUE, ordered_json::object()), std::string(API_SHOW_CLUE)},
      {"the level's info from a guest", msg(API_SYNC_LEVEL_INFO, LevelInfoData{}.to_json()),
       std::string(API_SYNC_LEVEL_INFO)},
      {"room info from a guest", msg(API_UPDATE_ROOM_INFO, [] {
         RoomInfoData r;
         r.room_title = "mine";
         r.player_num = 4;
         return r.to_json();
       }()), ""},
      {"a leave in the host's name", msg(API_LEAVE_ROOM, join_of(host_id, true).to_json()),
       std::string(API_LEAVE_ROOM)},
      {"a leave in another guest's name", msg(API_LEAVE_ROOM, join_of(g2_id, false).to_json()),
       std::string(API_LEAVE_ROOM)},
      {"another guest's seat", msg(API_UPDATE_ROOM_PLAYER, someone_else.to_json()), ""},
      {"an own seat made a bot", msg(API_UPDATE_ROOM_PLAYER, as_bot.to_json()), ""},
      {"a character the room does not allow", msg(API_UPDATE_ROOM_PLAYER, pig.to_json()), ""},
      {"a join under the host's id", msg(API_JOIN_ROOM, join_of(host_id, true).to_json()), ""},
      {"a second join under another id", msg(API_JOIN_ROOM, join_of("zephyrkin_someone", false).to_json()), ""},
      {"monsters, a guard, props and another player in a share", msg(API_SYNC_LEVEL_STATE, share.to_json()), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string before = snapshot();
    int heard_before = c.method_heard.empty() ? 0 : heard[c.method_heard];
    ASSERT_TRUE(room[1].workflow().hub().sendClientMessage(c.m));
    settle();
    EXPECT_EQ(snapshot(), before);
    if (!c.method_heard.empty()) {
      EXPECT_EQ(heard[c.method_heard], heard_before);
    }
  }
  // The guard snapshot of the host alone counts, and only away from x = 0.
  EXPECT_FALSE(room[0].room_cell().level_state.guard.has_value());

  // Still a working room: guest 1's own throw reaches guest 2, with the record's keys only.
  NetMessage own = msg(API_PLAYER_THROW, throw_of(g1_id, g1_id + "-throwable_1").to_json());
  own.data["padding"] = std::string(1000, 'x');
  NetMessage got;
  room[2].workflow().hub().onNotifyClientPlayerThrow.connect([&](const NetMessage& m) { got = m; });
  ASSERT_TRUE(room[1].workflow().hub().sendClientMessage(own));
  ASSERT_TRUE(room.until([&] { return !got.method.empty(); }));
  EXPECT_FALSE(got.data.contains("padding"));
  EXPECT_EQ(got.data["client_id"], g1_id);
}

// A record of `P` that is well formed and speaks for `owner`: its player, its throwable, and a
// monster and a prop of the level's.
template <class P>
NetMessage sample_event(std::string_view method, const std::string& owner) {
  P r{};
  if constexpr (requires { r.client_id; }) r.client_id = owner;
  if constexpr (requires { r.throwable_id; }) r.throwable_id = owner + "-throwable_7";
  if constexpr (requires { r.monster_id; }) r.monster_id = "monster_1";
  if constexpr (requires { r.prop_id; }) r.prop_id = "prop_1";
  if constexpr (std::tuple_size_v<decltype(P::fields())> == 0) return NetMessage(method);
  else return NetMessage(method, r);
}

// Every relayed line of the catalogue, sent well formed by a guest for itself and by the host:
// the other guest hears it exactly when the line's sender rule lets that sender speak.
TEST_F(HostileRoom, EveryRelayedMessageIsTakenFromTheSendersItsLineNames) {
  std::map<std::string, int> got;
  GameWorkflow& g2 = room[2].workflow();
#define ZK_LISTEN(Name_, method_, Record_, client_, server_, from_, room_, level_) \
  ZK_NET_IF_SIGNAL(client_, g2.hub().on##client_##Client##Name_.connect([&](const NetMessage& m) { ++got[m.method]; });)
  ZK_NET_MESSAGES(ZK_LISTEN)
#undef ZK_LISTEN
  struct Line {
    const NetMethodInfo* info;
    NetMessage (*make)(std::string_view, const std::string&);
  };
  std::vector<Line> lines;
#define ZK_LINE(Name_, method_, Record_, client_, server_, from_, room_, level_) \
  lines.push_back({find_net_method(method_), &sample_event<Record_>});
  ZK_NET_MESSAGES(ZK_LINE)
#undef ZK_LINE
  int relayed = 0;
  for (const Line& line : lines) {
    if (!line.info->relayed()) continue;
    ++relayed;
    const std::string method(line.info->method);
    SCOPED_TRACE(method);
    bool guest_may = line.info->from == NetFrom::kSeated || line.info->from == NetFrom::kOwner;
    int before = got[method];
    ASSERT_TRUE(room[1].workflow().hub().sendClientMessage(line.make(line.info->method, g1_id)));
    settle();
    EXPECT_EQ(got[method], before + (guest_may ? 1 : 0));
    ASSERT_TRUE(room[0].workflow().hub().sendGameMessage(line.make(line.info->method, host_id)));
    ASSERT_TRUE(room.until([&] { return got[method] == before + (guest_may ? 2 : 1); }));
  }
  EXPECT_GT(relayed, 0);
}

TEST_F(HostileRoom, OversizedDeepAndFloodingInputFromAStrangerChangesNothing) {
  std::string before = snapshot();
  WebSocketClient stranger;
  ASSERT_TRUE(stranger.Connect("ws://127.0.0.1:" + std::to_string(room[0].room_cell().server_port)));
  auto poll_all = [&] {
    stranger.poll();
    room.step();
  };
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!stranger.is_connected() && std::chrono::steady_clock::now() < end) poll_all();
  ASSERT_TRUE(stranger.is_connected());

  // Deeply nested, many keys in an ignored member, an event without a seat, then a flood.
  std::string deep = R"({"method":"zephyrkin.game.pause","data":{"x":)" + std::string(100000, '[') +
                     std::string(100000, ']') + "}}";
  std::string wide = R"({"method":"zephyrkin.game.pause","data":{"pad":{)";
  for (int i = 0; i < 100000; ++i) wide += (i ? ",\"" : "\"") + std::to_string(i) + "\":0";
  wide += "}}}";
  stranger.Send(deep);
  stranger.Send(wide);
  stranger.Send(msg(API_PLAYER_THROW, throw_of(g1_id, g1_id + "-throwable_9").to_json()).to_text());
  for (int i = 0; i < 3000; ++i) stranger.Send(msg(API_PAUSE, ordered_json::object()).to_text());
  for (int i = 0; i < 200; ++i) {
    poll_all();
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(heard[std::string(API_PLAYER_THROW)], 0);
  // Before a join only a few kilobytes are read: the deep and the wide text end the stranger's
  // connection, or what it sends is refused.
  EXPECT_TRUE(room.logged("refused") || !stranger.is_connected());

  // Larger than any message may be: the connection goes, the room stays.
  stranger.Send(R"({"method":"zephyrkin.game.pause","data":{"x":")" + std::string(kMaxNetMessageBytes, 'a') + "\"}}");
  for (int i = 0; i < 200; ++i) {
    poll_all();
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(room[0].seats(), 3u);
  // And a stranger that never joins is closed in time.
  EXPECT_TRUE(room.until([&] { return room.logged("did not join in time") || !stranger.is_connected(); }, 10.0));
}

}  // namespace
}  // namespace zk
