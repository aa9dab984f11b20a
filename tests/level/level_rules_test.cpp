/*
 * Boots whole headless levels and checks the rules of play: lives and borrowing, winning and
 * losing, score, props and throwables, monster numbering and the hints on the banner. Each test
 * builds a LevelGame, waits in start until the level is ready, then calls the level's methods or
 * presses input actions and steps frames. Results are read from the player records in the
 * workflow, the nodes in the level's maps and the HUD, which have to agree. A record carried over
 * from an earlier level is put into the workflow's map before start, because the set-up takes it
 * from there. Waits are counted in frames, 60 to the second, so seconds(0.9) runs 54 steps.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL_keycode.h>

#include "global/global_bindings.h"

#include <set>

#include "element/monster.h"
#include "element/monster_pivot.h"
#include "element/player.h"
#include "element/prop.h"
#include "engine/render/sprite.h"
#include "engine//ui/button.h"
#include "engine/ui/control.h"
#include "engine/ui/texture_button.h"
#include "global/global_archive.h"
#include "global/global_progress.h"
#include "scene/level_endless.h"
#include "tests/level/level_fixture.h"

namespace zk {
namespace {

using test::LevelGame;

TEST(LevelRulesTest, LonePlayerLosingTheLastLifeLosesTheLevelAndCannotBorrow) {
  LevelGame g("level1_1", 1, 0);
  ASSERT_TRUE(g.start());
  EXPECT_TRUE(g.wf().game_playing);
  g.loseLastLife(0);
  EXPECT_TRUE(g.level()->player_node_map.empty());
  EXPECT_EQ(g.record(0).lives, 0);
  // The node and the life are gone as soon as the call returns, but the end of the level is looked
  // for after one more step.
  g.step();
  // One entry for each time the level ended, false for a loss and true for a win.
  EXPECT_EQ(g.level()->completions(), std::vector<bool>{false});
  EXPECT_FALSE(g.wf().game_playing);
  EXPECT_TRUE(g.level()->hud()->completeDialog()->visible());
  EXPECT_EQ(g.level()->hud()->completeLabel()->key(), "level_failed");
  // With nobody left in play, borrowing must change neither the map nor the lives.
  g.press("borrow_l");
  EXPECT_TRUE(g.level()->player_node_map.empty());
  EXPECT_EQ(g.record(0).lives, 0);
}

TEST(LevelRulesTest, PlayerWithoutLivesBorrowsOneWhileATeamMatePlays) {
  LevelGame g("level1_1", 2, 0);
  ASSERT_TRUE(g.start());
  g.loseLastLife(1);
  EXPECT_FALSE(g.level()->player_node_map.contains(LevelGame::id(1)));
  // The other player's borrow action does not bring this one back.
  g.press("borrow_l");
  EXPECT_FALSE(g.level()->player_node_map.contains(LevelGame::id(1)));
  g.press("borrow_h");
  ASSERT_NE(g.level()->player_node_map.get(LevelGame::id(1)), nullptr);
  EXPECT_EQ(g.record(1).lives, 1);
  EXPECT_EQ(g.livesText(PlayerType::P2), "1");
  // A borrowed life costs the team mate nothing: seat 1 gets one and seat 0 keeps its three.
  EXPECT_EQ(g.record(0).lives, 3);
  EXPECT_TRUE(g.wf().game_playing);
  EXPECT_TRUE(g.level()->completions().empty());
}

TEST(LevelRulesTest, BotsWithoutLivesComeBackOneAtATimeFiveSecondsApart) {
  LevelGame g("level1_1", 1, 2);
  ASSERT_TRUE(g.start());
  BaseLevel* level = g.level();
  g.record(0).lives = 30;  // the person outlives anything the monsters do meanwhile
  g.loseLastLife(1);
  g.loseLastLife(2);
  // One time serves both bots, since they fall in the same frame. The second bot's wait is then
  // measured from the first one's return, not from here.
  int64_t died = level->now();
  std::vector<int64_t> back;
  std::set<std::string> returned;
  // Gives up after 60 * 14 = 840 frames, against two waits of five seconds, so a bot that stays
  // away fails the count below instead of hanging the test.
  for (int f = 0; f < 60 * 14 && returned.size() < 2; ++f) {
    g.step();
    for (int seat : {1, 2})
      if (!returned.count(LevelGame::id(seat)) && level->player_node_map.get(LevelGame::id(seat))) {
        returned.insert(LevelGame::id(seat));
        back.push_back(level->now());
        EXPECT_EQ(g.record(seat).lives, 1);
        g.record(seat).lives = 30;  // back for good, whatever befalls it next
      }
  }
  ASSERT_EQ(back.size(), 2u);
  // Lower bounds only: a bot may come back some frames late, but not early.
  EXPECT_GE(back[0] - died, kBotBorrowTimeInterval);
  EXPECT_GE(back[1] - back[0], kBotBorrowTimeInterval);

  // In a network game the bots stay out.
  g.wf().is_network_game = true;
  // The bot holds 30 lives by now; loseLastLife first sets them to 1, so this single fall takes it
  // out.
  g.loseLastLife(1);
  // Longer than the five seconds after which a bot would return in a local game.
  g.seconds(7.0);
  EXPECT_FALSE(level->player_node_map.contains(LevelGame::id(1)));
}

TEST(LevelRulesTest, LosingALifeEmptiesTheThrowablesRow) {
  LevelGame g("level1_1", 1, 0);
  ASSERT_TRUE(g.start());
  BaseLevel* level = g.level();
  for (const char* id : {"prop_a", "prop_b"}) {
    level->generateProp(id, PropType::THROW, ThrowableType::BANANA, {1280.0, 700.0});
    // Meeting the prop takes it out of the level's map and adds one to the record, so two rounds
    // give 2 throwables and an empty map.
    level->playerMeetProp(LevelGame::id(0), id);
  }
  EXPECT_EQ(g.record(0).throwables, 2);
  EXPECT_EQ(level->hud()->throwableIconCount(PlayerType::P1), 2);
  EXPECT_TRUE(level->prop_node_map.empty());
  level->playerLostLife(LevelGame::id(0));
  EXPECT_EQ(g.record(0).lives, 2);
  EXPECT_EQ(g.record(0).throwables, 0);
  EXPECT_EQ(level->hud()->throwableIconCount(PlayerType::P1), 0);
  EXPECT_EQ(g.livesText(PlayerType::P1), "2");
  // Two of the three lives are left, so the player still has a node, unlike after the last life.
  EXPECT_NE(level->player_node_map.get(LevelGame::id(0)), nullptr);
}

TEST(LevelRulesTest, LossAndWinInOneFrameRunBothAndEndOnTheWin) {
  LevelGame g("level1_1", 1, 0);
  ASSERT_TRUE(g.start());
  // With the monsters gone the win condition holds, and the fall on the next line brings the loss,
  // so both are waiting when the single step runs.
  g.level()->removeMonsters();
  g.loseLastLife(0);
  g.step();
  // The loss comes first and the win second. The later one decides what the dialog shows, hence
  // the passed label and the next button.
  EXPECT_EQ(g.level()->completions(), (std::vector<bool>{false, true}));
  EXPECT_EQ(g.level()->hud()->completeLabel()->key(), "level_passed");
  EXPECT_TRUE(g.level()->hud()->nextButton()->visible());
}

TEST(LevelRulesTest, MonsterBelowTheDeathLineNoLongerBlocksTheWin) {
  LevelGame g("level1_1", 1, 0);
  ASSERT_TRUE(g.start());
  BaseLevel* level = g.level();
  // Two of the three placed monsters go, so the win depends on monster_3 alone.
  level->monsterKilled("monster_1");
  level->monsterKilled("monster_2");
  ASSERT_EQ(level->monster_node_map.size(), 1u);
  MonsterPivot* last = level->monster_node_map.get("monster_3");
  ASSERT_NE(last, nullptr);
  ASSERT_NE(last->getMonster(), nullptr);
  EXPECT_FALSE(level->conditionWin());
  Monster* body = last->getMonster();
  // Only the height changes, and no step follows. The win condition must therefore read the body's
  // position itself: it turns true while the monster is still in the map.
  body->setLevelPosition({body->levelPosition().x, 1695.0});
  EXPECT_TRUE(level->conditionWin());
  EXPECT_EQ(level->monster_node_map.size(), 1u);
}

TEST(LevelRulesTest, LifeBoostTakesEightPressesInARow) {
  LevelGame g("level1_1", 2, 0);
  ASSERT_TRUE(g.start());
  BaseLevel* level = g.level();
  // Makes the first press come after a long pause, so it starts a chain.
  g.seconds(3.0);
  // A press after a pause starts the chain; a gap over a second starts it again.
  level->on_magic_button_pressed();
  g.seconds(0.5);
  level->on_magic_button_pressed();
  g.seconds(2.5);
  level->on_magic_button_pressed();
  // The press that starts a chain counts as 0, so the counter is one less than the number of
  // presses. Six more bring it to 6, and the next, the eighth of the chain, gives the boost and
  // sets it back to 0.
  EXPECT_EQ(level->magic_touch_num, 0);
  for (int i = 0; i < 6; ++i) {
    // A gap of 54 frames stays inside the limit of one second.
    g.seconds(0.9);
    level->on_magic_button_pressed();
  }
  EXPECT_EQ(level->magic_touch_num, 6);
  EXPECT_EQ(g.record(0).lives, 3);
  g.seconds(0.9);
  level->on_magic_button_pressed();
  EXPECT_EQ(level->magic_touch_num, 0);
  // The boost sets the lives of both seats, not of one presser.
  for (int seat : {0, 1}) EXPECT_EQ(g.record(seat).lives, kPlayerMagicLives);
  EXPECT_EQ(g.livesText(PlayerType::P2), "30");
  auto& progress = g.game.context.get<GlobalProgress>();
  // The same boost also opens up the progress: game plus, and levels up to the boss.
  EXPECT_TRUE(progress.progress.game_plus);
  EXPECT_EQ(progress.progress.game_max_level, GameScene::LEVEL_BOSS);
}

TEST(LevelRulesTest, ScoreGoesToTheRecordAndTheIndicator) {
  LevelGame g("level1_1", 1, 0);
  ASSERT_TRUE(g.start());
  g.level()->playerGainScore(LevelGame::id(0), {}, kMonsterScore);
  g.level()->playerGainScore(LevelGame::id(0), {}, kBonusScore);
  // An id without a record is passed over, so the 999 must show up neither in the sum nor in the
  // text below.
  g.level()->playerGainScore("nobody", {}, 999);
  EXPECT_EQ(g.record(0).score, kMonsterScore + kBonusScore);
  // Written out as a number, so a change to either score constant needs a change here.
  EXPECT_EQ(g.level()->hud()->indicator(PlayerType::P1).score_text->text(), "80");
  g.level()->playerGainLife(LevelGame::id(0), {}, 1);
  EXPECT_EQ(g.livesText(PlayerType::P1), "4");
}

TEST(LevelRulesTest, LivesAndScoreStopAtTheirBounds) {
  LevelGame g("level1_1", 1, 0);
  ASSERT_TRUE(g.start());
  // Leaves room for only 10 points, so the bonus reaches the limit and anything above it is cut
  // off.
  g.record(0).score = kMaxPlayerScore - 10;
  g.level()->playerGainScore(LevelGame::id(0), {}, kBonusScore);
  EXPECT_EQ(g.record(0).score, kMaxPlayerScore);
  g.record(0).lives = kMaxPlayerLives;
  g.level()->playerGainLife(LevelGame::id(0), {}, 1);
  // Adding INT32_MAX to a positive count does not fit in 32 bits, so the limit must hold without
  // relying on such a sum.
  g.level()->playerGainLife(LevelGame::id(0), {}, INT32_MAX);
  EXPECT_EQ(g.record(0).lives, kMaxPlayerLives);
  EXPECT_EQ(g.livesText(PlayerType::P1), std::to_string(kMaxPlayerLives));
}

TEST(LevelSetupTest, CarriedOverRecordWithoutLivesIsStillSpawned) {
  LevelGame g("level1_2", 2, 0);
  PlayerInfo carried;
  carried.client_id = LevelGame::id(1);
  carried.player_type = PlayerType::P2;
  carried.lives = 0;
  carried.score = 120;
  // Entered before start, the way a record kept from the level before would be found.
  g.wf().player_info_map[carried.client_id] = carried;
  ASSERT_TRUE(g.start());
  BaseLevel* level = g.level();
  EXPECT_NE(level->player_node_map.get(carried.client_id), nullptr);
  EXPECT_EQ(g.record(1).score, 120);
  // Spawning does not hand out a life: the record stays at 0, unlike in the endless level, which
  // restores the lives.
  EXPECT_EQ(g.record(1).lives, 0);
  EXPECT_EQ(g.record(0).lives, kPlayerInitLives);  // a new record
  // Its next fall removes it.
  level->playerLostLife(carried.client_id);
  EXPECT_FALSE(level->player_node_map.contains(carried.client_id));
}

TEST(LevelSetupTest, CarriedThrowablesAreInTheHandsAndTheRow) {
  LevelGame g("level2_1", 2, 0);
  // Two persimmons kept from the level before; a record holding more than hands can carry.
  for (auto [seat, held] : {std::pair{0, 2}, std::pair{1, 9}}) {
    PlayerInfo carried;
    carried.client_id = LevelGame::id(seat);
    // Seats and player types run in the same order from 0, so a seat number converts directly.
    carried.player_type = static_cast<PlayerType>(seat);
    carried.lives = 2;
    carried.balloons = kPlayerBornBalloons;
    carried.throwables = held;
    g.wf().player_info_map[carried.client_id] = carried;
  }
  ASSERT_TRUE(g.start());
  BaseLevel* level = g.level();
  const auto& archived = g.game.context.get<GlobalArchive>().current_archive.players;
  // Seat 0 keeps its two; seat 1's nine are cut to the most that hands can carry.
  for (auto [seat, held] : {std::pair{0, 2}, std::pair{1, kMaxThrowableNum}}) {
    PlayerPivot* pivot = level->player_node_map.get(LevelGame::id(seat));
    ASSERT_NE(pivot, nullptr);
    auto type = static_cast<PlayerType>(seat);
    // The count is kept in the record, the body, the ghost, the HUD row and the archive. Set-up
    // has to put the same limited number in each, or a player could throw more or fewer than the
    // row shows.
    EXPECT_EQ(g.record(seat).throwables, held) << seat;
    EXPECT_EQ(pivot->body()->throwables, held) << seat;
    EXPECT_EQ(pivot->ghost()->throwables, held) << seat;
    EXPECT_EQ(level->hud()->throwableIconCount(type), held) << seat;
    EXPECT_EQ(archived.at(LevelGame::id(seat)).throwables, held) << seat;
  }
}

TEST(LevelSetupTest, EndlessLevelRestoresThreeLives) {
  LevelGame g("level_endless", 1, 0);
  PlayerInfo carried;
  carried.client_id = LevelGame::id(0);
  carried.lives = 0;
  g.wf().player_info_map[carried.client_id] = carried;
  ASSERT_TRUE(g.start());
  // The carried record had 0 lives, so this value can only come from the endless level's set-up.
  EXPECT_EQ(g.record(0).lives, kPlayerInitLives);
}

TEST(LevelSetupTest, MonsterIdsCountOnFromThePrePlacedOnes) {
  LevelGame g("level1_1", 1, 0);
  ASSERT_TRUE(g.start());
  BaseLevel* level = g.level();
  std::vector<std::string> ids;
  for (const auto& [id, ref] : level->monster_node_map) ids.push_back(id);
  // Compared as a list, so the order in which the map is walked matters as well as the ids.
  EXPECT_EQ(ids, (std::vector<std::string>{"monster_1", "monster_2", "monster_3"}));
  // Holds the last number given out, so numbering goes on after the placed monsters without using
  // an id twice.
  EXPECT_EQ(level->monster_index, 3);

  // The endless level numbers its first monsters 1 to 6, each away from every player.
  LevelGame e("level_endless", 2, 0);
  ASSERT_TRUE(e.start());
  e.step();
  ASSERT_EQ(e.level()->monster_node_map.size(), 6u);
  int n = 0;
  for (const auto& [id, ref] : e.level()->monster_node_map) {
    EXPECT_EQ(id, "monster_" + std::to_string(++n));
    Vec2 m = ref->position();
    for (const auto& [pid, pref] : e.level()->player_node_map) {
      Vec2 p = pref->position();
      // Distance on one axis is enough: a monster 250 straight above a player passes, one 150 away
      // on both axes does not.
      EXPECT_TRUE(std::abs(m.x - p.x) > 200.0 || std::abs(m.y - p.y) > 200.0) << id;
    }
  }
}

TEST(LevelSetupTest, PlayStartsWithPlayersShownAndIndicatorsFilled) {
  LevelGame g("level2_1", 1, 3);
  ASSERT_TRUE(g.start());
  BaseLevel* level = g.level();
  // One person and three bots fill the four seats.
  EXPECT_EQ(level->player_node_map.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    auto type = static_cast<PlayerType>(i);
    EXPECT_TRUE(level->hud()->indicator(type).root->visible());
    PlayerPivot* p = level->player_node_map.get(LevelGame::id(i));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->visible());
    EXPECT_EQ(p->position(), level->layout().bornPlace(type));
  }
  EXPECT_TRUE(level->hud()->pauseButton()->visible());
  for (const auto& [id, ref] : level->monster_node_map) EXPECT_TRUE(ref->visible());
  EXPECT_EQ(g.wf().game_level, GameScene::LEVEL2_1);
}

TEST(LevelSetupTest, ASecondHintOnTheBannerIsShownForItsFullTime) {
  LevelGame g("level1_1", 1, 0);
  ASSERT_TRUE(g.start());
  BaseLevel* level = g.level();
  Node2D* banner = level->hud()->controlHint();
  level->showControlHint("", "hint_fly");
  g.seconds(2.0);
  level->showControlHint("", "hint_drop");
  // Three fades of 1.5 s each: the first hint's end, 2.5 s on, must not hide the second.
  double brightest_late = 0.0;
  // A fade is 90 frames, so three take 270. The 265 frames here stop just short of that, and the
  // banner must be up in each of them; those after 180 belong to the third fade.
  for (int frame = 0; frame < 265; ++frame) {
    g.step();
    ASSERT_TRUE(banner->visible()) << "frame " << frame;
    EXPECT_EQ(level->hud()->controlHintLabel()->key(), "hint_drop") << "frame " << frame;
    if (frame > 180) brightest_late = std::max(brightest_late, banner->opacity());
  }
  EXPECT_GT(brightest_late, 0.9);  // it still fades in and out in its last round
  // 18 more frames make 283, past the end at 270.
  g.seconds(0.3);
  EXPECT_FALSE(banner->visible());
  EXPECT_EQ(level->hud()->controlHintLabel()->text(), "");
}

TEST(LevelSetupTest, ControlHintIconsFollowTheGamepadSetting) {
  LevelGame g("level1_1", 1, 0);
  ASSERT_TRUE(g.start());
  // One gamepad is not enough for the gamepad icons.
  g.wf().detectGamepads({"pad one"});
  // value_or turns a missing icon into a failed comparison instead of an exception.
  EXPECT_EQ(g.level()->deviceHintIcon("borrow").value_or(""), "ui/hint/keyboard_borrow.svg");
  g.wf().detectGamepads({"pad one", "pad two"});
  EXPECT_EQ(g.level()->deviceHintIcon("fly").value_or(""), "ui/hint/gamepad_fly.svg");
}

TEST(LevelSetupTest, BorrowHintShowsWhilePlayerOneIsOut) {
  LevelGame g("level1_1", 2, 0);
  ASSERT_TRUE(g.start());
  g.loseLastLife(0);
  g.step();
  EXPECT_TRUE(g.level()->hud()->controlHint()->visible());
  EXPECT_EQ(g.level()->hud()->controlHintLabel()->key(), "hint_borrow");
  EXPECT_EQ(g.level()->hud()->controlHintKeys(), "L");
  g.seconds(4.6);  // three fades, then it hides and comes back while P1 stays out
  // 4.6 s is 276 frames, just past three fades of 90, so this sees the hint's next showing and not
  // the end of the first.
  EXPECT_TRUE(g.level()->hud()->controlHint()->visible());
}

TEST(LevelSetupTest, BorrowHintGoesOnceTheSeatHasBorrowed) {
  LevelGame g("level1_1", 2, 0);
  ASSERT_TRUE(g.start());
  g.loseLastLife(0);
  g.step();
  ASSERT_TRUE(g.level()->hud()->controlHint()->visible());
  g.press("borrow_l");
  EXPECT_EQ(g.record(0).lives, 1);
  // Only the two frames of the key press have run, so the banner is taken down by the borrowing
  // and not by its fades running out.
  EXPECT_FALSE(g.level()->hud()->controlHint()->visible());
  EXPECT_EQ(g.level()->hud()->controlHintLabel()->text(), "");
  // Longer than a full showing of 4.5 s, so a repeated hint would be up by now.
  g.seconds(5.0);  // and it does not come back while nobody is out
  EXPECT_FALSE(g.level()->hud()->controlHint()->visible());
}

// The banner shows low over the field unless players are there; then high, below the panels.
TEST(LevelSetupTest, HintBannerGoesWhereItHidesNoPlayer) {
  struct Case {
    double players_y;
    double banner_top;
  };
  // Players at 1200 are where the low banner would be, so it goes high. At 420 they are near the
  // high place, and at 760 clear of the low one, so it stays low.
  for (Case c : {Case{1200.0, BaseLevel::kHintHighTop}, Case{420.0, BaseLevel::kHintLowTop},
                 Case{760.0, BaseLevel::kHintLowTop}}) {
    LevelGame g("level_endless", 2, 0);
    ASSERT_TRUE(g.start());
    for (int seat = 0; seat < 2; ++seat) {
      PlayerPivot* p = g.level()->player_node_map.get(LevelGame::id(seat));
      ASSERT_NE(p, nullptr);
      // Places the two players side by side at x 1100 and 1400, both at the height under test.
      p->lead()->set_global_position({1100.0 + 300.0 * seat, c.players_y});
    }
    g.level()->showControlHint("", "hint_endless_brick");
    // No step lies between moving the players and this check, so the height is chosen inside
    // showControlHint from where they stand at that moment.
    EXPECT_DOUBLE_EQ(g.level()->hud()->controlHint()->position().y, c.banner_top) << "players at y " << c.players_y;
  }
}

TEST(LevelSetupTest, BorrowHintSpeaksToEverySeatOutOfLivesWithItsOwnKey) {
  LevelGame g("level1_1", 3, 0);
  ASSERT_TRUE(g.start());
  HUD* hud = g.level()->hud();
  g.loseLastLife(1);
  g.loseLastLife(2);
  g.step();
  ASSERT_TRUE(hud->controlHint()->visible());
  // Labels count from one while seats count from zero, so seat 1 is 2P.
  EXPECT_EQ(hud->controlHintSeatLabel()->text(), "2P");
  EXPECT_EQ(hud->controlHintKeys(), "H");
  g.seconds(4.6);  // the next hint is for the next seat out, on its gamepad
  ASSERT_TRUE(hud->controlHint()->visible());
  EXPECT_EQ(hud->controlHintSeatLabel()->text(), "3P");
  EXPECT_EQ(hud->controlHintKeys(), "Y");
  g.seconds(4.6);
  // After the last seat that is out, the turn goes back to the first.
  EXPECT_EQ(hud->controlHintSeatLabel()->text(), "2P");

  // A rebound key is what the hint shows.
  g.game.context.get<GlobalBindings>().rebind("borrow_h", InputMap::Binding{InputMap::Binding::Kind::kKey, SDLK_n, 0, 0});
  // Two showings, one for 3P and then one for 2P again, which has to pick up the new key.
  g.seconds(2.0 * 4.6);
  EXPECT_EQ(hud->controlHintSeatLabel()->text(), "2P");
  EXPECT_EQ(hud->controlHintKeys(), "N");
}

// --- Props ---------------------------------------------------------------------------------

struct PropCase {
  const char* scene;
  // The exact set of kinds the timer may release: a kind that never turns up fails just as an
  // extra one does.
  std::set<PropType> allowed;
  // What the level gives for its region when asked for the kind of throwable.
  ThrowableType throwable;
};

TEST(LevelPropTest, TimerReleasesOnlyTheRegionsKinds) {
  const std::set<PropType> all{PropType::THROW, PropType::BOOST, PropType::LIFE, PropType::BONUS,
                               PropType::SPIKE};
  const PropCase cases[] = {
      {"level1_2", {PropType::BONUS, PropType::THROW, PropType::BOOST}, ThrowableType::BANANA},
      {"level2_2", {PropType::BONUS, PropType::THROW, PropType::BOOST, PropType::SPIKE},
       ThrowableType::PERSIMMON},
      {"level3_2", all, ThrowableType::SNOWBALL},
      {"level_boss", all, ThrowableType::SECRET},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scene);
    LevelGame g(c.scene, 1, 0);
    ASSERT_TRUE(g.start());
    BaseLevel* level = g.level();
    // Clears whatever the start released, so that only the calls below are judged.
    level->removeProps();
    std::set<PropType> seen;
    // So many releases that each allowed kind turns up, which the comparison of the sets needs.
    for (int i = 0; i < 150; ++i) level->on_prop_generate();
    for (const auto& [id, ref] : level->prop_node_map) {
      seen.insert(ref->prop_type);
      Vec2 p = ref->position();
      // No step has run since the releases, so each prop is still at its starting point, 10 inside
      // an edge of the view: for the right edge, 2560 - 10 = 2550.
      bool on_edge = p.x == 10.0 || p.x == 2550.0 || p.y == 10.0 || p.y == 1430.0;
      EXPECT_TRUE(on_edge) << p.x << "," << p.y;
    }
    EXPECT_EQ(seen, c.allowed);
    EXPECT_EQ(level->decideThrowableType(), c.throwable);
    // A chosen kind passes whatever the region allows.
    level->on_prop_generate(true, PropType::SPIKE);
    // prop_index is the number of the newest prop, so it gives the id of the one just released.
    std::string last = "prop_" + std::to_string(level->prop_index);
    ASSERT_NE(level->prop_node_map.get(last), nullptr);
    EXPECT_EQ(level->prop_node_map.get(last)->prop_type, PropType::SPIKE);
  }
}

TEST(LevelPropTest, LevelZeroNeverReleasesAProp) {
  LevelGame g("level0", 1, 0);
  ASSERT_TRUE(g.start());
  // Level zero refuses even a release with a chosen kind, and the index stays at 0, so no id is
  // used up.
  g.level()->on_prop_generate(true, PropType::BONUS);
  // Past the ten seconds at which the timer would release a prop in other levels.
  g.seconds(12.0);
  EXPECT_TRUE(g.level()->prop_node_map.empty());
  EXPECT_EQ(g.level()->prop_index, 0);
}

TEST(LevelPropTest, TimerReleasesEveryTenSecondsAndNothingAfterTheClue) {
  LevelGame g("level1_3", 1, 0);
  ASSERT_TRUE(g.start());
  BaseLevel* level = g.level();
  // Just past the first release and far from the second, so the index is exactly 1.
  g.seconds(10.1);
  EXPECT_EQ(level->prop_index, 1);
  level->showClue();
  // The clue clears both maps and hides the pause button within the call, before another step
  // runs.
  EXPECT_TRUE(level->prop_node_map.empty());
  EXPECT_TRUE(level->monster_node_map.empty());
  EXPECT_FALSE(level->hud()->pauseButton()->visible());
  // Long enough for two more releases, at about 20 and 30 seconds, neither of which may put a prop
  // into the level.
  g.seconds(21.0);
  EXPECT_TRUE(level->prop_node_map.empty());
}

TEST(LevelPropTest, ThrowsCountDownTheRowAndVanishOnce) {
  LevelGame g("level1_1", 1, 0);
  ASSERT_TRUE(g.start());
  BaseLevel* level = g.level();
  level->generateProp("prop_a", PropType::THROW, ThrowableType::BANANA, {1280.0, 700.0});
  level->playerMeetProp(LevelGame::id(0), "prop_a");
  std::string tid = LevelGame::id(0) + "-throwable_1";
  level->generateThrowable(LevelGame::id(0), tid, ThrowableType::BANANA, {600.0, 1100.0}, {1.0, 0.0});
  // The throw itself takes the throwable from the record and the row, which go from 1 back to 0.
  EXPECT_EQ(g.record(0).throwables, 0);
  EXPECT_EQ(level->hud()->throwableIconCount(PlayerType::P1), 0);
  EXPECT_TRUE(level->throwable_node_map.contains(tid));
  // A throw by someone without a record still flies.
  level->generateThrowable("stranger", "stranger-throwable_1", ThrowableType::SNOWBALL,
                           {900.0, 1100.0}, {-1.0, 0.0});
  EXPECT_TRUE(level->throwable_node_map.contains("stranger-throwable_1"));
  level->removeThrowable(tid);
  // Repeated on purpose: removing an id that is already gone must do nothing.
  level->removeThrowable(tid);
  EXPECT_FALSE(level->throwable_node_map.contains(tid));
  g.seconds(1.2);  // the wrapper's own life ends the other one
  EXPECT_TRUE(level->throwable_node_map.empty());
}

// Throw pressed with empty hands: player 1's panel shakes its empty slot, then all is as before.
TEST(LevelPropTest, ThrowWithEmptyHandsShakesTheEmptySlot) {
  LevelGame g("level1_1", 1, 0);
  ASSERT_TRUE(g.start());
  HUD::Indicator& ind = g.level()->hud()->indicator(PlayerType::P1);
  ASSERT_EQ(g.record(0).throwables, 0);
  EXPECT_FALSE(ind.empty_slot->visible());
  g.press("throw_k");
  // The slot is already up after the two frames of the key press, while the row still has no
  // icons.
  EXPECT_TRUE(ind.empty_slot->visible());
  EXPECT_EQ(g.level()->hud()->throwableIconCount(PlayerType::P1), 0);
  g.seconds(HUD::kEmptyShakeSeconds / 2);
  EXPECT_NE(ind.empty_slot->position().x, ind.throwables->position().x);  // on the swing
  // Half a shake and a whole one make one and a half times its length, so it is over.
  g.seconds(HUD::kEmptyShakeSeconds);
  EXPECT_FALSE(ind.empty_slot->visible());
  // The slot must end exactly on the row again, or the offset would carry into the next shake.
  EXPECT_EQ(ind.empty_slot->position(), ind.throwables->position());
  EXPECT_TRUE(g.level()->throwable_node_map.empty());
}

}  // namespace
}  // namespace zk

namespace zk::test {
namespace {

// A player born again lands on the level (a hidden wrapper would fall through it), and a monster
// that floats up stays under the lid instead of leaving the view and the win condition.
TEST(LevelRulesTest, RebornPlayerStandsAndRisingMonstersStayInTheView) {
  LevelGame g("level1_1", 1, 0);
  ASSERT_TRUE(g.start());
  g.record(0).lives = 3;
  g.level()->playerLostLife(LevelGame::id(0));
  // Called directly instead of waiting for the level to do it. The three seconds that follow leave
  // time to drop onto the floor.
  g.level()->playerReborn(LevelGame::id(0));
  g.seconds(3.0);
  PlayerPivot* p = g.level()->player_node_map.get(LevelGame::id(0));
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->visible());
  EXPECT_TRUE(p->getPlayer()->is_on_floor());
  EXPECT_LT(p->getPlayer()->levelPosition().y, kViewSize.y);

  MonsterPivot* m = g.level()->monster_node_map.begin()->second.get();
  ASSERT_NE(m, nullptr);
  Monster* body = m->getMonster();
  for (int f = 0; f < 240; ++f) {
    // Set again before each step, as the step may change the velocity. Without a lid, 900 a second
    // for four seconds would carry the monster up 3600, more than the height of the view.
    body->velocity.y = -900.0;  // flapping up for four seconds
    g.step();
  }
  // The top edge of the view is y 0, so a positive height means that the monster has not left it.
  EXPECT_GT(body->levelPosition().y, 0.0);
  EXPECT_FALSE(g.level()->conditionWin());
}

}  // namespace
}  // namespace zk::test
