/*
 * Changes two choices on the settings screen and reads them back from disk with a second object,
 * so a value passes only if it reached the file. SettingsGame settles the game before and after
 * opening the screen; the key panel must then be opened before its handling switches are used.
 */
#include <gtest/gtest.h>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/input/input_map.h"
#include "engine/ui/button.h"
#include "engine/ui/check_box.h"
#include "engine/ui/choice_switch.h"
#include "global/global_choices.h"
#include "global/global_setting.h"
#include "global/global_util.h"
#include "global/setting.h"
#include "tests/workflow/game_fixture.h"

namespace zk::test {
namespace {

struct SettingsGame : GameFixture {
  // Built after the GameFixture base, so it quiets the constructor body below and the test, not
  // the base's own set-up.
  struct Quiet {
    Quiet() { Log::set_stdout_enabled(false); }
    ~Quiet() { Log::set_stdout_enabled(true); }
  } quiet;
  SettingsGame() {
    settle();
    workflow().transferScene(GameScene::SETTING, true);
    settle();
  }
  template <class T = Control>
  T* at(const std::string& path) {
    return context.get<Setting>().find_as<T>(path);
  }
  void tap(std::string_view action) {
    context.get<InputMap>().action_press(action);
    tree.step();
    context.get<InputMap>().action_release(action);
    tree.step();
  }
  // Shares the folder with the game's GlobalChoices but none of its memory.
  GlobalChoices reread() {
    GlobalChoices c(data_dir, context.get<GlobalUtil>());
    c.loadChoices();
    return c;
  }
};

TEST(SettingsChoices, FriendlyFireAndEachSeatsHandlingAreKeptBesideTheSettings) {
  SettingsGame g;
  auto* fire = g.at<CheckBox>("UI/SettingPanel/FriendlyFireItem/FriendlyFireCheckButton");
  ASSERT_NE(fire, nullptr);
  EXPECT_TRUE(fire->is_pressed());  // on, as the game has it
  fire->press();
  EXPECT_FALSE(g.context.get<GlobalChoices>().friendly_fire);
  EXPECT_FALSE(g.reread().friendly_fire);

  g.at<Button>("UI/SettingPanel/KeyButton")->grab_focus();
  g.tap("ui_accept");
  g.tree.step_frames(20);
  // Seats count from zero in control names, so Handling1 belongs to P2.
  auto* p2 = g.at<ChoiceSwitch>("UI/KeyPanel/KeyTable/Handling1");
  ASSERT_NE(p2, nullptr);
  EXPECT_EQ(p2->value(), "setting_handling_classic");
  p2->grab_focus();
  g.tap("ui_right");
  EXPECT_EQ(p2->value(), "setting_handling_responsive");
  GlobalChoices kept = g.reread();
  EXPECT_EQ(kept.seatHandling(PlayerType::P2), Handling::RESPONSIVE);
  EXPECT_EQ(kept.seatHandling(PlayerType::P1), Handling::CLASSIC);

  // The settings file keeps its own keys only.
  auto text = files::read_file(g.context.get<GlobalSetting>().filePath());
  // A file not written yet holds no stray keys, so its absence passes.
  if (text) {
    EXPECT_EQ(text->find("friendly"), std::string::npos);
    EXPECT_EQ(text->find("handling"), std::string::npos);
  }
}

}  // namespace
}  // namespace zk::test
