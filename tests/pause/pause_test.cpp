/*
 * Drives whole levels through the LevelGame harness and checks what pausing, losing, winning,
 * replaying and leaving do to the play, the dialogs, the player records and the stored files. A
 * test brings a level up, calls a handler or presses a HUD button, and then reads the level, its
 * HUD and the shared game state. Game time is advanced by hand with step, seconds, settle or
 * step_until, so a check placed before such a call sees what the handler did at once, and one
 * placed after it sees what timers and animations made of it. Network cases set is_network_game
 * and is_room_host themselves, so a single process can play the host or a guest.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include <SDL2/SDL_keycode.h>

#include "element/monster.h"
#include "element/monster_pivot.h"
#include "element/player.h"
#include "element/prop.h"
#include "engine/core/timer.h"
#include "engine/render/animated_sprite.h"
#include "engine/render/canvas.h"
#include "engine/render/sprite.h"
#include "engine/ui/button.h"
#include "engine/ui/control.h"
#include "engine/ui/texture_button.h"
#include "global/global_archive.h"
#include "global/global_progress.h"
#include "global/global_util.h"
#include "global/setting.h"
#include "tests/pause/pause_fixture.h"

namespace zk {
namespace {

using test::LevelGame;
using test::LogLines;
using test::SentMessages;

// Takes a snapshot of the body positions by monster id, to be compared with a later one. A monster
// whose pivot is gone or has no body is left out, so the map can be empty, and two empty maps are
// equal.
std::map<std::string, Vec2> monster_places(BaseLevel* level) {
  std::map<std::string, Vec2> places;
  for (const auto& [id, ref] : level->monster_node_map)
    if (MonsterPivot* m = ref.get())
      if (Monster* body = m->getMonster()) places[id] = body->levelPosition();
  return places;
}

// The same two values, the monster positions and the prop timer, are compared first across two
// seconds of pause and then across two seconds of play.
TEST(PauseTest, PauseFreezesThePlayButTheDialogRunsAndContinueResumes) {
  LevelGame g("level1_1", 1, 0);
  ASSERT_TRUE(g.start());
  BaseLevel* level = g.level();
  HUD* hud = level->hud();
  g.seconds(1.0);

  g.press("ui_pause");
  ASSERT_TRUE(level->isPaused());
  EXPECT_TRUE(hud->pauseContinueButton()->has_focus());
  auto frozen = monster_places(level);
  // Without a monster in the snapshot the equality check below would pass and prove nothing.
  ASSERT_FALSE(frozen.empty());
  double prop_wait = level->prop_generate_timer->time_left();
  g.seconds(2.0);
  EXPECT_EQ(monster_places(level), frozen);
  EXPECT_DOUBLE_EQ(level->prop_generate_timer->time_left(), prop_wait);
  // The panel's pop-in ran to the end although the game stands still.
  EXPECT_NEAR(hud->pausePanel()->scale().x, 1.0, 1e-6);
  // Continue does not hide the dialog at once: it is still visible after both presses, and 0.2
  // seconds later it is gone and the tree runs again.
  hud->pauseContinueButton()->press();
  hud->pauseContinueButton()->press();  // a second press while it closes changes nothing
  EXPECT_TRUE(hud->pauseDialog()->visible());
  g.seconds(0.2);
  EXPECT_FALSE(hud->pauseDialog()->visible());
  EXPECT_FALSE(g.game.tree.paused());
  g.seconds(2.0);
  EXPECT_NE(monster_places(level), frozen);
  // The timer has to go on from its frozen value; one restarted with a longer wait would fail
  // here.
  EXPECT_LT(level->prop_generate_timer->time_left(), prop_wait);
}

// Both halves send the same loss of focus. The local level pauses, while the network level, even
// on the host, neither pauses nor sends the pause message.
TEST(PauseTest, LosingTheWindowFocusPausesALocalLevelOnly) {
  {
    LevelGame g("level1_1", 1, 0);
    ASSERT_TRUE(g.start());
    auto& input = g.game.context.get<InputMap>();
    input.handle_event(InputEvent::key(SDLK_j, true));  // held while the window goes
    input.handle_event(InputEvent::window_focus(false));
    g.step();
    EXPECT_TRUE(g.level()->isPaused());
    g.step();
    EXPECT_FALSE(input.is_action_pressed("fly_j"));  // nothing stays held from before
    input.handle_event(InputEvent::window_focus(true));  // coming back leaves the pause dialog up
    g.step(5);
    EXPECT_TRUE(g.level()->isPaused());
  }
  {
    LevelGame g("level1_1", 1, 0);
    ASSERT_TRUE(g.start());
    SentMessages sent;
    g.game.context.provide<NetSender>(&sent);
    // The flags are set after start(), so the level comes up as a local one and counts as a
    // network game only from here on.
    g.wf().is_network_game = true;
    g.wf().is_room_host = true;
    g.game.context.get<InputMap>().handle_event(InputEvent::window_focus(false));
    g.step(5);
    EXPECT_FALSE(g.level()->isPaused());
    EXPECT_EQ(std::count(sent.methods.begin(), sent.methods.end(), std::string(API_PAUSE)), 0);
    // Locals are destroyed in reverse order, so sent goes before g does. Withdrawing the pointer
    // keeps the game from holding the address of a dead object.
    g.game.context.provide<NetSender>(nullptr);
  }
}

// Three moments at which a pause must not take hold: before play starts, once the clue is out, and
// with the completion dialog up.
TEST(PauseTest, NoPausingBeforePlayOnceTheClueShowsOrAfterTheEnd) {
  {
    LevelGame g("level1_1", 1, 0);
    // Stops as soon as the level node exists, instead of waiting with start(), so the handler
    // below is called before play has begun.
    ASSERT_TRUE(g.game.tree.step_until([&] { return g.level() != nullptr; }, 600));
    g.level()->on_pause_button_pressed();
    EXPECT_FALSE(g.game.tree.paused());
  }
  {
    LevelGame g("level1_3", 1, 0);
    ASSERT_TRUE(g.start());
    g.level()->showClue();
    // The key and the button handler are both tried, since each is a way into the pause.
    g.press("ui_pause");
    g.level()->on_pause_button_pressed();
    EXPECT_FALSE(g.game.tree.paused());
  }
  {
    LevelGame g("level1_1", 1, 0);
    ASSERT_TRUE(g.start());
    g.loseLastLife(0);
    g.step();
    ASSERT_TRUE(g.level()->hud()->completeDialog()->visible());
    g.press("ui_pause");
    // Calls pause() directly, so the refusal has to come from pause() itself and cannot rest on a
    // check in the button handler.
    g.level()->pause();  // a late message from another device
    EXPECT_FALSE(g.game.tree.paused());
    EXPECT_FALSE(g.level()->hud()->pauseDialog()->visible());
  }
}

TEST(PauseTest, SettingsOpenOverThePausedLevelAndClosingFocusesContinue) {
  LevelGame g("level1_1", 1, 0);
  ASSERT_TRUE(g.start());
  BaseLevel* level = g.level();
  level->on_pause_button_pressed();
  level->hud()->pauseSettingButton()->press();
  g.game.settle();
  EXPECT_TRUE(g.game.context.get<Setting>().visible());
  EXPECT_TRUE(g.game.tree.paused());
  // The same pointer as before shows that the settings lie over the level and have not replaced
  // it.
  EXPECT_EQ(g.level(), level);

  // The level started with cut-scenes off, which the settings screen offers to save: leave unsaved.
  auto& setting = g.game.context.get<Setting>();
  // Leaving takes two answers: back raises the question about saving, and no closes the screen
  // without it. Time passes after each so that the next one finds its dialog ready.
  setting.on_back_button_pressed();
  g.seconds(0.5);
  setting.on_no_button_pressed();
  g.seconds(0.5);
  g.game.settle();
  EXPECT_FALSE(g.game.context.get<Setting>().visible());
  EXPECT_TRUE(level->isPaused());
  EXPECT_TRUE(level->hud()->pauseContinueButton()->has_focus());
}

TEST(PauseTest, ConfirmDialogNoReturnsTheFocusAndYesLeavesForHome) {
  LevelGame g("level1_1", 1, 0);
  ASSERT_TRUE(g.start());
  BaseLevel* level = g.level();
  HUD* hud = level->hud();
  level->pause();
  hud->pauseHomeButton()->press();
  ASSERT_TRUE(hud->confirmDialog()->visible());
  // The question opens with no focused, so confirming straight away stays in the level.
  EXPECT_TRUE(hud->confirmNoButton()->has_focus());
  g.step();
  g.press("ui_cancel");  // answers "no"
  g.seconds(0.2);
  EXPECT_FALSE(hud->confirmDialog()->visible());
  // The focus goes to continue, not to the home button that opened the question.
  EXPECT_TRUE(hud->pauseContinueButton()->has_focus());
  EXPECT_TRUE(level->isPaused());

  // No step is taken after yes: unpausing, the change of scene and the leaving flag all happen
  // within the press.
  hud->pauseHomeButton()->press();
  hud->confirmYesButton()->press();
  EXPECT_FALSE(g.game.tree.paused());
  EXPECT_EQ(g.wf().cur_game_scene, GameScene::HOME);
  EXPECT_TRUE(level->isLeaving());
}

// Once the level has ended there is nothing to lose: its home button leaves without asking,
// also when the completion dialog came up over a paused level.
TEST(PauseTest, HomeFromTheCompletionDialogLeavesWithoutAsking) {
  for (bool win : {false, true}) {
    SCOPED_TRACE(win);
    LevelGame g("level1_1", 1, 0);
    ASSERT_TRUE(g.start());
    BaseLevel* level = g.level();
    HUD* hud = level->hud();
    level->pause();
    // The level ends while the tree is still paused. The pause dialog has to give way within this
    // call, as the next check comes before any step.
    level->complete(win);
    EXPECT_FALSE(hud->pauseDialog()->visible());
    hud->completeHomeButton()->press();
    EXPECT_FALSE(hud->confirmDialog()->visible());
    EXPECT_FALSE(g.game.tree.paused());
    EXPECT_EQ(g.wf().cur_game_scene, GameScene::HOME);
    EXPECT_TRUE(level->isLeaving());
  }
}

// Enter on the completion dialog goes on with the game: next after a win, replay after a loss;
// a guest, who may choose neither, starts on home.
TEST(PauseTest, CompletionDialogFocusesNextOnAWinAndReplayOnALoss) {
  struct Case {
    const char* name;
    bool win, guest;
    // A pointer to a HUD getter lets a row name its button before any HUD exists; it is called on
    // the level's own HUD at the end of the loop.
    Button* (HUD::*focused)() const;
  };
  const Case cases[] = {
      {"win", true, false, &HUD::nextButton},
      {"loss", false, false, &HUD::completeReplayButton},
      {"guest win", true, true, &HUD::completeHomeButton},
      {"guest loss", false, true, &HUD::completeHomeButton},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelGame g("level1_1", 1, 0);
    // The guest flags are set before stepping until the level exists, so they already hold when it
    // appears. complete() is then called without waiting for play to start.
    if (c.guest) {
      g.wf().is_network_game = true;
      g.wf().is_room_host = false;
      ASSERT_TRUE(g.game.tree.step_until([&] { return g.level() != nullptr; }, 600));
    } else {
      ASSERT_TRUE(g.start());
    }
    g.level()->complete(c.win);
    EXPECT_TRUE((g.level()->hud()->*c.focused)()->has_focus());
  }
}

// Replay from either dialog starts the same level anew with the records it started with.
TEST(PauseTest, ReplayBuildsAFreshLevelWithTheStartingLivesAndScores) {
  // Each way takes a running level as far as the press on a replay button; the checks common to
  // both follow in the loop.
  const std::vector<std::pair<const char*, std::function<void(LevelGame&)>>> ways{
      {"pause", [](LevelGame& g) {
         g.level()->pause();
         g.level()->hud()->pauseReplayButton()->press();
       }},
      {"loss", [](LevelGame& g) {
         g.loseLastLife(0);
         g.loseLastLife(1);
         g.step();
         HUD* hud = g.level()->hud();
         // A failed ASSERT returns from this lambda only, so the loop below would still go on to
         // its own checks.
         ASSERT_TRUE(hud->completeDialog()->visible());
         EXPECT_TRUE(hud->completeReplayButton()->visible());
         hud->completeReplayButton()->press();
         hud->completeReplayButton()->press();  // only one replay
       }},
  };
  for (const auto& [name, replay] : ways) {
    SCOPED_TRACE(name);
    LevelGame g("level1_1", 2, 0);
    ASSERT_TRUE(g.start());
    // A NodeRef rather than a raw pointer, because the wait below asks whether the old level is
    // gone after it may have been freed.
    NodeRef<BaseLevel> old = g.level()->ref<BaseLevel>();
    // Moves the records away from their starting values, so that the checks at the end can tell a
    // reset from records that were never touched.
    g.record(0).score = 700;
    g.record(1).lives = 1;
    replay(g);
    EXPECT_FALSE(g.wf().game_playing);
    // Both conditions are needed: g.level() alone could be satisfied by the old level, and the old
    // one being gone does not mean that the new one is there.
    ASSERT_TRUE(g.game.tree.step_until([&] { return !old.get() && g.level(); }, 600));
    ASSERT_TRUE(g.start());
    EXPECT_FALSE(g.game.tree.paused());
    EXPECT_EQ(g.wf().cur_game_scene, GameScene::LEVEL1_1);
    EXPECT_EQ(g.record(0).score, 0);
    EXPECT_EQ(g.record(0).lives, kPlayerInitLives);
    EXPECT_EQ(g.record(1).lives, kPlayerInitLives);
    EXPECT_EQ(g.level()->monster_node_map.size(), 3u);
    // A loss noted by the old level must not show up in the new one.
    EXPECT_TRUE(g.level()->completions().empty());
  }
}

TEST(PauseTest, LossShowsTheFailurePanelWithASummaryPerSeat) {
  LevelGame g("level1_1", 2, 0);
  ASSERT_TRUE(g.start());
  // Set before the loss, so the summary has a score to count up to; after 1.5 seconds its text
  // must read 1250 in full.
  g.record(0).score = 1250;
  g.loseLastLife(0);
  g.loseLastLife(1);
  g.seconds(1.5);  // the panel pops in and the scores count up
  HUD* hud = g.level()->hud();
  ASSERT_TRUE(hud->completeDialog()->visible());
  EXPECT_EQ(hud->completePicture()->picture(), "ui/panel/failure.svg");
  EXPECT_EQ(hud->completeLabel()->key(), "level_failed");
  EXPECT_EQ(hud->levelLabel()->key(), "level_title_1_1");
  EXPECT_TRUE(hud->completeReplayButton()->has_focus());
  EXPECT_FALSE(hud->nextButton()->visible());
  EXPECT_FALSE(hud->rebornButton()->visible());  // no adverts on this device
  EXPECT_FALSE(hud->pauseButton()->visible());
  // Home and replay share the foot of the panel without overlapping.
  Rect home = hud->completeHomeButton()->rect(), replay = hud->completeReplayButton()->rect();
  EXPECT_LE(home.x + home.w, replay.x);
  // The outer edges add up to zero when the pair is centred on x = 0, as with a left edge at -200
  // and a right edge at 200.
  EXPECT_NEAR(home.x + (replay.x + replay.w), 0.0, 1e-9);

  EXPECT_TRUE(hud->playerSummary(PlayerType::P1).root->visible());
  EXPECT_TRUE(hud->playerSummary(PlayerType::P2).root->visible());
  // Only two seats are played, so the third summary stays hidden.
  EXPECT_FALSE(hud->playerSummary(PlayerType::P3).root->visible());
  EXPECT_EQ(hud->playerSummary(PlayerType::P1).score->text(), "1250");
  EXPECT_EQ(hud->playerSummary(PlayerType::P1).lives->text(), "0");
  EXPECT_NEAR(hud->completePanel()->scale().x, 1.0, 1e-6);
}

// Two ends fall due in the same step: the monsters are gone, which would bring out the clue in
// this level, and the last life is lost. The loss takes precedence.
TEST(PauseTest, ALossInTheFrameTheLastMonsterGoesBringsNoClueBehindTheDialog) {
  LevelGame g("level1_3", 1, 0);
  ASSERT_TRUE(g.start());
  BaseLevel* level = g.level();
  level->removeMonsters();
  g.loseLastLife(0);
  g.step();
  // Comparing the whole list also proves that the level ended just once.
  EXPECT_EQ(level->completions(), std::vector<bool>{false});
  EXPECT_EQ(level->hud()->completeLabel()->key(), "level_failed");
  EXPECT_FALSE(level->is_clue_showed);
  EXPECT_FALSE(level->clue_node.get()->visible());
  g.seconds(3.0);
  EXPECT_FALSE(level->hud()->controlHint()->visible());  // and no hint pointing at it
}

// The mode is changed after a normal start and the dialog is opened directly, so this covers the
// dialog's looks and not the way an endless level ends.
TEST(PauseTest, EndlessLossIsGameOver) {
  LevelGame g("level1_1", 1, 0);
  ASSERT_TRUE(g.start());
  g.wf().game_mode = GameMode::ENDLESS;
  g.level()->showCompleteDialog(false);
  HUD* hud = g.level()->hud();
  EXPECT_EQ(hud->completePicture()->picture(), "ui/panel/game_over.svg");
  EXPECT_EQ(hud->completeLabel()->key(), "level_game_over");
  EXPECT_FALSE(hud->nextButton()->visible());
}

TEST(PauseTest, WinSavesProgressThatNeverGoesDownAndNextCarriesTheRecords) {
  // LEVEL0 lies before the level being won, so the progress rises to LEVEL1_1; LEVEL2_2 lies
  // beyond it and must stay as it is.
  for (GameScene reached : {GameScene::LEVEL0, GameScene::LEVEL2_2}) {
    SCOPED_TRACE(to_int(reached));
    LevelGame g("level1_1", 1, 0);
    ASSERT_TRUE(g.start());
    auto& progress = g.game.context.get<GlobalProgress>();
    progress.progress.game_max_level = reached;
    g.record(0).score = 450;
    g.level()->removeMonsters();
    // In level1_1 one step without monsters ends the level; level1_3 would bring out its clue
    // first.
    g.step();
    HUD* hud = g.level()->hud();
    ASSERT_EQ(g.level()->completions(), std::vector<bool>{true});
    EXPECT_EQ(hud->completePicture()->picture(), "ui/panel/success.svg");
    EXPECT_TRUE(hud->nextButton()->visible());
    EXPECT_TRUE(hud->completeReplayButton()->visible());
    EXPECT_FALSE(hud->unlockNotice()->visible());

    GameScene expected = reached == GameScene::LEVEL0 ? GameScene::LEVEL1_1 : reached;
    EXPECT_EQ(progress.progress.game_max_level, expected);
    // A second object on the same directory reads what the win has written, so the check covers
    // the file and not just the values in memory.
    GlobalProgress stored(g.game.data_dir, g.game.context.get<GlobalUtil>());
    stored.loadProgress();
    EXPECT_EQ(stored.progress.game_max_level, expected);

    hud->nextButton()->press();
    // The scene changes within the press, but the new level can be used only after the tree has
    // settled and start() has returned.
    EXPECT_EQ(g.wf().cur_game_scene, GameScene::LEVEL1_2);
    g.game.settle();
    ASSERT_TRUE(g.start());
    EXPECT_EQ(g.level()->scene(), GameScene::LEVEL1_2);
    // Next carries the score over, whereas a replay puts it back to 0.
    EXPECT_EQ(g.record(0).score, 450);
  }
}

// The third level of a chapter leads to the first of the next one, and the boss follows LEVEL3_3.
// The tail and the endless level have no successor, so they lead home.
TEST(PauseTest, NextSceneFollowsTheStoryAndEndsAtHome) {
  EXPECT_EQ(BaseLevel::nextScene(GameScene::LEVEL0), GameScene::LEVEL1_1);
  EXPECT_EQ(BaseLevel::nextScene(GameScene::LEVEL1_3), GameScene::LEVEL2_1);
  EXPECT_EQ(BaseLevel::nextScene(GameScene::LEVEL3_3), GameScene::LEVEL_BOSS);
  EXPECT_EQ(BaseLevel::nextScene(GameScene::LEVEL_BOSS), GameScene::LEVEL_TAIL);
  EXPECT_EQ(BaseLevel::nextScene(GameScene::LEVEL_TAIL), GameScene::HOME);
  EXPECT_EQ(BaseLevel::nextScene(GameScene::LEVEL_ENDLESS), GameScene::HOME);
}

// The clue shows once the monsters are gone, is caught once, and its medal ends the level.
TEST(PauseTest, ClueIsCaughtOnceAndItsMedalWinsTheLevel) {
  struct Case {
    GameScene reached_before;  // the progress when the level is won
    bool unlock_notice;
  };
  // The same win brings the unlock notice when the player had come no further than LEVEL1_3, and
  // none when LEVEL2_1 had already been reached.
  for (Case c : {Case{GameScene::LEVEL1_3, true}, Case{GameScene::LEVEL2_1, false}}) {
    SCOPED_TRACE(to_int(c.reached_before));
    LevelGame g("level1_3", 2, 0);
    ASSERT_TRUE(g.start());
    BaseLevel* level = g.level();
    HUD* hud = level->hud();
    auto& progress = g.game.context.get<GlobalProgress>();
    progress.progress.game_max_level = c.reached_before;
    level->removeMonsters();
    g.step();
    ASSERT_TRUE(level->is_clue_showed);
    ASSERT_NE(level->clue_node.get(), nullptr);
    EXPECT_TRUE(level->clue_node.get()->visible());
    EXPECT_FALSE(hud->pauseButton()->visible());
    // In a level with a clue, clearing the monsters does not end it; that waits for the medal.
    EXPECT_TRUE(level->completions().empty());

    // Counts only the lines written from here on. It is made anew in each pass, and the former
    // sink returns when it goes out of scope.
    LogLines log;
    Player* first = level->player_node_map.get(LevelGame::id(0))->getPlayer();
    Player* second = level->player_node_map.get(LevelGame::id(1))->getPlayer();
    level->on_clue_body_entered(first);
    // The second player touches the clue with no step in between, before any animation could have
    // moved on. The medal must still be shown only once, which the log line proves.
    level->on_clue_body_entered(second);
    EXPECT_EQ(log.count("BaseLevel displayClueMedal"), 1);
    EXPECT_FALSE(level->clue_node.get()->visible());
    EXPECT_EQ(hud->clueMedalSprite()->animation(), "clue1");
    EXPECT_EQ(hud->clueMedalShine()->animation(), "clue1_shine");
    EXPECT_EQ(hud->clueMedalLabel()->key(), "level_1_clue");
    EXPECT_FALSE(hud->clueMedalButton()->visible());
    // The medal's button is hidden at first; after 2.1 seconds it is there and has the focus.
    g.seconds(2.1);
    EXPECT_FALSE(hud->controlHint()->visible());  // no pointing at a clue already caught
    ASSERT_TRUE(hud->clueMedalButton()->visible());
    EXPECT_TRUE(hud->clueMedalButton()->has_focus());

    hud->clueMedalButton()->press();
    // Repeats the hiding that the press has begun. The clue counts as found only when the closing
    // has run its course, and that is also when the level is won.
    level->hideClueMedal();
    EXPECT_EQ(log.count("BaseLevel hideClueMedal"), 1);
    EXPECT_FALSE(level->is_clue_found);
    g.seconds(1.0);
    EXPECT_TRUE(level->is_clue_found);
    EXPECT_FALSE(hud->clueMedal()->visible());
    EXPECT_EQ(level->completions(), std::vector<bool>{true});
    EXPECT_EQ(hud->unlockNotice()->visible(), c.unlock_notice);
    EXPECT_EQ(log.count("BaseLevel showUnlockNotice, text: unlock_endless_scene"),
              c.unlock_notice ? 1 : 0);
  }
}

TEST(PauseTest, ClueMedalLooksFollowTheScene) {
  struct Case {
    GameScene scene;
    std::string animation, shine, label;
  };
  // The looks go by chapter, so LEVEL2_3 gives clue2 with the label level_2_clue; the boss level
  // has names of its own.
  for (const Case& c : {Case{GameScene::LEVEL0, "clue0", "clue0_shine", "level_0_clue"},
                        Case{GameScene::LEVEL2_3, "clue2", "clue2_shine", "level_2_clue"},
                        Case{GameScene::LEVEL3_3, "clue3", "clue3_shine", "level_3_clue"},
                        Case{GameScene::LEVEL_BOSS, "clue_boss", "clue_boss_shine", "level_boss_clue"}}) {
    BaseLevel::ClueMedalLook look = BaseLevel::clueMedalLook(c.scene);
    EXPECT_EQ(look.animation, c.animation);
    EXPECT_EQ(look.shine, c.shine);
    EXPECT_EQ(look.label, c.label);
  }
}

// The local device writes the archive when the level starts and again on an update; a guest in a
// network game writes no file.
TEST(PauseTest, TheDecidingDeviceSavesTheGameWithThePlayTimeSoFar) {
  {
    LevelGame g("level1_1", 1, 0);
    ASSERT_TRUE(g.start());
    auto& archive = g.game.context.get<GlobalArchive>();
    ASSERT_TRUE(std::filesystem::exists(archive.filePath()));
    ASSERT_EQ(archive.archive_total.size(), 1u);
    EXPECT_EQ(archive.archive_total[0].game_level, GameScene::LEVEL1_1);
    int64_t before = g.wf().total_duration;
    g.record(0).score = 90;
    g.seconds(4.0);
    // The play time has to be added to the total before the file is written, because the stored
    // duration is compared below with the new total.
    g.level()->on_archive_update(false);
    EXPECT_GE(g.wf().total_duration - before, 4);
    GlobalArchive stored(g.game.data_dir, g.game.context.get<GlobalUtil>());
    stored.loadArchive();
    ASSERT_EQ(stored.archive_total.size(), 1u);
    EXPECT_EQ(stored.archive_total[0].total_duration, g.wf().total_duration);
    EXPECT_EQ(stored.archive_total[0].players.at(LevelGame::id(0)).score, 90);
  }
  {
    LevelGame g("level1_1", 1, 0);
    // Set before start(), so that the save made at the start of a level is already covered by the
    // guest rule.
    g.wf().is_network_game = true;
    g.wf().is_room_host = false;
    ASSERT_TRUE(g.start());
    EXPECT_FALSE(std::filesystem::exists(g.game.context.get<GlobalArchive>().filePath()));
  }
}

TEST(PauseTest, PlayTimeCountsIntoTheTotalDurationAndTheNextSave) {
  LevelGame g("level1_1", 1, 0);
  ASSERT_TRUE(g.start());
  const int64_t at_start = g.wf().total_duration;
  g.seconds(30.0);
  g.level()->removeMonsters();
  g.step();
  ASSERT_EQ(g.level()->completions(), std::vector<bool>{true});
  // Thirty seconds and one step may come out as 30 or 31. Play counted twice would give about 60
  // and break the upper limit.
  EXPECT_GE(g.wf().total_duration - at_start, 30);
  EXPECT_LE(g.wf().total_duration - at_start, 31);
  // The dialog's time is not play, and the next level's save carries the count.
  g.seconds(20.0);
  // Had the twenty seconds on the dialog been added when next is pressed, the total would exceed
  // the limit of after_win + 2 below.
  const int64_t after_win = g.wf().total_duration;
  g.level()->on_complete_next_button_pressed();
  // The scene is checked because g.level() may still return the old level, and level_ready because
  // a level exists before its play can start.
  ASSERT_TRUE(g.game.tree.step_until(
      [&] { return g.level() && g.level()->scene() == GameScene::LEVEL1_2 && g.level()->level_ready; }, 900));
  EXPECT_GE(g.wf().total_duration, after_win);  // and the next level's second before its play
  EXPECT_LE(g.wf().total_duration, after_win + 2);
  EXPECT_EQ(g.game.context.get<GlobalArchive>().current_archive.total_duration, g.wf().total_duration);
  // A level left from the pause dialog counts its play too.
  g.seconds(12.0);
  const int64_t before_replay = g.wf().total_duration;
  g.level()->pause();
  g.level()->pause_replay();
  // The total has grown as soon as pause_replay() returns, with no step in between.
  EXPECT_GE(g.wf().total_duration - before_replay, 12);
}

// Stands in for the drawn frame: remembers, for each picture taken, whether the players were in
// full sight in the last frame drawn.
struct PlayersInFrame : FrameCapture {
  // Set by the test after each frame and read when a picture is taken, so a picture is judged by
  // the frame drawn before it.
  bool drawn_with_players = false;
  std::vector<bool> pictures;
  bool save_png(const std::string& path, int, int) override {
    pictures.push_back(drawn_with_players);
    // A few bytes are enough, as the test asks only whether a file exists at the path.
    std::ofstream(path) << "png";
    return true;
  }
};

TEST(PauseTest, TheArchivePictureIsTakenOnceThePlayersHaveBeenDrawn) {
  LevelGame g("level1_1", 2, 0);
  PlayersInFrame frame;
  g.game.context.provide<FrameCapture>(&frame);
  g.game.context.get<GlobalArchive>().addArchive();  // as the lobby does for a new game
  auto draw = [&] {
    // Goes before the flag is updated, so a picture taken during this signal still sees the state
    // of the previous frame.
    g.game.tree.pre_draw.emit();
    // Every player in sight and faded in.
    bool players = false;
    if (BaseLevel* level = g.level()) {
      // An empty map must not count as every player in sight, which the loop alone would let
      // through. The 0.99 leaves room for a fade that ends just short of 1.
      players = !level->player_node_map.empty();
      for (const auto& [id, ref] : level->player_node_map)
        if (!ref.get() || !ref.get()->is_visible_in_tree() || ref.get()->body()->opacity() < 0.99) players = false;
    }
    frame.drawn_with_players = players;
  };
  // Steps by hand instead of calling start(), because a draw has to follow each step; 900 frames
  // is the limit if the level never gets ready.
  for (int i = 0; i < 900 && !(g.level() && g.level()->level_ready); ++i) {
    g.step();
    draw();
  }
  ASSERT_TRUE(g.level()->level_ready);
  // Gives the fade-in and the picture ninety more frames. A second picture in that time would make
  // the list longer and fail the comparison.
  for (int i = 0; i < 90; ++i) {
    g.step();
    draw();
  }
  EXPECT_EQ(frame.pictures, std::vector<bool>{true});
  const auto& archive = g.game.context.get<GlobalArchive>();
  EXPECT_TRUE(std::filesystem::exists(archive.current_archive.game_snapshot));
  // The game must let go of frame first, as it is destroyed before g.
  g.game.context.provide<FrameCapture>(nullptr);
}

TEST(PauseTest, AdvertRebirthBringsEveryoneBackWithOneLifeAndKeepsTheMonsters) {
  LevelGame g("level1_1", 2, 0);
  ASSERT_TRUE(g.start());
  BaseLevel* level = g.level();
  // Placed by hand under a known id, so that one prop can be followed as it hides behind the
  // dialog and comes back.
  level->generateProp("prop_test", PropType::BONUS, ThrowableType::BANANA, {900.0, 700.0});
  g.loseLastLife(0);
  g.loseLastLife(1);
  g.step();
  ASSERT_TRUE(level->hud()->completeDialog()->visible());
  size_t monsters = level->monster_node_map.size();
  ASSERT_GT(monsters, 0u);
  EXPECT_FALSE(level->prop_node_map.get("prop_test")->visible());

  // Results that are not the reward change nothing.
  level->onRewardVideoADrResult("onADClosed");
  level->onRewardVideoADrResult("onADLoaded");
  EXPECT_TRUE(level->hud()->completeDialog()->visible());

  // Everything checked up to the next step happens within this call.
  level->onRewardVideoADrResult("onReward");
  EXPECT_FALSE(level->hud()->completeDialog()->visible());
  EXPECT_TRUE(level->hud()->pauseButton()->visible());
  EXPECT_TRUE(g.wf().game_playing);
  for (int seat : {0, 1}) {
    // Rebirth gives a single life, not the kPlayerInitLives that a replay gives.
    EXPECT_EQ(g.record(seat).lives, 1);
    PlayerPivot* back = level->player_node_map.get(LevelGame::id(seat));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->visible());
    EXPECT_EQ(g.livesText(seat == 0 ? PlayerType::P1 : PlayerType::P2), "1");
  }
  EXPECT_EQ(level->monster_node_map.size(), monsters);
  EXPECT_TRUE(level->prop_node_map.get("prop_test")->visible());
  // With the players back, a further step must not end the level again, so the list still holds
  // only the first loss.
  g.step();
  EXPECT_EQ(level->completions(), std::vector<bool>{false});
}

TEST(PauseTest, RebirthPressesTooCloseTogetherAreIgnored) {
  LevelGame g("level1_1", 1, 0);
  ASSERT_TRUE(g.start());
  LogLines log;
  // An accepted press stores the level's time. The next one comes with no time passed, so it is
  // only logged.
  g.level()->on_complete_reborn_button_pressed();
  EXPECT_EQ(g.wf().latest_ad_click_time, g.level()->now());
  g.level()->on_complete_reborn_button_pressed();
  EXPECT_EQ(log.count("BaseLevel click AD too frequently, please click after"), 1);
  // After 3.1 seconds a press is accepted again: the log count stays at one and the stored time
  // moves on.
  g.seconds(3.1);
  g.level()->on_complete_reborn_button_pressed();
  EXPECT_EQ(log.count("BaseLevel click AD too frequently"), 1);
  EXPECT_EQ(g.wf().latest_ad_click_time, g.level()->now());
}

// In a network game the buttons only send their message; the action waits for it to come back.
TEST(PauseTest, NetworkButtonsSendTheirMessageAndActWhenItReturns) {
  LevelGame g("level1_1", 1, 0);
  ASSERT_TRUE(g.start());
  SentMessages sent;
  g.game.context.provide<NetSender>(&sent);
  g.wf().is_network_game = true;
  g.wf().is_room_host = true;
  BaseLevel* level = g.level();
  HUD* hud = level->hud();

  level->on_pause_button_pressed();
  EXPECT_FALSE(g.game.tree.paused());
  level->pause();  // the message is back
  EXPECT_TRUE(level->isPaused());
  hud->pauseContinueButton()->press();
  hud->pauseReplayButton()->press();
  // A local continue closes within 0.2 seconds, so half a second would be enough to show one that
  // acted without its message.
  g.seconds(0.5);
  EXPECT_TRUE(level->isPaused());
  EXPECT_FALSE(level->isLeaving());
  // The settings and the way home belong to this device alone.
  hud->pauseHomeButton()->press();
  EXPECT_TRUE(hud->confirmDialog()->visible());
  level->on_confirm_no_button_pressed();
  level->pause_continue();
  g.seconds(0.5);
  EXPECT_FALSE(g.game.tree.paused());

  // The level is ended as a loss and further down as a win, to reach the buttons of both dialogs
  // on one level.
  level->complete(false);
  hud->completeReplayButton()->press();
  level->onRewardVideoADrResult("onReward");
  level->complete(true);
  hud->nextButton()->press();
  level->hideClueMedal();
  // For the two calls together the list below expects a single hide_clue message.
  level->on_clue_medal_button_pressed();
  EXPECT_FALSE(level->isLeaving());
  std::vector<std::string> dialog_messages;
  // Other messages are dropped, so the comparison covers just the dialog messages, their order and
  // that none is sent twice.
  for (const std::string& m : sent.methods)
    if (m.find("pause") != std::string::npos || m.find("complete_") != std::string::npos ||
        m.find("clue") != std::string::npos)
      dialog_messages.push_back(m);
  EXPECT_EQ(dialog_messages, (std::vector<std::string>{
                              "zephyrkin.game.pause", "zephyrkin.game.pause_continue",
                              "zephyrkin.game.pause_replay", "zephyrkin.game.complete_replay",
                              "zephyrkin.game.complete_reborn", "zephyrkin.game.complete_next",
                              "zephyrkin.game.hide_clue"}));
  // Calling the action itself is what the returned message leads to, and only now does the level
  // leave.
  level->complete_next();
  EXPECT_TRUE(level->isLeaving());
  EXPECT_EQ(g.wf().cur_game_scene, GameScene::LEVEL1_2);
}

TEST(PauseTest, GuestsCannotAnswerTheHostsButtons) {
  LevelGame g("level1_1", 1, 0);
  // The flags are there before the level, and the buttons are checked as soon as it exists,
  // without waiting for play.
  g.wf().is_network_game = true;
  g.wf().is_room_host = false;
  ASSERT_TRUE(g.game.tree.step_until([&] { return g.level() != nullptr; }, 600));
  HUD* hud = g.level()->hud();
  EXPECT_TRUE(hud->clueMedalButton()->disabled());
  EXPECT_TRUE(hud->completeReplayButton()->disabled());
  EXPECT_TRUE(hud->nextButton()->disabled());
  // Going home concerns this device alone, so a guest keeps that button.
  EXPECT_FALSE(hud->completeHomeButton()->disabled());
}

}  // namespace
}  // namespace zk
