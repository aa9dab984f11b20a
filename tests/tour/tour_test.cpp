/*
 * Walks whole games to chosen screens and takes named shots of them, once per language. A pass
 * builds a TourGame on a start scene, lets simulated time run, finds controls in the scene by node
 * path, and acts on them through focus, taps and accepts before calling shot. Waits matter as much
 * as input, because fades, panels and banners need time to reach the state being pictured. The
 * assertions mostly guard pointers and saved data that later steps rely on.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL_keycode.h>

#include "engine/ui/button.h"
#include "global/game_workflow.h"
#include "global/global_archive.h"
#include "global/global_rank.h"
#include "global/setting.h"
#include "element/UI/dialogue.h"
#include "element/UI/hud.h"
#include "scene/base_level.h"
#include "scene/home.h"
#include "scene/story_director.h"
#include "tests/tour/tour_fixture.h"

namespace zk::test {
namespace {

// Tests loop over this list and build a new TourGame in each pass. A failed ASSERT returns from
// the whole test, so the languages after it are not visited.
const char* const kLanguages[] = {"en", "zh"};

TEST(Tour, SettingsKeyPanelWhileRebindingAndTheVolumeSliders) {
  for (const char* lang : kLanguages) {
    TourGame g("lobby", lang);
    g.game.settle();
    // The second argument opens the settings as an overlay above the lobby. That is why the panel
    // is then fetched from the context and not from the current scene.
    g.game.workflow().transferScene(GameScene::SETTING, true);
    g.game.settle();
    auto& s = g.game.context.get<Setting>();
    // The taps go to whichever control has focus, so the slider has to grab it first.
    s.find_as<Control>("UI/SettingPanel/MusicVolumeItem/MusicVolumeSlider")->grab_focus();
    g.tap("ui_left");
    g.tap("ui_left");
    g.shot("settings_volumes");
    g.accept(s.find_as<Control>("UI/SettingPanel/KeyButton"));
    g.seconds(0.3);
    g.input().handle_event(InputEvent::key(SDLK_j, false));
    // The cell is picked before the J press arrives, since the press is meant as the new binding
    // for that cell.
    s.on_key_cell_pressed(1, 1);
    s.find_as<Control>("UI/KeyPanel/KeyTable/Key2_1")->grab_focus();
    g.input().handle_event(InputEvent::key(SDLK_j, true));  // 2P's fly on 1P's key: a conflict
    g.input().handle_event(InputEvent::key(SDLK_j, false));
    // A second cell is picked and no key event follows it, so the shot catches the panel in the
    // middle of a rebinding.
    s.on_key_cell_pressed(3, 2);
    g.seconds(0.1);
    g.shot("settings_keys_rebinding");
  }
}

}  // namespace
}  // namespace zk::test

namespace zk::test {
namespace {

TEST(Tour, HintBannerOverABusySceneAndTheSkipHint) {
  for (const char* lang : kLanguages) {
    TourGame g("level2_2", lang, false, 2, 2);
    g.seconds(9.0);
    auto* level = dynamic_cast<BaseLevel*>(g.game.tree.current_scene());
    // The cast gives null if the current scene is not a level, and the assertion stops the test
    // before the pointer is used.
    ASSERT_NE(level, nullptr);
    level->showControlHint("ui/hint/keyboard_fly.svg", "hint_fly", 1, true);
    g.seconds(0.6);
    g.shot("hint_banner");
    // This hint is requested 0.6 s after the first one and pictured 4.6 s later, 5.2 s after the
    // first request.
    level->showControlHint("ui/hint/keyboard_move.svg", "hint_move");
    g.seconds(4.6);
    g.shot("hint_banner_move");

    TourGame s("level1_1", lang, true, 1, 0);
    s.seconds(4.0);
    // The action stays pressed across the wait and the shot, and is released only afterwards, so
    // the picture shows the hint while skip is held.
    s.input().action_press("ui_skip");
    s.seconds(0.6);
    s.shot("skip_hint_storyboard");
    s.input().action_release("ui_skip");
    auto* d = s.game.tree.current_scene()->find_as<StoryDirector>("StoryDirector");
    // The moment the dialogue starts typing is not fixed, so the game steps until it does, for at
    // most 60 * 60 = 3600 frames, and the test fails if it never happens.
    ASSERT_TRUE(s.game.tree.step_until([&] { return d->dialogue()->isTyping(); }, 60 * 60));
    s.seconds(0.5);
    s.shot("skip_hint_dialogue");
  }
}

}  // namespace
}  // namespace zk::test

namespace zk::test {
namespace {

TEST(Tour, CreditsFromTheHomeScreen) {
  for (const char* lang : kLanguages) {
    TourGame g("home", lang);
    g.game.settle();
    // The waits are built from Home's own timing constants plus a 0.2 s margin, so they follow any
    // change to the fades.
    g.seconds(Home::kFadeInSeconds + 0.2);
    // Press and release are 0.1 s apart so that frames run while the key is down.
    g.input().handle_event(InputEvent::key(SDLK_SPACE, true));
    g.seconds(0.1);
    g.input().handle_event(InputEvent::key(SDLK_SPACE, false));
    g.seconds(Home::kMenuDelaySeconds + Home::kMenuFadeSeconds + 0.2);
    auto* home = dynamic_cast<Home*>(g.game.tree.current_scene());
    ASSERT_NE(home, nullptr);
    g.accept(home->find_as<Control>("UI/MainMenu/CreditsButton"));
    // The waits add up: the three shots fall about 4, 14 and 20.5 s after the button is accepted.
    g.seconds(4.0);
    g.shot("credits_first_role");
    g.seconds(10.0);
    g.shot("credits_all_roles");
    g.seconds(6.5);
    g.shot("credits_scrolled");
  }
}

}  // namespace
}  // namespace zk::test

namespace zk::test {
namespace {

TEST(Tour, FailureDialogAndEndlessGameOver) {
  for (const char* lang : kLanguages) {
    {
      TourGame g("level1_2", lang, false, 3, 1);
      g.seconds(6.0);
      auto* level = dynamic_cast<BaseLevel*>(g.game.tree.current_scene());
      ASSERT_NE(level, nullptr);
      // Passing false ends the level as a loss. The inner blocks destroy this game before the
      // endless one is built.
      level->complete(false);
      g.seconds(3.0);
      g.shot("failure_dialog");
    }
    {
      TourGame g("level_endless", lang, false, 2, 0);
      g.seconds(6.0);
      auto* level = dynamic_cast<BaseLevel*>(g.game.tree.current_scene());
      ASSERT_NE(level, nullptr);
      level->complete(false);
      g.seconds(3.0);
      g.shot("endless_game_over");
    }
  }
}

}  // namespace
}  // namespace zk::test

namespace zk::test {
namespace {

TEST(Tour, LobbyRoomFocusAndTheDeleteQuestion) {
  for (const char* lang : kLanguages) {
    TourGame g("lobby", lang);
    g.game.settle();
    auto& archives = g.game.context.get<GlobalArchive>();
    Archive a;
    a.game_level = GameScene::LEVEL1_2;
    a.update_time = "20261230_93000";
    PlayerInfo p;
    p.client_id = "zephyrkin_0";
    a.players[p.client_id] = p;
    // The assignment replaces the whole list, so the archive panel has exactly one entry to offer
    // for deletion. It is saved before the panel is opened.
    archives.archive_total = {a};
    ASSERT_TRUE(archives.saveArchive(false));
    auto* lobby = g.game.tree.current_scene();
    g.accept(lobby->find_as<Control>("UI/GameEntryPanel/SelectArchiveButton"));
    g.seconds(0.8);
    g.accept(lobby->find_as<Control>("UI/ArchiveSelectPanel/DeleteButton"));
    g.seconds(0.4);
    g.shot("lobby_delete_question");
    // Cancelling answers the question without deleting, and the left button then leads back to the
    // entry panel, where the story button is. All this happens inside one lobby scene, so the
    // lobby pointer stays usable.
    g.tap("ui_cancel");
    g.seconds(0.4);
    g.accept(lobby->find_as<Control>("UI/LeftButton"));
    g.seconds(0.8);
    g.accept(lobby->find_as<Control>("UI/GameEntryPanel/StoryButton"));
    g.seconds(0.8);
    g.shot("lobby_room_start_focused");
    lobby->find_as<Control>("UI/RoomPanel/PlayerCard1/CharacterButton")->grab_focus();
    g.seconds(0.3);
    g.shot("lobby_room_picture_focused");
  }
}

TEST(Tour, EndlessRankRows) {
  for (const char* lang : kLanguages) {
    TourGame g("level_endless", lang, false, 1, 0);
    auto& rank = g.game.context.get<GlobalRank>();
    // Six records fall in step from 300 duration and 120 score at i = 0 to 100 and 70 at i = 5, so
    // the rows can be told apart. They are added before the level ends.
    for (int i = 0; i < 6; ++i) {
      RankRecord r;
      r.total_duration = 300 - i * 40;
      r.total_score = 120 - i * 10;
      rank.addRankRecord(r);
    }
    g.seconds(6.0);
    auto* level = dynamic_cast<BaseLevel*>(g.game.tree.current_scene());
    ASSERT_NE(level, nullptr);
    level->complete(false);
    g.seconds(3.0);
    // The rank panel is opened and pictured only when the button is visible; otherwise the pass
    // ends without a shot.
    if (level->hud()->rankButton()->visible()) {
      g.accept(level->hud()->rankButton());
      g.seconds(1.0);
      g.tap("ui_down");
      g.seconds(0.3);
      g.shot("endless_rank_rows_focused");
    }
  }
}

}  // namespace
}  // namespace zk::test
