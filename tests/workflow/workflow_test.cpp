/*
 * Exercises the workflow and scene transitions in headless games on a simulated clock. Most tests
 * build a GameFixture, settle it on the home scene, request a transfer and then step or settle
 * before reading the workflow's fields, the mask or the settings overlay. A transfer spans many
 * frames, so what holds right after the request differs from what holds once it has settled, and
 * several tests check both moments.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "engine/audio/music_player.h"
#include "engine/render/color_rect.h"
#include "engine/ui/base_button.h"
#include "global/global_setting.h"
#include "global/setting.h"
#include "scene/home.h"
#include "tests/workflow/game_fixture.h"

namespace zk {
namespace {

using test::GameFixture;

TEST(GameWorkflowTest, ClientIdForm) {
  EXPECT_EQ(GameWorkflow::makeClientId("192.168.1.20", "20221122_210101"),
            "zephyrkin_192.168.1.20_20221122_210101");
  // An empty address keeps both separators, which gives the double underscore.
  EXPECT_EQ(GameWorkflow::makeClientId("", "20221122_210101"), "zephyrkin__20221122_210101");
  GameFixture g;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(g.workflow().client_id.rfind("zephyrkin_", 0), 0u);
}

TEST(GameWorkflowTest, ResetGameKeepsRoomMonstersAndDuration) {
  GameFixture g;
  auto& wf = g.workflow();
  // The flags, mode, level and player map are first moved off their reset values; otherwise a
  // reset that did nothing would pass.
  wf.room_info.room_title = "room";
  wf.monster_info_map["monster_1"] = MonsterInfo{};
  wf.total_duration = 77;
  wf.is_network_game = true;
  wf.game_mode = GameMode::ENDLESS;
  wf.game_level = GameScene::LEVEL2_2;
  wf.game_playing = true;
  wf.is_room_host = true;
  wf.player_info_map["p"] = PlayerInfo{};
  GameBoot::fill_local_seats(g.context, 2, 1);
  wf.resetGame();
  EXPECT_EQ(wf.room_info.room_title, "room");
  EXPECT_EQ(wf.monster_info_map.size(), 1u);
  EXPECT_EQ(wf.total_duration, 77);
  EXPECT_FALSE(wf.is_network_game);
  EXPECT_EQ(wf.game_mode, GameMode::STORY);
  EXPECT_EQ(wf.game_level, GameScene::LEVEL0);
  EXPECT_FALSE(wf.game_playing);
  EXPECT_FALSE(wf.is_room_host);
  EXPECT_TRUE(wf.player_pick_map.empty());
  EXPECT_TRUE(wf.occupied_player_type_map.empty());
  EXPECT_TRUE(wf.player_info_map.empty());
}

TEST(GameWorkflowTest, SceneFieldsFollowTransfersButNotTheSettingsOverlay) {
  GameFixture g;
  g.settle();
  auto& wf = g.workflow();
  EXPECT_EQ(wf.cur_game_scene, GameScene::HOME);
  ASSERT_TRUE(wf.isMusicPlaying());  // the home screen asks for its theme
  wf.transferScene(GameScene::LOBBY);
  // Read before any frame is stepped, so the stop has to happen inside transferScene itself.
  EXPECT_FALSE(wf.isMusicPlaying());  // a real change stops the music at once
  g.settle();
  EXPECT_EQ(wf.cur_game_scene, GameScene::LOBBY);
  EXPECT_EQ(wf.pre_game_scene, GameScene::HOME);

  // Music is started by hand so that the last check can show that opening and closing the overlay
  // leaves it playing.
  wf.playMusic();
  int shown = 0, hidden = 0;
  g.transition().setting_show.connect([&] { ++shown; });
  g.transition().setting_hide.connect([&] { ++hidden; });
  wf.transferScene(GameScene::SETTING, true);
  g.settle();
  EXPECT_TRUE(g.context.get<Setting>().visible());
  EXPECT_EQ(shown, 1);
  // Closing the overlay is a transfer to the scene already current, again with the overlay flag.
  // The current and previous scene fields must come out unchanged.
  wf.transferScene(wf.cur_game_scene, true);
  g.settle();
  EXPECT_FALSE(g.context.get<Setting>().visible());
  EXPECT_EQ(hidden, 1);
  EXPECT_EQ(wf.cur_game_scene, GameScene::LOBBY);
  EXPECT_EQ(wf.pre_game_scene, GameScene::HOME);
  EXPECT_TRUE(wf.isMusicPlaying());
}

TEST(GameWorkflowTest, ASecondTransferWhileOneRunsIsRefused) {
  GameFixture g;
  g.settle();
  auto& wf = g.workflow();
  auto* home = g.tree.current_scene();
  auto* local = home->find_as<BaseButton>("UI/MainMenu/LocalGameButton");
  auto* network = home->find_as<BaseButton>("UI/MainMenu/NetworkGameButton");
  ASSERT_NE(local, nullptr);
  ASSERT_NE(network, nullptr);
  // A double press, and a press of the other button before the mask has covered the screen.
  local->press();
  // One frame gets the first transfer under way but does not finish it, so the requests below meet
  // a running transition.
  g.tree.step();
  local->press();
  network->press();
  EXPECT_FALSE(wf.transferScene(GameScene::LEVEL1_1));
  EXPECT_FALSE(wf.transferScene(GameScene::SETTING, true));
  g.settle();
  EXPECT_EQ(wf.cur_game_scene, GameScene::LOBBY);
  EXPECT_EQ(wf.pre_game_scene, GameScene::HOME);
  // The network button was pressed during the transfer, so this shows that a refused press leaves
  // no trace in the workflow.
  EXPECT_FALSE(wf.is_network_game);
  EXPECT_FALSE(g.context.get<Setting>().visible());
  // So the lobby's way back leads home.
  auto* back = g.tree.current_scene()->find_as<BaseButton>("UI/BackButton");
  ASSERT_NE(back, nullptr);
  back->press();
  g.settle();
  EXPECT_EQ(wf.cur_game_scene, GameScene::HOME);
  EXPECT_NE(dynamic_cast<Home*>(g.tree.current_scene()), nullptr);
}

TEST(SceneTransitionTest, AnOverlappingRequestCannotUncoverTheSceneEarly) {
  GameFixture g;
  g.settle();
  auto& t = g.transition();
  auto* mask = t.find_as<ColorRect>("ColorRectMask");
  ASSERT_TRUE(t.changeSceneSmoothly(GameScene::LOBBY));
  // Ten frames put the second request in the middle of the first transition.
  g.tree.step_frames(10);
  EXPECT_FALSE(t.changeSceneSmoothly(GameScene::HOME));
  // The one transition runs its whole course: covered until the lobby is built and shown.
  int uncovered_before_lobby = 0;
  for (int i = 0; i < 120 && t.is_running(); ++i) {
    g.tree.step();
    // is_running is read again after the step, because the frame that lifts the mask may also end
    // the transition and must not count as early.
    if (!mask->visible() && t.is_running()) ++uncovered_before_lobby;
  }
  EXPECT_EQ(uncovered_before_lobby, 0);
  // Shows that the loop ended because the transition finished, not because it reached the
  // 120-frame cap.
  EXPECT_FALSE(t.is_running());
  EXPECT_FALSE(mask->visible());
  EXPECT_EQ(g.tree.current_scene()->name(), "Lobby");
}

TEST(GameWorkflowTest, StartUpRemovesWhatAKilledSaveLeftBehind) {
  namespace fs = std::filesystem;
  // The directory is made by hand because the leftovers must be in place before the game boots.
  const std::string dir = (fs::temp_directory_path() / ("zk_boot_" + std::to_string(::getpid()))).string();
  fs::remove_all(dir);
  fs::create_directories(dir + "/archive");
  const std::vector<std::string> stale = {"game_setting.json.zksave-Ab12Cd", "archive/game_save.json.zksave-xY34zW",
                                          "archive/snapshot_20260101_101010.png.part",
                                          "archive/snapshot_20260101_101010.png.part.tmp"};
  // Each name survives for its own reason: the first looks like a leftover save but is fresh, the
  // second is old but is not a snapshot, and the third matches no leftover pattern.
  const std::vector<std::string> kept = {"game_progress.json.zksave-Fresh1", "archive/holiday.png.part",
                                         "my_notes.txt"};
  for (const auto& n : stale) std::ofstream(dir + "/" + n) << "half";
  for (const auto& n : kept) std::ofstream(dir + "/" + n) << "keep";
  auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
  // The times are set back after the writing, since writing would make the files new again. Five
  // minutes is old enough for removal.
  for (const auto& n : stale) fs::last_write_time(dir + "/" + n, old);
  fs::last_write_time(dir + "/archive/holiday.png.part", old);
  fs::last_write_time(dir + "/my_notes.txt", old);
  {
    // The inner scope ends this game before the directory is examined.
    Context context;
    SceneTree tree{context, std::make_unique<SimulatedClock>(), 3};
    CommandLine options;
    options.headless = true;
    options.data_dir = dir;
    GameBoot::boot(tree, context, options);
  }
  for (const auto& n : stale) EXPECT_FALSE(fs::exists(dir + "/" + n)) << n;
  for (const auto& n : kept) EXPECT_TRUE(fs::exists(dir + "/" + n)) << n;
  fs::remove_all(dir);
}

TEST(GameWorkflowTest, MusicTrackPerSceneAndPhase) {
  // The flag changes the track only where a scene has a second phase: the boss level switches to
  // another file, while LEVEL2_3 keeps its region track even with true.
  EXPECT_EQ(GameWorkflow::musicTrackFor(GameScene::LEVEL_BOSS, true), "music/boss_phase2.mid");
  EXPECT_EQ(GameWorkflow::musicTrackFor(GameScene::LEVEL_BOSS, false), "music/boss.mid");
  EXPECT_EQ(GameWorkflow::musicTrackFor(GameScene::LEVEL2_3, true), "music/region2.mid");
  EXPECT_EQ(GameWorkflow::musicTrackFor(GameScene::SETTING, false), "");
  GameFixture g;
  auto& wf = g.workflow();
  // The field is set directly, without a transfer, because playMusic chooses the track from
  // cur_game_scene.
  wf.cur_game_scene = GameScene::LEVEL1_2;
  wf.playMusic(true);
  auto& music = g.context.get<MusicPlayer>();
  EXPECT_EQ(music.track(), "music/region1.mid");
  EXPECT_TRUE(music.looping());
  EXPECT_DOUBLE_EQ(music.volume_db(), -10.0);
  // The track name for this scene is empty, so playMusic must leave nothing playing, even though a
  // track was running before.
  wf.cur_game_scene = GameScene::SETTING;
  wf.playMusic();
  EXPECT_FALSE(wf.isMusicPlaying());
}

TEST(GameWorkflowTest, OneGamepadKeepsThePointerTwoHideIt) {
  GameFixture g;
  auto& wf = g.workflow();
  auto& setting = g.context.get<GlobalSetting>().setting;
  // Each call passes the full list of connected pads. One pad leaves gamepad mode off, two turn it
  // on and hide the pointer, and an empty list turns it off again.
  wf.detectGamepads({"pad A"});
  EXPECT_FALSE(setting.gamepad);
  EXPECT_TRUE(wf.pointer_visible);
  wf.detectGamepads({"pad A", "pad B"});
  EXPECT_TRUE(setting.gamepad);
  EXPECT_FALSE(wf.pointer_visible);
  wf.detectGamepads({});
  EXPECT_FALSE(setting.gamepad);
}

// Counts constructions through the caller's integer, which must outlive the constructor call.
struct Probe : Node2D {
  explicit Probe(int* built) : Node2D("Probe") { ++*built; }
};

TEST(SceneTransitionTest, FinishedOnlyForLevelsAfterTheMaskIsLifted) {
  GameFixture g;
  g.settle();
  int built = 0, finished = 0;
  bool mask_hidden_when_finished = false;
  auto& t = g.transition();
  // Replaces the real level with the probe, so each build of LEVEL1_1 is counted.
  t.set_scene_factory(GameScene::LEVEL1_1, [&] { return std::make_unique<Probe>(&built); });
  auto* mask = t.find_as<ColorRect>("ColorRectMask");
  ASSERT_NE(mask, nullptr);
  t.scene_transition_finished.connect([&] {
    ++finished;
    // Overwritten at every emission, so the final check sees the mask as it was at the last one.
    mask_hidden_when_finished = !mask->visible();
  });

  struct Case {
    GameScene scene;
    int finished_after;
  };
  // The expected numbers are running totals. The lobby and LEVEL_TAIL leave the count at 0,
  // LEVEL1_1 and its replay raise it to 1 and 2, home keeps it at 2, and the endless level makes
  // it 3.
  for (Case c : {Case{GameScene::LOBBY, 0}, Case{GameScene::LEVEL_TAIL, 0},
                 Case{GameScene::LEVEL1_1, 1}, Case{GameScene::LEVEL1_1, 2},
                 Case{GameScene::HOME, 2}, Case{GameScene::LEVEL_ENDLESS, 3}}) {
    g.workflow().transferScene(c.scene);
    // A single frame after the request is enough for the mask to be visible.
    g.tree.step();
    EXPECT_TRUE(mask->visible());
    g.settle();
    EXPECT_EQ(finished, c.finished_after) << game_scene_name(c.scene);
  }
  EXPECT_TRUE(mask_hidden_when_finished);
  EXPECT_EQ(built, 2);  // a replay builds a fresh instance
}

TEST(SceneTransitionTest, SettingsOpenAndCloseOverAPausedLevel) {
  GameFixture g;
  g.settle();
  // The tree is paused directly with the home scene current. The overlay's transition has to
  // advance although the tree is paused, and closing it must not lift the pause.
  g.tree.set_paused(true);
  auto& wf = g.workflow();
  wf.transferScene(GameScene::SETTING, true);
  g.settle();
  EXPECT_TRUE(g.context.get<Setting>().visible());
  wf.transferScene(wf.cur_game_scene, true);
  g.settle();
  EXPECT_FALSE(g.context.get<Setting>().visible());
  EXPECT_TRUE(g.tree.paused());
}

}  // namespace
}  // namespace zk
