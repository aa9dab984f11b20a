/*
 * Plays the game headless through its lobby, results, pause, HUD, hint, storyboard, settings and
 * home screens, in English and Chinese. Each test starts a TourGame, brings it to a stop with
 * focus, key and mouse input or by calling the level directly, lets frames pass, then calls
 * shot(), which turns layout, hint and highlight faults into test failures. Some tests add checks
 * of their own on rectangles in field coordinates. The waits are counted in frames at 60 to the
 * second, so they must outlast the transitions they follow.
 */
#include <gtest/gtest.h>

#include "element/UI/hud.h"
#include "element/UI/storyboard.h"
#include "engine/render/sprite.h"
#include "engine/text/label.h"
#include "engine/ui/button.h"
#include "global/game_workflow.h"
#include "global/global_archive.h"
#include "global/global_bindings.h"
#include "global/global_progress.h"
#include "global/global_rank.h"
#include "global/setting.h"
#include "scene/base_level.h"
#include "scene/home.h"
#include "scene/lobby.h"
#include "scene/lobby_seat_card.h"
#include "scene/story_director.h"
#include "tests/tour/tour_fixture.h"

// Every screen a new player meets, each stop checked for layout faults (see LayoutCheck) and,
// with ZK_TOUR_DIR set, written as pictures.

namespace zk::test {
namespace {

const char* const kLanguages[] = {"en", "zh"};

// Players get ids and types counted from 0 and scores of 120, 240, 360 and so on, so a save for
// two holds "zephyrkin_0" with 120 and "zephyrkin_1" with 240. The count must stay within the
// values of PlayerType, because the index is cast to it.
Archive savedGame(GameScene level, const std::string& when, int players) {
  Archive a;
  a.game_level = level;
  a.update_time = when;
  for (int i = 0; i < players; ++i) {
    PlayerInfo p;
    p.client_id = "zephyrkin_" + std::to_string(i);
    p.player_type = static_cast<PlayerType>(i);
    p.score = 120 * (i + 1);
    a.players[p.client_id] = p;
  }
  return a;
}

// The lobby's hot-air balloon passes behind none of the panels, banners and buttons.
void expectBalloonInTheOpen(Node& lobby, const std::string& stop) {
  // A failed ASSERT here leaves only this helper; the calling test carries on with its next stop.
  auto* balloon = lobby.find_as<Sprite>("HotAirBalloon");
  ASSERT_NE(balloon, nullptr);
  Vec2 at = balloon->global_position();
  // The node's position is taken as the picture's centre, and the x scale serves both axes. At
  // scale 0.5 the 400 x 560 picture gives half sizes of 100 and 140, so a rectangle of 200 x 280.
  Vec2 half = Vec2{400.0, 560.0} * (balloon->scale().x * 0.5);
  Rect b{at.x - half.x, at.y - half.y, half.x * 2, half.y * 2};
  for (const auto& child : lobby.find("UI")->children()) {
    auto* c = dynamic_cast<Control*>(child.get());
    // Hidden controls, those without width and those as wide as the field are passed over; a
    // full-width container would meet the balloon wherever it flew.
    if (!c || !c->is_visible_in_tree() || c->size().x <= 0 || c->size().x >= Control::kFieldWidth) continue;
    EXPECT_FALSE(b.intersects(c->global_rect())) << stop << ": the balloon " << describe(b) << " passes behind "
                                                 << c->name() << " " << describe(c->global_rect());
  }
}

// One game walks through all the stops in order, so each step relies on the panel the step before
// it left open. LeftButton leads back to the entry panel, whose buttons open the next branch.
TEST(TourScreens, LobbyChoicesSavesLevelsEndlessAndTheFourSeats) {
  for (const char* lang : kLanguages) {
    TourGame g("lobby", lang);
    g.game.context.get<GlobalProgress>().progress.game_max_level = GameScene::LEVEL2_2;
    auto& archives = g.game.context.get<GlobalArchive>();
    // The time part of the first stamp has five digits and that of the second has six, so the list
    // is laid out with both lengths.
    archives.archive_total = {savedGame(GameScene::LEVEL1_2, "20261230_93000", 2),
                              savedGame(GameScene::LEVEL2_1, "20261231_221500", 4)};
    ASSERT_TRUE(archives.saveArchive(false));
    g.game.settle();
    auto* lobby = dynamic_cast<Lobby*>(g.game.tree.current_scene());
    ASSERT_NE(lobby, nullptr);
    // The progress was raised after the game had been built, so the lobby is told to work out its
    // locks again before the picture.
    lobby->updateLockContent();
    g.seconds(0.5);
    g.shot("lobby_game_entry");
    expectBalloonInTheOpen(*lobby, "lobby_game_entry");

    g.accept(lobby->find_as<Control>("UI/GameEntryPanel/SelectArchiveButton"));
    g.seconds(0.8);
    g.shot("lobby_saves_list");
    expectBalloonInTheOpen(*lobby, "lobby_saves_list");
    g.accept(lobby->find_as<Control>("UI/LeftButton"));
    g.seconds(0.8);

    g.accept(lobby->find_as<Control>("UI/GameEntryPanel/SelectLevelButton"));
    g.seconds(0.8);
    g.accept(lobby->find_as<Control>("UI/LevelSelectPanel/LevelButton_1_3"));
    g.seconds(0.3);
    g.shot("lobby_choose_level");
    expectBalloonInTheOpen(*lobby, "lobby_choose_level");
    g.accept(lobby->find_as<Control>("UI/LeftButton"));
    g.seconds(0.8);

    g.accept(lobby->find_as<Control>("UI/GameEntryPanel/EndlessButton"));
    g.seconds(0.8);
    g.shot("lobby_endless_room");
    expectBalloonInTheOpen(*lobby, "lobby_endless_room");
    // The rank table, opened from the endless room.
    auto& rank = g.game.context.get<GlobalRank>();
    // Durations fall from 4000 to 1300 in steps of 900, and the scores are 123456, 61728, 41152
    // and 30864, which fills the table with numbers of five and six digits.
    for (int i = 0; i < 4; ++i) {
      RankRecord r;
      r.total_duration = 4000 - i * 900;
      r.total_score = 123456 / (i + 1);
      r.record_time = "20261231_2" + std::to_string(i) + "1500";
      rank.addRankRecord(r);
    }
    // The table is a stop only where the button is present and visible; otherwise the walk goes
    // straight on to the seats.
    if (auto* ranks = lobby->find_as<Control>("UI/RankButton"); ranks && ranks->is_visible_in_tree()) {
      g.accept(ranks);
      g.seconds(0.6);
      g.shot("lobby_endless_rank_table");
      g.tap("ui_cancel");
      g.seconds(0.4);
    }
    for (int seat = 2; seat <= 4; ++seat) {
      g.accept(lobby->find_as<Control>("UI/RoomPanel/AddPlayerButton" + std::to_string(seat)));
      g.seconds(0.2);
      // Taken once button 3 has been pressed and 12 frames have passed, with button 4 not yet
      // pressed.
      if (seat == 3) g.shot("lobby_seats_two_and_join");
    }
    g.seconds(0.5);
    g.shot("lobby_four_local_seats");
    expectBalloonInTheOpen(*lobby, "lobby_four_local_seats");
  }
}

// A network room as each device sees it: the host's card with both marks, a guest's own card.
TEST(TourScreens, NetworkSeatCardsWithTheHostAndYouMarks) {
  for (const char* lang : kLanguages) {
    TourGame g("lobby", lang);
    g.game.settle();
    auto* lobby = dynamic_cast<Lobby*>(g.game.tree.current_scene());
    ASSERT_NE(lobby, nullptr);
    g.accept(lobby->find_as<Control>("UI/GameEntryPanel/StoryButton"));
    g.seconds(0.8);
    g.accept(lobby->find_as<Control>("UI/RoomPanel/AddPlayerButton2"));
    g.seconds(0.3);
    auto* host = lobby->find_as<LobbySeatCard>("UI/RoomPanel/PlayerCard1");
    auto* guest = lobby->find_as<LobbySeatCard>("UI/RoomPanel/PlayerCard2");
    ASSERT_TRUE(host && guest);
    // A network room shows no add or remove buttons.
    lobby->find_as<Control>("UI/RoomPanel/RemovePlayerButton2")->hide();
    // The marks are switched on by hand, so no connection is needed. Showing the current mark on
    // both cards puts the host's view and the guest's view into one picture.
    host->host_mark()->show();
    host->current_mark()->show();
    guest->current_mark()->show();
    g.seconds(0.2);
    g.shot("lobby_network_seat_marks");
  }
}

TEST(TourScreens, ResultsOfAWinWithOneCardAndALossWithFour) {
  for (const char* lang : kLanguages) {
    {
      // The braces end this game before the four-player one is built, so the two never run side by
      // side.
      TourGame g("level1_2", lang, false, 1, 0);
      g.seconds(6.0);
      ASSERT_NE(g.level(), nullptr);
      g.level()->complete(true);
      g.seconds(3.0);
      g.shot("results_win_one_player");
      // A single card stands in the middle of the panel.
      auto& one = g.level()->hud()->playerSummary(PlayerType::P1);
      // The origins of the two nodes are compared, not their rectangles, so moving the origin of
      // either one changes what this check means.
      double card = one.root->global_position().x;
      double panel = g.level()->hud()->completePanel()->global_position().x;
      EXPECT_NEAR(card, panel, 2.0);
    }
    {
      // Three players and one bot make up the four cards.
      TourGame g("level1_2", lang, false, 3, 1);
      g.seconds(6.0);
      g.level()->complete(false);
      g.seconds(3.0);
      g.shot("results_lose_four_players");
    }
  }
}

TEST(TourScreens, EndlessGameOverWithANewRecordAndTheRankTable) {
  for (const char* lang : kLanguages) {
    TourGame g("level_endless", lang, false, 2, 0);
    auto& rank = g.game.context.get<GlobalRank>();
    // The stored records last 0 and score from 120 down to 70, so a run of a few seconds outlasts
    // every one of them. The test then expects the new-record badge.
    for (int i = 0; i < 6; ++i) {
      RankRecord r;
      r.total_duration = 0;
      r.total_score = 120 - i * 10;
      r.record_time = "20261231_1200" + std::to_string(10 + i);
      rank.addRankRecord(r);
    }
    g.seconds(6.0);
    ASSERT_NE(g.level(), nullptr);
    g.level()->complete_endless(false);
    g.seconds(3.0);
    ASSERT_TRUE(g.level()->hud()->newBadge()->is_visible_in_tree());
    g.shot("endless_game_over_new_record");
    ASSERT_TRUE(g.level()->hud()->rankButton()->is_visible_in_tree());
    g.accept(g.level()->hud()->rankButton());
    g.seconds(1.0);
    g.shot("endless_rank_table");
  }
}

TEST(TourScreens, PauseDialogOverAPlayingLevel) {
  for (const char* lang : kLanguages) {
    TourGame g("level1_1", lang, false, 2, 0);
    g.seconds(5.0);
    ASSERT_NE(g.level(), nullptr);
    g.tap("ui_pause");
    g.seconds(0.5);
    // Asserted before the shot, so that a pause that did not open is not mistaken for a well laid
    // out dialog.
    ASSERT_TRUE(g.level()->hud()->pauseDialog()->visible());
    g.shot("pause_dialog");
  }
}

TEST(TourScreens, HudScoresOfEverySize) {
  for (const char* lang : kLanguages) {
    TourGame g("level2_1", lang, false, 4, 0);
    g.seconds(5.0);
    HUD* hud = g.level()->hud();
    // One, three, five and seven digits, one length for each seat.
    const int64_t scores[] = {0, 190, 45678, 9999999};
    for (int i = 0; i < 4; ++i) hud->setIndicatorScore(static_cast<PlayerType>(i), scores[i]);
    g.seconds(0.1);
    g.shot("hud_scores");
    // The score keeps clear of the seat's dots on the panel.
    LayoutCheck layout = g.layout();
    for (int i = 0; i < 4; ++i) {
      const HUD::Indicator& ind = hud->indicator(static_cast<PlayerType>(i));
      Vec2 o = ind.root->global_position();
      // The dots are given relative to the indicator's root and are added to its position without
      // any scaling.
      Rect dots{o.x + HUD::kSeatDots.x, o.y + HUD::kSeatDots.y, HUD::kSeatDots.w, HUD::kSeatDots.h};
      const auto* score = layout.find("PlayerIndicator" + std::to_string(i + 1) + "/Score/Text");
      ASSERT_NE(score, nullptr);
      // Two conditions in one: the letters may not touch the dots at all, and they must lie in
      // their own box within the default slack of 1.5.
      EXPECT_FALSE(LayoutCheck::overlaps(score->ink, dots, 0.0) || !LayoutCheck::inside(score->ink, score->box))
          << score->where << " " << describe(score->ink) << " meets the dots " << describe(dots);
    }
  }
}

TEST(TourScreens, HintsWithAndWithoutAKeyAndOffThePlayers) {
  for (const char* lang : kLanguages) {
    TourGame g("level_endless", lang, false, 2, 0);
    g.game.settle();
    ASSERT_NE(g.level(), nullptr);
    ASSERT_TRUE(g.game.tree.step_until([&] { return g.level()->hud()->controlHint()->visible(); }, 60 * 10));
    // hintFaults() ignores a banner with an opacity of 0.05 or less, so a shot taken in the very
    // frame it is shown could skip the check on hidden players.
    g.seconds(0.6);
    g.shot("hint_endless_first");
    // This wait is tied to the order and length of the hints: the check below needs one without a
    // key picture on show by then.
    g.seconds(7.0);
    g.shot("hint_endless_no_icon");
    // Without a key picture the words start at the plate's edge, not after an empty gutter.
    LayoutCheck layout = g.layout();
    const auto* words = layout.find("ControlHint/Label");
    ASSERT_NE(words, nullptr);
    Rect plate = g.level()->hud()->controlHint()->find_as<Control>("Plate")->global_rect();
    EXPECT_LT(words->ink.x - plate.x, 120.0) << describe(words->ink) << " in " << describe(plate);
  }
}

TEST(TourScreens, StoryboardLinesBesideTheSilhouettes) {
  for (const char* lang : kLanguages) {
    TourGame g("level1_1", lang, true, 1, 0);
    ASSERT_TRUE(g.game.tree.step_until([&] { return g.game.tree.current_scene() != nullptr; }, 600));
    auto* director = g.game.tree.current_scene()->find_as<StoryDirector>("StoryDirector");
    ASSERT_NE(director, nullptr);
    StoryBoard* board = director->storyBoard();
    ASSERT_NE(board, nullptr);
    // Waits at most 1800 frames, or 30 seconds of game time, for the fifth line.
    g.game.tree.step_until([&] { return board->lineLabels().size() >= 5; }, 60 * 30);
    g.seconds(1.6);
    g.shot("storyboard_lines");
    LayoutCheck layout = g.layout();
    // The ink is in field coordinates, so the figures must be given in them too. With a slack of 0
    // the letters may not reach into a figure at all.
    for (const Rect& figure : StoryBoard::kShadowFigures)
      for (const auto& t : layout.texts())
        if (t.where.find("StoryLineLabel") != std::string::npos) {
          EXPECT_FALSE(LayoutCheck::overlaps(t.ink, figure, 0.0)) << t.where << " runs over a silhouette";
        }
  }
}

TEST(TourScreens, SettingsWithTheMouseLeftOnARowAndTheControlsPanel) {
  for (const char* lang : kLanguages) {
    TourGame g("home", lang);
    g.game.settle();
    g.game.workflow().transferScene(GameScene::SETTING, true);
    g.game.settle();
    auto& s = g.game.context.get<Setting>();
    // The mouse rests on the cut-scenes row, then the keys take the focus down to Save.
    Rect row = s.find_as<Control>("UI/SettingPanel/CutsceneItem/CutsceneCheckButton")->global_rect();
    g.input().handle_event(InputEvent::mouse_motion(row.center()));
    g.seconds(0.1);
    // Going up and down again brings the focus back to Save by key while the mouse still rests on
    // the row. That is the state highlightFaults() looks for: a hovered button and another one
    // with the focus.
    s.find_as<Control>("UI/SaveButton")->grab_focus();
    g.tap("ui_up");
    g.tap("ui_down");
    g.seconds(0.2);
    g.shot("settings_save_focused");
    g.accept(s.find_as<Control>("UI/SettingPanel/KeyButton"));
    g.seconds(0.5);
    g.shot("settings_controls_panel");
    // Two seats on one key, then Close: the question whether to leave with the clash.
    g.game.context.get<GlobalBindings>().rebind("fly_f", InputMap::Binding{InputMap::Binding::Kind::kKey, SDLK_j, 0, 0});
    g.accept(s.find_as<Control>("UI/KeyPanel/CloseButton"));
    g.seconds(0.5);
    g.shot("settings_controls_conflict_question");
  }
}

TEST(TourScreens, HomeMenuButtons) {
  for (const char* lang : kLanguages) {
    TourGame g("home", lang);
    g.game.settle();
    // The waits are built from Home's own constants, so they follow when its fade or menu timing
    // changes.
    g.seconds(Home::kFadeInSeconds + 0.2);
    // Press and release are 6 frames apart, so the key is seen as held before it goes up.
    g.input().handle_event(InputEvent::key(SDLK_SPACE, true));
    g.seconds(0.1);
    g.input().handle_event(InputEvent::key(SDLK_SPACE, false));
    g.seconds(Home::kMenuDelaySeconds + Home::kMenuFadeSeconds + 0.2);
    g.shot("home_menu");
    // The hot-air balloon sails clear of the drawn title and of the menu, all the way round.
    auto* home = g.game.tree.current_scene();
    auto* balloon = home->find_as<Sprite>("Background/HotAirBalloon");
    auto* title = home->find_as<Sprite>("Background/GameTitle/Picture");
    auto* menu = home->find_as<Control>("UI/MenuPlate");
    ASSERT_TRUE(balloon && title && menu);
    // The title's drawn size differs by language. Wrapping "zh" in a string makes the comparison
    // go by content; two plain char pointers would be compared by address.
    const Vec2 picture{400.0, 560.0}, drawn_title = lang == std::string("zh") ? Vec2{1160.0, 330.0} : Vec2{1583.0, 320.0};
    // Looks at the balloon 24 times, one second apart; where it is between two looks is not
    // checked.
    for (int second = 0; second < 24; ++second) {
      Vec2 at = balloon->global_position();
      Vec2 half = picture * (balloon->scale().x * 0.5);
      Rect b{at.x - half.x, at.y - half.y, half.x * 2, half.y * 2};
      Vec2 t = title->global_position();
      // Unlike the balloon, the title is measured from its top left corner. At scale 0.5 the
      // Chinese title would take up 580 x 165.
      Rect logo{t.x, t.y, drawn_title.x * title->scale().x, drawn_title.y * title->scale().y};
      EXPECT_FALSE(b.intersects(logo)) << "the balloon " << describe(b) << " crosses the title " << describe(logo);
      EXPECT_FALSE(b.intersects(menu->global_rect())) << "the balloon " << describe(b) << " crosses the menu";
      g.seconds(1.0);
    }
  }
}

}  // namespace
}  // namespace zk::test
