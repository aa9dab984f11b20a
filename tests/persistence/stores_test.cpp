/*
 * Runs the settings, progress, rank and archive stores against files in the fixture's data
 * directory and checks their state in memory together with the JSON they write. The usual path is
 * load, change and save, after which a second store object over the same directory loads the file
 * and must compare equal. Log lines serve as a further witness that tells a first launch, a save
 * and a failed save apart. In the archive tests a new game goes through addArchive,
 * updateCurrentArchive and saveArchive in that order, while a resumed game leaves out addArchive.
 */
#include <sys/stat.h>

#include <map>
#include <nlohmann/json.hpp>

#include "global/global_archive.h"
#include "global/global_progress.h"
#include "global/global_rank.h"
#include "global/global_setting.h"
#include "persist_fixture.h"

namespace zk {
namespace {

using StoreTest = test::PersistFixture;

// The lambda owns the map, so the c_str() pointers it hands out stay valid as long as the lambda
// itself does. An unset variable gives nullptr, as getenv would.
GlobalSetting::EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> const char* {
    auto it = vars.find(name);
    return it == vars.end() ? nullptr : it->second.c_str();
  };
}

// ----- Settings

TEST_F(StoreTest, FirstLaunchTakesChineseOnlyFromAChineseLocale) {
  struct Case {
    std::map<std::string, std::string> env;
    const char* want;
  };
  // The first variable that is set decides, even when it is not Chinese: LC_ALL=es_ES gives "en"
  // although LANG is zh_CN. LANGUAGE may hold a list, and zh_TW:en wins over an English LANG.
  const Case cases[] = {
      {{{"LANG", "zh_CN.UTF-8"}}, "zh"},
      {{{"LANGUAGE", "zh_TW:en"}, {"LANG", "en_US.UTF-8"}}, "zh"},
      {{{"LC_ALL", "es_ES.UTF-8"}, {"LANG", "zh_CN.UTF-8"}}, "en"},  // LC_ALL comes before LANG
      {{{"LANG", "ja_JP.UTF-8"}}, "en"},
      {{{"LANG", "C"}}, "en"},
      {{}, "en"},
  };
  for (const auto& c : cases) {
    // Each case has to be a first launch; with the file left in place the language saved by the
    // case before would be read instead.
    std::filesystem::remove_all(path("game_setting.json"));
    GlobalSetting gs(dir, util, env_of(c.env));
    gs.loadSetting();
    EXPECT_EQ(gs.setting.language, c.want);
    // loadSetting alone has written this file. The whole text is compared, so key order and the
    // lack of spaces count too; the doubled braces are fmt's escapes for single ones.
    EXPECT_EQ(read("game_setting.json"),
              fmt::format(R"({{"sync_fps":60,"full_screen":true,"music":true,"cutscene":true,)"
                          R"("gamepad":false,"language":"{}"}})",
                          c.want));
  }
  EXPECT_TRUE(logged("GlobalSetting loadSetting file not exist, create default setting: "));
  EXPECT_TRUE(logged("OS language, zh"));
  // Writing the defaults must not be logged as a save, neither as a success nor as a failure.
  EXPECT_FALSE(logged("GlobalSetting saveSetting"));
}

TEST_F(StoreTest, SavedSettingsReadBackAndGamepadNeedsTwoPads) {
  GlobalSetting gs(dir, util, env_of({}));
  gs.loadSetting();
  gs.setting = {30, false, false, true, true, "zh"};
  ASSERT_TRUE(gs.saveSetting());
  EXPECT_TRUE(logged("GlobalSetting saveSetting success, text: {\"sync_fps\":30,"));
  // The locale is English on purpose: if the language came from the environment and not from the
  // file, it would be "en" and the comparison below would fail.
  GlobalSetting again(dir, util, env_of({{"LANG", "en_US"}}));
  again.loadSetting();
  EXPECT_EQ(again.setting, gs.setting);
  EXPECT_TRUE(set_aside().empty());

  again.updateGamepadFlag(1);
  EXPECT_FALSE(again.setting.gamepad);
  again.updateGamepadFlag(2);
  EXPECT_TRUE(again.setting.gamepad);
}

TEST_F(StoreTest, FailedWriteLogsFailureNotSuccess) {
  // The data directory is a plain file: nothing can be written below it.
  std::string blocked = path("blocked");
  // Unlike a directory with its write permission removed, a plain file in the way stops the root
  // user as well.
  write("blocked", "x");
  GlobalSetting gs(blocked, util, env_of({}));
  // With no file to read, loadSetting tries to create the default one here and has to come through
  // that failure.
  gs.loadSetting();
  EXPECT_FALSE(gs.saveSetting());
  EXPECT_TRUE(logged("GlobalSetting saveSetting failed, file: "));
  EXPECT_FALSE(logged("GlobalSetting saveSetting success"));

  GlobalProgress gp(blocked, util);
  EXPECT_FALSE(gp.saveProgress());
  EXPECT_FALSE(logged("GlobalProgress saveProgress success"));
  GlobalRank gr(blocked, util);
  EXPECT_FALSE(gr.saveRank());
  EXPECT_FALSE(logged("GlobalRank saveRank success"));
  GlobalArchive ga(blocked, util);
  ga.loadArchive();
  EXPECT_FALSE(ga.saveArchive(false));
  EXPECT_FALSE(logged("GlobalAchive saveArchive file success"));
  EXPECT_EQ(read("blocked"), "x");
}

// ----- Progress

TEST_F(StoreTest, ProgressOnlyGrowsAndIgnoresScenesOutsideTheStory) {
  GlobalProgress gp(dir, util);
  gp.loadProgress();
  EXPECT_TRUE(logged("GlobalProgress loadProgress file not exist"));
  // Unlike the settings, loading absent progress creates no file; it first appears with
  // saveProgress below.
  EXPECT_FALSE(files::exists(gp.filePath()));
  EXPECT_TRUE(gp.isLevelUnlocked(GameScene::LEVEL0));
  EXPECT_FALSE(gp.isLevelUnlocked(GameScene::LEVEL1_1));
  EXPECT_FALSE(gp.isEndlessUnlocked());
  EXPECT_FALSE(gp.isPigUnlocked());

  gp.updateProgress(GameScene::LEVEL1_3);  // play started in 1-3
  EXPECT_TRUE(gp.isEndlessUnlocked());
  gp.updateProgress(GameScene::LEVEL3_2);
  gp.updateProgress(GameScene::LEVEL2_1);  // a replayed, earlier level
  EXPECT_EQ(gp.progress.game_max_level, GameScene::LEVEL3_2);
  // LEVEL_ENDLESS is saved as 12 and LEVEL_TAIL as 11, so a plain maximum over the scene numbers
  // would let endless mode overtake the whole story. The flag passed as true must be dropped along
  // with the scene.
  for (GameScene s : {GameScene::LEVEL_ENDLESS, GameScene::HOME, GameScene::LOBBY, GameScene::SETTING})
    gp.updateProgress(s, true);
  EXPECT_EQ(gp.progress, (Progress{GameScene::LEVEL3_2, false}));

  gp.updateProgress(GameScene::LEVEL_TAIL, true);
  ASSERT_TRUE(gp.saveProgress());
  EXPECT_EQ(read("game_progress.json"), R"({"game_max_level":11,"game_plus":true})");
  // Both parts only go up: the lower level does not replace 11, and false does not take back
  // game_plus.
  gp.updateProgress(GameScene::LEVEL0, false);
  EXPECT_EQ(gp.progress, (Progress{GameScene::LEVEL_TAIL, true}));
  EXPECT_TRUE(gp.isLevelUnlocked(GameScene::LEVEL_BOSS));
  EXPECT_TRUE(gp.isPigUnlocked());

  GlobalProgress again(dir, util);
  again.loadProgress();
  EXPECT_EQ(again.progress, gp.progress);
}

// ----- Rank table

std::vector<int64_t> durations(const RankTotal& t) {
  std::vector<int64_t> out;
  for (const auto& r : t) out.push_back(r.total_duration);
  return out;
}

TEST_F(StoreTest, RankSortsByDurationOnlyAndBadgesTheBestAndTies) {
  GlobalRank gr(dir, util);
  gr.loadRank();
  // There is no best record to compare with yet, so the answer is false and no entry may be read.
  EXPECT_FALSE(gr.checkTopRecord(RankRecord{}));  // empty table

  // The scores run against the durations: the 60 s record has the most points and the 90 s one has
  // none, so sorting by score would put "c" first.
  RankRecord r30{30, 100, "a"}, r90{90, 0, "b"}, r60{60, 999, "c"};
  gr.addRankRecord(r30);
  // checkTopRecord is asked after the record was added, so the best it is compared with may be the
  // record itself. That is why 30 passes when alone, while 60 fails once 90 is in the table.
  EXPECT_TRUE(gr.checkTopRecord(r30));  // the first game ever gets the badge
  gr.addRankRecord(r90);
  EXPECT_TRUE(gr.checkTopRecord(r90));
  gr.addRankRecord(r60);
  EXPECT_FALSE(gr.checkTopRecord(r60));
  EXPECT_EQ(durations(gr.rank_total), (std::vector<int64_t>{90, 60, 30}));

  // A tie with the best gets the badge and stands behind the older record.
  RankRecord tie{90, 5, "d"};
  gr.addRankRecord(tie);
  // The badge goes by duration and not by place, since "d" stands second here.
  EXPECT_TRUE(gr.checkTopRecord(tie));
  EXPECT_EQ(gr.rank_total[0].record_time, "b");
  EXPECT_EQ(gr.rank_total[1].record_time, "d");
  // A tie in the middle also lands behind its equals.
  gr.addRankRecord({60, 1, "e"});
  // The table is now 90 b, 90 d, 60 c, 60 e, 30 a.
  EXPECT_EQ(gr.rank_total[2].record_time, "c");
  EXPECT_EQ(gr.rank_total[3].record_time, "e");

  // Score plays no part: 61 s and 0 points leads 60 s and 500 points.
  GlobalRank scores(path("other"), util);
  scores.addRankRecord({60, 500, "x"});
  scores.addRankRecord({61, 0, "y"});
  EXPECT_EQ(durations(scores.rank_total), (std::vector<int64_t>{61, 60}));

  ASSERT_TRUE(gr.saveRank());
  EXPECT_TRUE(read("game_rank.json").starts_with(R"([{"total_duration":90,"total_score":0,"record_time":"b"},)"));
  GlobalRank again(dir, util);
  again.loadRank();
  // Equality covers the order as well, so the records with equal durations must come back in the
  // order they were saved.
  EXPECT_EQ(again.rank_total, gr.rank_total);
}

// ----- Archives

struct ArchiveTest : test::PersistFixture {
  ArchiveTest() { context.provide<FrameCapture>(&capture); }
  // The context outlives capture, which is destroyed right after this body, so the pointer has to
  // be withdrawn first.
  ~ArchiveTest() override { context.provide<FrameCapture>(nullptr); }

  // A new game begun from the lobby and saved once play starts in `level`.
  void start_game(GameScene level, const std::string& who) {
    // Without this call the save would rewrite the current archive instead of adding one, which is
    // what a resumed game relies on.
    ga.addArchive();
    play(level, who);
  }
  void play(GameScene level, const std::string& who) {
    ArchiveGameState s;
    s.game_mode = level == GameScene::LEVEL_ENDLESS ? GameMode::ENDLESS : GameMode::STORY;
    s.game_level = level;
    // The player's name is the map key, which lets the tests tell which game an archive holds
    // after the ids have changed.
    s.players[who] = PlayerInfo{who, PlayerType::P1, CharacterType::FOX, false, 3, 2, 0, 10};
    s.total_duration = 42;
    ga.updateCurrentArchive(s);
    // A failed ASSERT leaves only this helper, not the test that called it; the test runs on with
    // the failure recorded.
    ASSERT_TRUE(ga.saveArchive(true, kArchiveSnapshotSize));
  }
  // ordered_json keeps the keys in file order, where the plain json type would sort them and hide
  // a changed order.
  ordered_json file() const { return ordered_json::parse(read("archive/game_save.json")); }

  test::FakeCapture capture;
  GlobalArchive ga{dir, util};
};

TEST_F(ArchiveTest, NewGamesGetTheirOwnArchiveAndPicture) {
  ga.loadArchive();
  EXPECT_TRUE(logged("GlobalAchive archive dir not exist, create the dir: " + ga.archiveDir()));
  EXPECT_TRUE(logged("GlobalAchive loadArchive file not exist, maybe the first launch"));
  EXPECT_TRUE(files::is_directory(ga.archiveDir()));

  set_time(2022, 11, 23, 0, 0, 7);
  start_game(GameScene::LEVEL1_1, "zephyrkin_0");
  start_game(GameScene::LEVEL_ENDLESS, "zephyrkin_1");  // the same second
  ASSERT_EQ(ga.archive_total.size(), 2u);
  const Archive& first = ga.archive_total[0];
  const Archive& second = ga.archive_total[1];
  // The time part is hours, minutes and seconds run together as one number without leading zeros,
  // so 00:00:07 becomes 7.
  EXPECT_EQ(first.update_time, "20221123_7");
  EXPECT_EQ(first.game_snapshot, ga.archiveDir() + "/snapshot_20221123_7.png");
  // Both games were saved within the same second, so the time alone cannot name the picture; a
  // shared name would make the second overwrite the first.
  EXPECT_NE(first.game_snapshot, second.game_snapshot);
  EXPECT_TRUE(files::exists(first.game_snapshot));
  EXPECT_TRUE(files::exists(second.game_snapshot));
  EXPECT_EQ(first.game_level, GameScene::LEVEL1_1);
  EXPECT_EQ(first.players.count("zephyrkin_0"), 1u);
  EXPECT_EQ(second.game_level, GameScene::LEVEL_ENDLESS);
  EXPECT_EQ(file()["1"]["game_level"], 12);
  EXPECT_TRUE(logged("GlobalAchive saveArchive file success, text: {\"0\":{\"archive_id\":\"0\","));

  // Keys of each record in their fixed order.
  std::vector<std::string> keys;
  // The parsed document needs a name of its own: items() only refers into it, and looping over
  // file()["0"] directly would leave the loop on a destroyed temporary before C++23.
  ordered_json saved = file();
  for (const auto& [k, v] : saved["0"].items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"archive_id", "is_network_game", "game_mode", "game_level",
                                            "game_snapshot", "players", "monsters", "total_duration",
                                            "update_time"}));
}

TEST_F(ArchiveTest, ResumingRewritesTheSameArchive) {
  ga.loadArchive();
  start_game(GameScene::LEVEL0, "a");
  start_game(GameScene::LEVEL2_1, "b");
  GlobalArchive later(dir, util);  // the next run of the game
  later.loadArchive();
  ASSERT_EQ(later.archive_total, ga.archive_total);

  // Resuming means choosing an entry as current_archive, turning it into a game state, and later
  // saving that state back. As addArchive is not called, entry 1 is replaced and the count stays
  // 2.
  later.current_archive = later.archive_total[1];
  ArchiveGameState resumed = later.applyCurrentArchive();
  EXPECT_EQ(resumed.game_level, GameScene::LEVEL2_1);
  EXPECT_EQ(resumed.players.at("b").lives, 3);
  set_time(2022, 11, 24, 9, 5, 7);
  // Forget the pictures of the two earlier saves, so that the single path expected below belongs
  // to this one.
  capture.paths.clear();
  resumed.game_level = GameScene::LEVEL2_2;
  later.updateCurrentArchive(resumed);
  ASSERT_TRUE(later.saveArchive());
  ASSERT_EQ(later.archive_total.size(), 2u);
  // 9 h, 5 min and 7 s give 9 * 10000 + 5 * 100 + 7 = 90507.
  EXPECT_EQ(later.archive_total[1].update_time, "20221124_90507");
  EXPECT_EQ(later.archive_total[1].game_level, GameScene::LEVEL2_2);
  ASSERT_EQ(capture.paths.size(), 1u);
  // The picture keeps the name from its first save although update_time has moved on. The capture
  // is aimed at a ".part" name, not at the finished picture.
  EXPECT_TRUE(capture.paths[0].starts_with(ga.archive_total[1].game_snapshot + ".part"));
  EXPECT_EQ(later.archive_total[0], ga.archive_total[0]);
}

TEST_F(ArchiveTest, RemovingRenumbersAndKeepsPicturesOfTheRest) {
  ga.loadArchive();
  for (auto who : {"a", "b", "c"}) {
    start_game(GameScene::LEVEL1_2, who);
    clock.advance(1);
  }
  std::string pic0 = ga.archive_total[0].game_snapshot, pic1 = ga.archive_total[1].game_snapshot,
              pic2 = ga.archive_total[2].game_snapshot;
  // The archive of "c" moves from id 2 to id 1, but its picture is not renamed, so a picture's
  // name says nothing about the id.
  ga.removeArchive("1");
  ASSERT_TRUE(ga.saveArchive(false));
  ASSERT_EQ(ga.archive_total.size(), 2u);
  EXPECT_EQ(ga.archive_total[1].archive_id, "1");
  EXPECT_EQ(ga.archive_total[1].players.count("c"), 1u);
  EXPECT_EQ(ga.archive_total[1].game_snapshot, pic2);
  EXPECT_FALSE(files::exists(pic1));
  EXPECT_TRUE(files::exists(pic0));
  EXPECT_TRUE(files::exists(pic2));
  EXPECT_EQ(file()["1"]["archive_id"], "1");
  EXPECT_FALSE(file().contains("2"));

  ga.removeArchive("7");   // no such archive
  ga.removeArchive("01");  // not an id
  // Read as a number, "01" would be 1 and would take away the archive of "c"; ids have to match as
  // text.
  EXPECT_EQ(ga.archive_total.size(), 2u);
  ga.removeArchive("0");
  // The first removal has renumbered the last archive from 1 to 0, so the same id now names it.
  ga.removeArchive("0");
  ASSERT_TRUE(ga.saveArchive(false));
  EXPECT_EQ(read("archive/game_save.json"), "{}");
}

TEST_F(ArchiveTest, PicturesSurviveAMovedOrRestoredDataDirectory) {
  ga.loadArchive();
  start_game(GameScene::LEVEL1_1, "zephyrkin_0");
  const std::string name = std::filesystem::path(ga.current_archive.game_snapshot).filename().string();
  // The whole data directory goes somewhere else (a new machine, a restored backup).
  const std::string moved = dir + "_moved";
  // Files left by an interrupted run would make the copy throw, as it is not told to overwrite.
  std::filesystem::remove_all(moved);
  std::filesystem::copy(dir, moved, std::filesystem::copy_options::recursive);
  // With the old files gone, a store that still followed the saved absolute path would find no
  // picture.
  std::filesystem::remove_all(path("archive"));
  GlobalArchive there(moved, util);
  there.loadArchive();
  ASSERT_EQ(there.archive_total.size(), 1u);
  EXPECT_NE(ga.current_archive.game_snapshot, there.archive_total[0].game_snapshot);
  EXPECT_EQ(there.archive_total[0].game_snapshot, moved + "/archive/" + name);
  EXPECT_TRUE(files::exists(there.archive_total[0].game_snapshot));
  EXPECT_TRUE(there.isOwnSnapshotPath(there.archive_total[0].game_snapshot));
  EXPECT_FALSE(logged("cleared"));  // nothing of the file was refused or set aside
  // Just the JSON file and one picture.
  EXPECT_EQ(files::list_files(moved + "/archive").size(), 2u);
  // The picture found here is the one a deletion takes away.
  there.removeArchive("0");
  EXPECT_FALSE(files::exists(moved + "/archive/" + name));
  std::filesystem::remove_all(moved);
}

TEST_F(ArchiveTest, RemovingNeverDeletesAPictureOutsideTheArchive) {
  write("precious.png", "mine");
  write("archive/notes.txt", "mine");
  // Record 0 points outside the archive, record 1 at a file inside it that is no snapshot. Record
  // 2 contains a snapshot name but resolves to archive/notes.txt once each ".." is applied, so
  // looking at the start or the middle of the text is not enough.
  write("archive/game_save.json",
        fmt::format(R"({{"0":{{"archive_id":"0","game_snapshot":"{}"}},"1":{{"archive_id":"1","game_snapshot":"{}"}},)"
                    R"("2":{{"archive_id":"2","game_snapshot":"{}/archive/../archive/snapshot_x.png/../notes.txt"}}}})",
                    path("precious.png"), path("archive/notes.txt"), dir));
  ga.loadArchive();
  // The records hold only two fields each and still load; the rest may be absent.
  ASSERT_EQ(ga.archive_total.size(), 3u);
  for (const auto& a : ga.archive_total) EXPECT_EQ(a.game_snapshot, "");  // cleared on load
  // Even a path handed in later (a hand-made record) is refused.
  ga.archive_total[0].game_snapshot = path("precious.png");
  ga.archive_total[1].game_snapshot = path("archive/notes.txt");
  // The higher id goes first, because removing "0" would renumber "1".
  ga.removeArchive("1");
  ga.removeArchive("0");
  EXPECT_TRUE(logged("GlobalAchive removeArchive, snapshot left alone: " + path("precious.png")));
  EXPECT_EQ(read("precious.png"), "mine");
  EXPECT_EQ(read("archive/notes.txt"), "mine");
  ga.current_archive.game_snapshot = path("precious.png");
  // The save itself succeeds, but no capture is requested, since it would have overwritten the
  // file named here.
  ASSERT_TRUE(ga.saveArchive(true));
  EXPECT_TRUE(capture.paths.empty());
  EXPECT_EQ(read("precious.png"), "mine");
}

}  // namespace
}  // namespace zk
