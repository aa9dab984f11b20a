/*
 * Checks the value types that the stores read and write: whole numbers and enumerations taken from
 * JSON, scene names, and the player, archive and rank records. It works on values in memory,
 * without files or a clock. Reading is lenient for players and archives, where a bad key falls
 * back and is noted in ReadIssues, and strict for rank rows, which are refused entirely.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "global/global_struct.h"

namespace zk {
namespace {

TEST(GlobalStruct, WholeNumbersAcceptIntegralRealsAndRefuseTheRest) {
  struct Case {
    const char* text;
    std::optional<int64_t> want;
  };
  // A real number passes when it has no fraction, so 2.0 gives 2 and -0.0 gives 0. Text, booleans
  // and lists are refused, not converted. 18446744073709551615 does not fit in int64_t, and the
  // lowest int64_t value is refused too, although it would fit.
  const Case cases[] = {
      {"2", 2},        {"2.0", 2},       {"-0.0", 0},         {"2.5", std::nullopt},
      {"\"2\"", std::nullopt}, {"true", std::nullopt}, {"null", std::nullopt},
      {"1e300", std::nullopt}, {"18446744073709551615", std::nullopt},
      {"-9223372036854775808", std::nullopt}, {"[2]", std::nullopt},
  };
  for (const auto& c : cases) {
    auto j = ordered_json::parse(c.text);
    EXPECT_EQ(json_whole_number(j), c.want) << c.text;
  }
  // The optional bounds refuse and do not clamp: 4 against 0 to 3 gives no value, not 3.
  EXPECT_EQ(json_whole_number(ordered_json::parse("4"), 0, 3), std::nullopt);
}

TEST(GlobalStruct, EnumerationFromRealNumberSelectsSameMember) {
  // Members count from zero, so 1 and 1.0 both mean P2, and 4 lies just past P4.
  EXPECT_EQ(enum_from_json<PlayerType>(ordered_json::parse("1.0")), PlayerType::P2);
  EXPECT_EQ(enum_from_json<PlayerType>(ordered_json::parse("1")), PlayerType::P2);
  EXPECT_EQ(enum_from_json<PlayerType>(nlohmann::json::parse("3.0")), PlayerType::P4);
  EXPECT_EQ(enum_from_json<PlayerType>(ordered_json::parse("4")), std::nullopt);
  EXPECT_EQ(enum_from_json<PlayerType>(ordered_json::parse("-1")), std::nullopt);
  EXPECT_EQ(enum_from_json<BossActioon>(ordered_json::parse("3")), BossActioon::SPRAY);

  auto p = PlayerInfo::from_json(ordered_json::parse(
      R"({"client_id":"c","player_type":2.0,"character_type":1.0,"is_bot":true,"lives":3.0,
          "balloons":2,"throwables":1,"score":90.0})"));
  EXPECT_EQ(p.player_type, PlayerType::P3);
  EXPECT_EQ(p.character_type, CharacterType::FOX);
  EXPECT_EQ(p.lives, 3);
  EXPECT_EQ(p.score, 90);
}

TEST(GlobalStruct, SceneNumbersKeepTheirOrderAndNames) {
  // Archives store the scene as this number, so a member inserted in the middle would make
  // existing saves point at other scenes.
  EXPECT_EQ(to_int(GameScene::LEVEL3_3), 9);
  EXPECT_EQ(to_int(GameScene::LEVEL_BOSS), 10);
  EXPECT_EQ(to_int(GameScene::LEVEL_TAIL), 11);
  EXPECT_EQ(to_int(GameScene::LEVEL_ENDLESS), 12);
  EXPECT_EQ(to_int(GameScene::SETTING), 15);
  // Both ends of the range count: scenes 1 to 9 are inside, and LEVEL_BOSS at 10 is the first one
  // past it.
  int guarded = 0;
  for (int i = 0; i < enum_count<GameScene>(); ++i)
    if (scene_in_range(static_cast<GameScene>(i), GameScene::LEVEL1_1, GameScene::LEVEL3_3)) ++guarded;
  EXPECT_EQ(guarded, 9);
  EXPECT_FALSE(is_story_scene(GameScene::LEVEL_ENDLESS));

  // The round trip runs over every member, so a scene without a name, or two sharing one, would
  // fail here.
  for (int i = 0; i < enum_count<GameScene>(); ++i) {
    auto s = static_cast<GameScene>(i);
    EXPECT_EQ(game_scene_from_name(game_scene_name(s)), s);
  }
  EXPECT_EQ(game_scene_name(GameScene::LEVEL1_1), "level1_1");
  EXPECT_EQ(game_scene_name(GameScene::LEVEL_ENDLESS), "level_endless");
  EXPECT_EQ(game_scene_from_name("home"), GameScene::HOME);
  // Names are matched by exact case.
  EXPECT_EQ(game_scene_from_name("LEVEL1_1"), std::nullopt);
  EXPECT_EQ(enum_name(static_cast<GameScene>(99)), "?");
}

TEST(GlobalStruct, RecordsFromTemplatesAreIndependentCopies) {
  PlayerInfo p;
  EXPECT_EQ(p.client_id, "sample_client_id");
  // A new record starts at zero, not at the starting values of play, so whoever begins a game must
  // set lives and balloons as below.
  EXPECT_EQ(p.lives, 0);
  EXPECT_EQ(p.balloons, 0);
  p.lives = kPlayerInitLives;
  p.balloons = kPlayerBornBalloons;
  Archive a;
  a.players["x"] = p;
  // A deep copy: scoring in b must not show in a, nor may the changes to p reach later default
  // records.
  Archive b = a;
  b.players["x"].score = 500;
  EXPECT_EQ(a.players["x"].score, 0);
  EXPECT_EQ(PlayerInfo{}.lives, 0);
}

TEST(GlobalStruct, RecordsWriteKeysInOrderAndReadBack) {
  Archive a;
  a.players["zephyrkin_0"] = PlayerInfo{"zephyrkin_0", PlayerType::P1, CharacterType::PIG, true, 3, 2, 1, 60};
  a.monsters["monster_1"] = MonsterInfo{"monster_1", MonsterType::PENGUIN};
  // Comparing the text fixes the key order as well as the values. A plain nlohmann::json object
  // would sort its keys alphabetically and not match.
  EXPECT_EQ(a.to_json().dump(),
            R"({"archive_id":"0","is_network_game":false,"game_mode":0,"game_level":0,)"
            R"("game_snapshot":"","players":{"zephyrkin_0":{"client_id":"zephyrkin_0",)"
            R"("player_type":0,"character_type":2,"is_bot":true,"lives":3,"balloons":2,)"
            R"("throwables":1,"score":60}},"monsters":{"monster_1":{"monster_id":"monster_1",)"
            R"("monster_type":2}},"total_duration":0,"update_time":"20221122_210101"})");
  ReadIssues issues;
  EXPECT_EQ(Archive::from_json(a.to_json(), &issues), a);
  EXPECT_TRUE(issues.empty());
  EXPECT_EQ(BossInfo{}.to_json().dump(), R"({"boss_id":"","lives":0,"health":0})");
}

TEST(GlobalStruct, ReaderKeepsValidKeysAndNamesTheRefusedOnes) {
  ReadIssues issues;
  // Each refused or missing key keeps its default and adds one issue. Of the eight keys only
  // is_bot is accepted, which leaves seven.
  auto p = PlayerInfo::from_json(
      ordered_json::parse(R"({"client_id":7,"player_type":9,"lives":-1,"score":1e30,"is_bot":true})"),
      &issues);
  EXPECT_TRUE(p.is_bot);
  EXPECT_EQ(p.client_id, "sample_client_id");
  EXPECT_EQ(p.player_type, PlayerType::P1);
  EXPECT_EQ(p.lives, 0);
  EXPECT_EQ(p.score, 0);
  // client_id, player_type, character_type (missing), lives, balloons, throwables, score.
  EXPECT_EQ(issues.size(), 7u);

  issues.clear();
  // A rank row has no fallback for a missing key: without record_time there is no record at all.
  EXPECT_FALSE(RankRecord::from_json(ordered_json::parse(R"({"total_duration":5,"total_score":1})"), &issues));
  EXPECT_FALSE(RankRecord::from_json(ordered_json::parse("[1,2,3]"), &issues));
  EXPECT_TRUE(RankRecord::from_json(
      ordered_json::parse(R"({"total_duration":5.0,"total_score":1,"record_time":"20260101_5"})")));
}

TEST(GlobalStruct, StoredNumbersThatPlayAddsToAreBounded) {
  // Files may not hand play a number it could overflow.
  ReadIssues issues;
  // A number over its limit falls back to the default and is not cut to the limit: 40 throwables
  // become 0, not 3. The second record sits exactly on the limits and is kept.
  auto p = PlayerInfo::from_json(ordered_json::parse(
                                     R"({"lives":2147483647,"score":4611686018427387903,"throwables":40})"),
                                 &issues);
  EXPECT_EQ(p.lives, 0);
  EXPECT_EQ(p.score, 0);
  EXPECT_EQ(p.throwables, 0);
  auto ok = PlayerInfo::from_json(ordered_json::parse(
      R"({"lives":999,"score":999999999,"throwables":3})"));
  EXPECT_EQ(ok.lives, kMaxPlayerLives);
  EXPECT_EQ(ok.score, kMaxPlayerScore);
  EXPECT_EQ(ok.throwables, kMaxThrowableNum);
  EXPECT_EQ(Archive::from_json(ordered_json::parse(R"({"total_duration":4611686018427387903})")).total_duration, 0);
  EXPECT_FALSE(RankRecord::from_json(ordered_json::parse(
      R"({"total_duration":4611686018427387903,"total_score":1,"record_time":"20260101_050505"})")));
  // The four players' best scores still add up within the rank's range.
  EXPECT_TRUE(RankRecord::from_json(ordered_json::parse(
      R"({"total_duration":999999999,"total_score":3999999996,"record_time":"20260101_050505"})")));

  struct Case {
    int64_t value, delta, hi, want;
  };
  // Results stay between 0 and hi: 9 + 3 stops at 10 and 2 - 5 stops at 0. The INT64 cases would
  // overflow if the sum were formed before the limits were applied, and in the last one the
  // starting value itself is above hi.
  for (Case c : {Case{5, 3, 10, 8}, Case{9, 3, 10, 10}, Case{2, -5, 10, 0}, Case{10, INT64_MAX, 10, 10},
                 Case{0, INT64_MIN, 10, 0}, Case{INT64_MAX, 1, kMaxPlayerScore, kMaxPlayerScore}})
    EXPECT_EQ(bounded_add(c.value, c.delta, c.hi), c.want) << c.value << " + " << c.delta;
}

}  // namespace
}  // namespace zk
