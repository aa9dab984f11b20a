#include <gtest/gtest.h>

#include <SDL2/SDL_keycode.h>

#include "engine/ui/button.h"
#include "global/game_workflow.h"
#include "global/setting.h"
#include "element/UI/dialogue.h"
#include "scene/base_level.h"
#include "scene/home.h"
#include "scene/story_director.h"
#include "tests/tour/tour_fixture.h"

namespace zk::test {
namespace {

const char* const kLanguages[] = {"en", "zh"};

TEST(Tour, SettingsKeyPanelWhileRebindingAndTheVolumeSliders) {
  ZK_TOUR_ONLY();
  for (const char* lang : kLanguages) {
    TourGame g("lobby", lang);
    g.game.settle();
    g.game.workflow().transferScene(GameScene::SETTING, true);
    g.game.settle();
    auto& s = g.game.context.get<Setting>();
    s.find_as<Control>("UI/SettingPanel/MusicVolumeItem/MusicVolumeSlider")->grab_focus();
    g.tap("ui_left");
    g.tap("ui_left");
    g.shot("settings_volumes");
    g.accept(s.find_as<Control>("UI/SettingPanel/KeyButton"));
    g.seconds(0.3);
    g.input().handle_event(InputEvent::key(SDLK_j, false));
    s.on_key_cell_pressed(1, 1);
    s.find_as<Control>("UI/KeyPanel/KeyTable/Key2_1")->grab_focus();
    g.input().handle_event(InputEvent::key(SDLK_j, true));  // 2P's fly on 1P's key: a conflict
    g.input().handle_event(InputEvent::key(SDLK_j, false));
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
  ZK_TOUR_ONLY();
  for (const char* lang : kLanguages) {
    TourGame g("level2_2", lang, false, 2, 2);
    g.seconds(9.0);
    auto* level = dynamic_cast<BaseLevel*>(g.game.tree.current_scene());
    ASSERT_NE(level, nullptr);
    level->showControlHint("ui/hint/keyboard_fly.svg", "hint_fly", 1, true);
    g.seconds(0.6);
    g.shot("hint_banner");
    level->showControlHint("ui/hint/keyboard_move.svg", "hint_move");
    g.seconds(4.6);
    g.shot("hint_banner_move");

    TourGame s("level1_1", lang, true, 1, 0);
    s.seconds(4.0);
    s.input().action_press("ui_skip");
    s.seconds(0.6);
    s.shot("skip_hint_storyboard");
    s.input().action_release("ui_skip");
    auto* d = s.game.tree.current_scene()->find_as<StoryDirector>("StoryDirector");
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
  ZK_TOUR_ONLY();
  for (const char* lang : kLanguages) {
    TourGame g("home", lang);
    g.game.settle();
    g.seconds(Home::kFadeInSeconds + 0.2);
    g.input().handle_event(InputEvent::key(SDLK_SPACE, true));
    g.seconds(0.1);
    g.input().handle_event(InputEvent::key(SDLK_SPACE, false));
    g.seconds(Home::kMenuDelaySeconds + Home::kMenuFadeSeconds + 0.2);
    auto* home = dynamic_cast<Home*>(g.game.tree.current_scene());
    ASSERT_NE(home, nullptr);
    g.accept(home->find_as<Control>("UI/MainMenu/CreditsButton"));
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
