/*
 * Feeds damaged JSON to the settings, progress, rank and archive loaders and checks what each one
 * salvages. A table case starts from an emptied data directory, writes its text, loads it and
 * compares the result with the values that should survive. The original text then goes to
 * expect_set_aside, which looks for the moved file and its replacement. The settings and archive
 * tests also load a second time, to show that the replacement holds the same values.
 */
#include <functional>

#include "global/global_archive.h"
#include "global/global_progress.h"
#include "global/global_rank.h"
#include "global/global_setting.h"
#include "persist_fixture.h"

namespace zk {
namespace {

// Every damaged file loads without a crash, is moved aside (never destroyed), keeps what was valid,
// and a repaired file takes its place.
struct DamagedFileTest : test::PersistFixture {
  // Answers null for every name, so the environment of the machine running the tests cannot change
  // the settings through this lookup.
  GlobalSetting::EnvLookup no_env = [](const char*) -> const char* { return nullptr; };

  // Needs exactly one ".bad" file in the folder, so callers empty the data directory before each
  // case. For a file in a subfolder, sub must name that folder: "archive/game_save.json" goes with
  // "archive". A failed ASSERT here leaves only this helper, and the calling test runs on.
  void expect_set_aside(const std::string& rel, const std::string& original, const std::string& sub = "") {
    auto bad = set_aside(sub);
    ASSERT_EQ(bad.size(), 1u) << rel;
    EXPECT_EQ(read(files::join(sub, bad[0])), original) << rel;
    // The stamp is the fixture clock's starting time, so a test that moved the clock before
    // loading would not match this prefix.
    EXPECT_TRUE(bad[0].starts_with(std::filesystem::path(rel).filename().string() + ".20221122_210101"));
    EXPECT_TRUE(files::exists(path(rel))) << "a repaired file is written back";
  }
};

TEST_F(DamagedFileTest, Settings) {
  struct Case {
    const char* text;
    SettingRecord want;
  };
  const SettingRecord defaults;
  // The wanted records give fps, full screen, music, cutscene, gamepad and language in turn. A
  // refused key falls back alone: with "30" as text, 1 for full_screen, null for cutscene and 7
  // for language, only music false and gamepad true come from the file. 30.0 counts as 30, while 0
  // is refused and becomes 60.
  const Case cases[] = {
      {"", defaults},
      {R"({"sync_fps":30,"full_screen":fa)", defaults},
      {"not json at all", defaults},
      {R"([60,true,true,true,false,"zh"])", defaults},
      // Lacking "music": the other five are kept.
      {R"({"sync_fps":30,"full_screen":false,"cutscene":false,"gamepad":true,"language":"zh"})",
       {30, false, true, false, true, "zh"}},
      {R"({"sync_fps":"30","full_screen":1,"music":false,"cutscene":null,"gamepad":true,"language":7})",
       {60, true, false, true, true, "en"}},
      {R"({"sync_fps":1e300,"full_screen":false,"music":false,"cutscene":false,"gamepad":false,"language":"zh"})",
       {60, false, false, false, false, "zh"}},
      // A number too big for a double does not parse at all.
      {R"({"sync_fps":1e999,"full_screen":false,"music":false,"cutscene":false,"gamepad":false,"language":"zh"})",
       defaults},
      {R"({"sync_fps":0,"full_screen":false,"music":true,"cutscene":true,"gamepad":false,"language":"es"})",
       {60, false, true, true, false, "en"}},
      {R"({"sync_fps":30.0,"full_screen":false,"music":true,"cutscene":true,"gamepad":false,"language":"zh","x":1})",
       {30, false, true, true, false, "zh"}},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(dir);
    files::make_dirs(dir);
    write("game_setting.json", c.text);
    // Without this, a line logged for an earlier case could satisfy the check for this one.
    lines.clear();
    GlobalSetting gs(dir, util, no_env);
    gs.loadSetting();
    EXPECT_EQ(gs.setting, c.want) << c.text;
    // Only the last case contains this text. Its file is whole apart from the unknown key, so it
    // must stay where it is, and expect_set_aside would fail on it.
    bool clean = std::string(c.text).find("\"x\":1") != std::string::npos;  // extra keys are fine
    if (clean) {
      EXPECT_TRUE(set_aside().empty());
      continue;
    }
    expect_set_aside("game_setting.json", c.text);
    EXPECT_TRUE(logged("GlobalSetting loadSetting file damaged (")) << c.text;
    GlobalSetting again(dir, util, no_env);
    again.loadSetting();
    EXPECT_EQ(again.setting, c.want) << "the repaired file reads back clean";
  }
}

TEST_F(DamagedFileTest, Progress) {
  struct Case {
    const char* text;
    Progress want;
  };
  // Level and game_plus are judged apart. Level 12 is a real scene number but is refused as
  // progress and gives LEVEL0, while game_plus true beside it is kept. 5.5 and a number beyond 64
  // bits are refused likewise. The 7.0 case keeps its level, yet with game_plus missing the file
  // still counts as damaged.
  const Case cases[] = {
      {"", {}},
      {"{\"game_max_level\":", {}},
      {"[]", {}},
      {R"({"game_max_level":7.0})", {GameScene::LEVEL3_1, false}},
      {R"({"game_max_level":12,"game_plus":true})", {GameScene::LEVEL0, true}},
      {R"({"game_max_level":-3,"game_plus":"yes"})", {}},
      {R"({"game_max_level":99999999999999999999999,"game_plus":true})", {GameScene::LEVEL0, true}},
      {R"({"game_max_level":5.5,"game_plus":true})", {GameScene::LEVEL0, true}},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(dir);
    files::make_dirs(dir);
    write("game_progress.json", c.text);
    GlobalProgress gp(dir, util);
    gp.loadProgress();
    EXPECT_EQ(gp.progress, c.want) << c.text;
    expect_set_aside("game_progress.json", c.text);
  }
}

TEST_F(DamagedFileTest, RankDropsOnlyBrokenRows) {
  struct Case {
    const char* text;
    std::vector<int64_t> kept;
  };
  // A broken row costs only itself. Of the eight entries in the last case the first and fifth
  // survive, in file order: 70.0 passes as a whole number, while a duration in quotes, a missing
  // one, a bare 7, 1e300, a negative score and a numeric record_time are each dropped. An object
  // in place of the list yields nothing.
  const Case cases[] = {
      {"", {}},
      {"[{\"total_duration\":5", {}},
      {R"({"total_duration":5,"total_score":1,"record_time":"x"})", {}},
      {R"([{"total_duration":90,"total_score":1,"record_time":"a"},
           {"total_duration":"80","total_score":1,"record_time":"b"},
           {"total_score":1,"record_time":"c"},
           7,
           {"total_duration":70.0,"total_score":2,"record_time":"d"},
           {"total_duration":1e300,"total_score":2,"record_time":"e"},
           {"total_duration":60,"total_score":-5,"record_time":"f"},
           {"total_duration":50,"total_score":3,"record_time":20221122210101}])",
       {90, 70}},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(dir);
    files::make_dirs(dir);
    write("game_rank.json", c.text);
    GlobalRank gr(dir, util);
    gr.loadRank();
    std::vector<int64_t> got;
    for (const auto& r : gr.rank_total) got.push_back(r.total_duration);
    EXPECT_EQ(got, c.kept) << c.text;
    expect_set_aside("game_rank.json", c.text);
  }
}

TEST_F(DamagedFileTest, ArchivesKeepValidRecordsAndKeys) {
  // A complete record, used whole, cut off after 40 characters and wrapped in a list, so those
  // cases differ only in what surrounds it.
  const std::string good =
      R"({"archive_id":"0","is_network_game":false,"game_mode":1,"game_level":12,"game_snapshot":"",)"
      R"("players":{"p":{"client_id":"p","player_type":1,"character_type":2,"is_bot":false,"lives":3,)"
      R"("balloons":2,"throwables":0,"score":70}},"monsters":{},"total_duration":75,"update_time":"20221122_5"})";
  struct Case {
    std::string text;
    size_t archives;
    std::function<void(const ArchiveTotal&)> check;
  };
  const Case cases[] = {
      {"", 0, nullptr},
      {"{\"0\":" + good.substr(0, 40), 0, nullptr},
      {"[" + good + "]", 0, nullptr},
      {"{\"0\":" + good + ",\"1\":\"broken\",\"2\":" + good + "}", 2,
       [](const ArchiveTotal& t) {
         // This record was stored under key "2" with id "0". With the broken "1" dropped it moves
         // up to index 1 and takes that place's id.
         EXPECT_EQ(t[1].archive_id, "1");  // renumbered
         EXPECT_EQ(t[1].players.at("p").score, 70);
       }},
      {R"({"0":{"archive_id":"0","game_mode":"x","game_level":99,"total_duration":-1,)"
       R"("players":{"p":{"lives":2.0,"player_type":7},"q":[1]},"monsters":[],"update_time":"20230101_1"}})",
       1,
       [](const ArchiveTotal& t) {
         // "x", 99 and -1 each fall back on their own, and the valid update_time beside them
         // stays.
         EXPECT_EQ(t[0].game_mode, GameMode::STORY);
         EXPECT_EQ(t[0].game_level, GameScene::LEVEL0);
         EXPECT_EQ(t[0].total_duration, 0);
         EXPECT_EQ(t[0].update_time, "20230101_1");
         // Player q is a list and is dropped. Player p stays, with 2.0 read as two lives and the
         // unknown type 7 replaced by P1.
         ASSERT_EQ(t[0].players.size(), 1u);
         EXPECT_EQ(t[0].players.at("p").lives, 2);
         EXPECT_EQ(t[0].players.at("p").player_type, PlayerType::P1);
       }},
      {R"({"0":{"archive_id":"0","game_snapshot":"/etc/passwd","game_level":3}})", 1,
       [](const ArchiveTotal& t) {
         // A snapshot path leading outside the game's files is blanked, while level 3 in the same
         // record is kept.
         EXPECT_EQ(t[0].game_snapshot, "");
         EXPECT_EQ(t[0].game_level, GameScene::LEVEL1_3);
       }},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(dir);
    files::make_dirs(dir);
    write("archive/game_save.json", c.text);
    GlobalArchive ga(dir, util);
    ga.loadArchive();
    // Has to stop the test on a wrong count, because the check functions index into the total
    // without looking at its size.
    ASSERT_EQ(ga.archive_total.size(), c.archives) << c.text;
    if (c.check) c.check(ga.archive_total);
    expect_set_aside("archive/game_save.json", c.text, "archive");
    GlobalArchive again(dir, util);
    again.loadArchive();
    EXPECT_EQ(again.archive_total, ga.archive_total);
  }
}

TEST_F(DamagedFileTest, UnreadableFileIsMovedAsideToo) {
  // A directory where the settings file belongs cannot be read as a file.
  files::make_dirs(path("game_setting.json/inner"));
  GlobalSetting gs(dir, util, no_env);
  gs.loadSetting();
  EXPECT_EQ(gs.setting, SettingRecord{});
  EXPECT_TRUE(logged("GlobalSetting loadSetting file damaged (cannot be read"));
  // expect_set_aside compares file text, which a directory does not have, so the result is checked
  // by hand: the directory moved with its contents, and a regular file now stands in its place.
  ASSERT_EQ(set_aside().size(), 1u);
  EXPECT_TRUE(files::is_directory(path(set_aside()[0] + "/inner")));
  EXPECT_TRUE(files::is_regular_file(path("game_setting.json")));
}

}  // namespace
}  // namespace zk
