#include <gtest/gtest.h>

#include <SDL2/SDL_keycode.h>

#include "engine/ui/button.h"
#include "global/game_workflow.h"
#include "global/setting.h"
#include "scene/home.h"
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
