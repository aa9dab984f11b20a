/*
 * Plays through the home screen and the settings screen opened over it, mostly by focusing
 * controls and pressing actions, and checks the workflow state, the focus and the settings file.
 * HomeGame begins with the greeting, so most tests call toMenu first and openSettings after it.
 * Home controls are found through the current scene and settings controls through the context,
 * because the two live in separate trees. Setting edits a working copy; the live record and the
 * file change when it is saved. Fades and dialogs take time, which the tests pass by stepping
 * frames.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL_keycode.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/input/input_map.h"
#include "engine/text/label.h"
#include "engine/text/translation.h"
#include "engine/ui/button.h"
#include "engine/ui/check_box.h"
#include "engine/ui/focus_manager.h"
#include "global/global_setting.h"
#include "global/setting.h"
#include "scene/home.h"
#include "tests/workflow/game_fixture.h"

namespace zk {
namespace {

using test::GameFixture;

// Log lines seen while it lives.
struct LogCapture {
  std::vector<std::string> lines;
  Log::Sink previous;
  LogCapture() {
    // The sink holds a pointer to this object, so it must stay where it was built until the
    // destructor puts the previous sink back.
    previous = Log::set_sink([this](std::string_view l) { lines.emplace_back(l); });
  }
  ~LogCapture() { Log::set_sink(previous); }
  int count(std::string_view part) const {
    int n = 0;
    // Adds one per matching line, however often the text occurs in it.
    for (const auto& l : lines) n += l.find(part) != std::string::npos;
    return n;
  }
};

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A game on its home screen, driven through the input map as a player would.
struct HomeGame : GameFixture {
  InputMap& input() { return context.get<InputMap>(); }
  Setting& setting() { return context.get<Setting>(); }
  SettingRecord& live() { return context.get<GlobalSetting>().setting; }
  // Null whenever the current scene is not a Home, which is also how a test sees that the home
  // screen was left.
  Home* home() { return dynamic_cast<Home*>(tree.current_scene()); }
  Control* focused() { return context.get<FocusManager>().focused(); }
  template <class T = Button>
  T* at(const std::string& path) {
    // Needs the home screen to be current, as home() is used without a check.
    return home()->find_as<T>(path);
  }
  template <class T = Button>
  T* in_setting(const std::string& path) {
    // The settings object belongs to the context and stays the same across scene changes, so
    // pointers found here outlive a Home.
    return setting().find_as<T>(path);
  }

  void tap(std::string_view action) {
    input().action_press(action);
    tree.step();
    input().action_release(action);
    tree.step();
  }
  // Sends a real key, which the greeting waits for; tap presses a named action instead.
  void key(int keycode) {
    input().handle_event(InputEvent::key(keycode, true));
    tree.step();
    input().handle_event(InputEvent::key(keycode, false));
    tree.step();
  }
  // Counts 60 frames to the second and adds a half to round: 0.15 gives 9 frames and 0.25 gives
  // 15. Plain truncation could lose a frame when the product falls just short of a whole number.
  void seconds(double s) { tree.step_frames(static_cast<int>(s * 60.0 + 0.5)); }
  // Focuses a control and accepts it, as the keyboard does.
  void accept(Control* c) {
    ASSERT_NE(c, nullptr);
    c->grab_focus();
    // Catches a control that refuses the focus, for example one under an open dialog. Without this
    // the accept would press whatever had the focus before.
    ASSERT_EQ(focused(), c);
    tap("ui_accept");
  }
  // Past the first visit's greeting, onto the menu.
  void toMenu() {
    settle();
    // The greeting ignores keys until it has faded in, so the wait must come before the key. The
    // extra 0.1 second at the end puts the menu past its own fade.
    seconds(Home::kFadeInSeconds);
    key(SDLK_SPACE);
    seconds(Home::kMenuDelaySeconds + Home::kMenuFadeSeconds + 0.1);
  }
  void openSettings() {
    accept(at("UI/MainMenu/SettingButton"));
    // Accepting only starts the change of scene; settling lets it finish before the settings are
    // looked at.
    settle();
    ASSERT_TRUE(setting().visible());
  }
};

TEST(HomeTest, GreetingShowsOnceThenTheMenuComesAtOnce) {
  HomeGame g;
  g.settle();
  Home* home = g.home();
  ASSERT_NE(home, nullptr);
  auto* greeting = g.at<Label>("UI/GreetingLabel");
  auto* menu = g.at<Control>("UI/MainMenu");
  EXPECT_EQ(greeting->key(), "home_greeting_key");
  EXPECT_FALSE(menu->visible());
  EXPECT_LT(home->opacity(), 1.0);  // still fading in

  // Keys before the greeting shows, and mouse clicks at any time, do not dismiss it.
  g.key(SDLK_SPACE);
  // The early key must not have been remembered: the greeting is still there once the fade is
  // over.
  g.seconds(Home::kFadeInSeconds);
  EXPECT_TRUE(greeting->visible());
  EXPECT_DOUBLE_EQ(home->opacity(), 1.0);
  g.input().handle_event(InputEvent::mouse_button({1280, 720}, true));
  g.input().handle_event(InputEvent::mouse_button({1280, 720}, false));
  g.tree.step();
  EXPECT_TRUE(greeting->visible());
  EXPECT_FALSE(g.workflow().after_greeting);

  // A gamepad button dismisses it; the menu fades in and the local game takes the focus.
  g.input().handle_event(InputEvent::pad_button(0, 0, true));
  g.tree.step();
  EXPECT_TRUE(g.workflow().after_greeting);
  EXPECT_FALSE(greeting->visible());
  // Stops just after the delay, inside the fade, to catch the menu visible but not yet opaque.
  g.seconds(Home::kMenuDelaySeconds + 0.1);
  EXPECT_TRUE(menu->visible());
  EXPECT_LT(menu->opacity(), 1.0);
  // The focus ring fades in with the menu; the arrows work from the first moment.
  EXPECT_EQ(g.focused(), g.at("UI/MainMenu/LocalGameButton"));
  g.seconds(Home::kMenuFadeSeconds);
  EXPECT_DOUBLE_EQ(menu->opacity(), 1.0);
  EXPECT_EQ(g.focused(), g.at("UI/MainMenu/LocalGameButton"));

  // Back home from the lobby: a fresh scene, menu at once, no greeting, the game reset.
  g.accept(g.at("UI/MainMenu/LocalGameButton"));
  g.settle();
  // Sets a running game and filled seats, so that the checks below show the return home clearing
  // them.
  g.workflow().game_playing = true;
  GameBoot::fill_local_seats(g.context, 2, 0);
  g.workflow().transferScene(GameScene::HOME);
  g.settle();
  // The scene was rebuilt, so greeting and menu point into the old one and each control is looked
  // up again from here on.
  ASSERT_NE(g.home(), home);
  EXPECT_FALSE(g.at<Label>("UI/GreetingLabel")->visible());
  EXPECT_TRUE(g.at<Control>("UI/MainMenu")->visible());
  EXPECT_DOUBLE_EQ(g.home()->opacity(), 1.0);
  EXPECT_EQ(g.focused(), g.at("UI/MainMenu/LocalGameButton"));
  EXPECT_EQ(g.workflow().cur_game_scene, GameScene::HOME);
  EXPECT_FALSE(g.workflow().game_playing);
  EXPECT_TRUE(g.workflow().player_pick_map.empty());
}

TEST(HomeTest, GameButtonsGoToTheLobbyLocalOrNetworked) {
  struct Case {
    const char* button;
    bool network;
  };
  for (Case c : {Case{"UI/MainMenu/LocalGameButton", false}, Case{"UI/MainMenu/NetworkGameButton", true}}) {
    HomeGame g;
    g.toMenu();
    // Starts from the opposite value, so the check passes only if the button itself sets the flag.
    g.workflow().is_network_game = !c.network;
    g.accept(g.at(c.button));
    EXPECT_EQ(g.workflow().is_network_game, c.network) << c.button;
    g.settle();
    EXPECT_EQ(g.workflow().cur_game_scene, GameScene::LOBBY) << c.button;
    EXPECT_EQ(g.workflow().pre_game_scene, GameScene::HOME) << c.button;
    EXPECT_EQ(g.home(), nullptr) << c.button;
  }
}

TEST(HomeTest, QuitDialogFocusesCancelAndCancelReturnsToTheMenu) {
  HomeGame g;
  g.toMenu();
  auto* dialog = g.at<Control>("UI/QuitDialog");
  auto* cancel = g.at("UI/QuitDialog/DialogPanel/CancelButton");
  EXPECT_FALSE(dialog->visible());
  g.tap("ui_cancel");  // Escape on the menu asks to quit
  EXPECT_TRUE(dialog->visible());
  EXPECT_EQ(g.focused(), cancel);
  // The menu underneath takes no focus while the dialog is up.
  EXPECT_FALSE(g.at("UI/MainMenu/LocalGameButton")->can_take_focus());

  g.tap("ui_accept");
  EXPECT_TRUE(dialog->visible());  // shrinking first
  // Nine frames, enough for the dialog to shrink away and hand the focus back to the menu.
  g.seconds(0.15);
  EXPECT_FALSE(dialog->visible());
  EXPECT_EQ(g.focused(), g.at("UI/MainMenu/LocalGameButton"));

  int quits = 0;
  g.home()->quit_requested.connect([&] { ++quits; });
  g.accept(g.at("UI/MainMenu/QuitButton"));
  g.accept(g.at("UI/QuitDialog/DialogPanel/ConfirmButton"));
  EXPECT_EQ(quits, 1);  // headless: reported, nothing else happens
}

TEST(HomeTest, AdvertButtonIsRateLimitedAndAsksForNoAdvertOnTheDesktop) {
  HomeGame g;
  g.toMenu();
  EXPECT_FALSE(g.at("UI/MainMenu/EncourageButton")->visible());  // no adverts on the desktop
  LogCapture log;
  int64_t started = g.workflow().latest_ad_click_time;
  // The limit also counts from start-up, so the first press is accepted only after a full
  // interval.
  g.seconds(kADClickMaxInterval + 0.5);
  // Called directly, because the button is hidden and could not be focused and accepted.
  g.home()->on_encourage_button_pressed();
  int64_t first = g.workflow().latest_ad_click_time;
  EXPECT_GT(first, started);
  g.home()->on_encourage_button_pressed();  // the same second: always too soon
  EXPECT_EQ(g.workflow().latest_ad_click_time, first);
  // Just one line: the presses before and after this one were accepted without complaint.
  EXPECT_EQ(log.count("Home click AD too frequently, please click after"), 1);
  g.seconds(kADClickMaxInterval + 0.5);
  g.home()->on_encourage_button_pressed();
  EXPECT_GT(g.workflow().latest_ad_click_time, first);
  EXPECT_EQ(log.count("AdvertPlugin loadFullScreenVideo"), 0);
}

TEST(HomeTest, AdvertPressRightAfterStartUpIsIgnored) {
  HomeGame g;
  g.settle();
  int64_t started = g.workflow().latest_ad_click_time;
  // No interval has passed since start-up, so the press leaves the stored time alone.
  g.home()->on_encourage_button_pressed();
  EXPECT_EQ(g.workflow().latest_ad_click_time, started);
}

TEST(HomeTest, TitlePictureFollowsTheLanguage) {
  struct Case {
    const char* language;
    const char* title_key;
  };
  // A language without a title of its own, here es, gets the general key.
  for (Case c : {Case{"zh", "home_title_zh"}, Case{"en", "home_title_en"}, Case{"es", "game_title"}}) {
    HomeGame g;
    g.settle();
    g.live().language = c.language;
    // The title is chosen when the scene is built, so the new language shows after going to HOME
    // again.
    g.workflow().transferScene(GameScene::HOME);
    g.settle();
    EXPECT_EQ(g.at<Label>("Background/GameTitle/Title")->key(), c.title_key) << c.language;
  }
}

TEST(SettingTest, OpensWithTheBackButtonFocusedAndNothingChangedClosesAtOnce) {
  HomeGame g;
  g.toMenu();
  g.openSettings();
  EXPECT_EQ(g.focused(), g.in_setting("UI/BackButton"));
  // Only the settings take input: the menu underneath cannot be reached.
  EXPECT_FALSE(g.at("UI/MainMenu/LocalGameButton")->can_take_focus());
  // The focus is on the back button, so this accept is the request to leave.
  g.tap("ui_accept");
  EXPECT_FALSE(g.in_setting<Control>("UI/BackDialog")->visible());
  g.settle();
  EXPECT_FALSE(g.setting().visible());
  EXPECT_EQ(g.focused(), g.at("UI/MainMenu/LocalGameButton"));
  EXPECT_EQ(g.workflow().cur_game_scene, GameScene::HOME);
}

TEST(SettingTest, TakesTheInputOverADialogOfTheSceneUnderneath) {
  // As over a paused level's pause dialog: the settings open above a modal dialog and give it
  // back when they close.
  HomeGame g;
  g.toMenu();
  g.accept(g.at("UI/MainMenu/QuitButton"));
  ASSERT_TRUE(g.at<Control>("UI/QuitDialog")->visible());
  g.workflow().transferScene(GameScene::SETTING, true);
  g.settle();
  EXPECT_EQ(g.focused(), g.in_setting("UI/BackButton"));
  g.tap("ui_down");
  // Moving the focus must stay within the settings and not slip into the dialog below.
  EXPECT_TRUE(g.in_setting<Control>("UI")->is_ancestor_of(g.focused()));
  g.tap("ui_cancel");  // Escape goes back, nothing changed: closes at once
  g.settle();
  EXPECT_FALSE(g.setting().visible());
  EXPECT_TRUE(g.at<Control>("UI/QuitDialog")->visible());
  // Taking the focus works again only if the settings have released the input to the dialog.
  g.at("UI/QuitDialog/DialogPanel/CancelButton")->grab_focus();
  EXPECT_EQ(g.focused(), g.at("UI/QuitDialog/DialogPanel/CancelButton"));
}

TEST(SettingTest, ControlsEditTheWorkingCopyAndSavingMakesItLive) {
  HomeGame g;
  g.toMenu();
  g.openSettings();
  Setting& s = g.setting();
  // A copy, although live() returns a reference; otherwise the comparisons below would compare the
  // record with itself.
  SettingRecord before = g.live();
  std::string file_before = readFile(g.context.get<GlobalSetting>().filePath());

  g.accept(g.in_setting("UI/SettingPanel/FullScreenItem/FullScreenCheckBox"));
  g.accept(g.in_setting("UI/SettingPanel/MusicItem/MusicCheckButton"));
  g.accept(g.in_setting("UI/SettingPanel/CutsceneItem/CutsceneCheckButton"));
  EXPECT_EQ(s.current_setting.full_screen, !before.full_screen);
  EXPECT_EQ(s.current_setting.music, !before.music);
  EXPECT_EQ(s.current_setting.cutscene, !before.cutscene);
  EXPECT_EQ(g.live(), before);  // nothing takes effect yet
  EXPECT_TRUE(g.workflow().isMusicPlaying());
  EXPECT_EQ(readFile(g.context.get<GlobalSetting>().filePath()), file_before);

  // Saving writes the file and applies it: no window headless, music stops.
  g.accept(g.in_setting("UI/SaveButton"));
  EXPECT_TRUE(g.setting().visible());
  EXPECT_EQ(g.live().full_screen, !before.full_screen);
  EXPECT_EQ(g.live().music, !before.music);
  EXPECT_FALSE(g.workflow().isMusicPlaying());
  // Parses the file and compares the whole record, so a field that was not stored properly shows
  // up even if this test never touched it.
  SettingRecord stored =
      SettingRecord::from_json(ordered_json::parse(readFile(g.context.get<GlobalSetting>().filePath())));
  EXPECT_EQ(stored, g.live());
  // Music back on plays the scene's theme again.
  g.accept(g.in_setting("UI/SettingPanel/MusicItem/MusicCheckButton"));
  g.accept(g.in_setting("UI/SaveButton"));
  EXPECT_TRUE(g.workflow().isMusicPlaying());
}

TEST(SettingTest, LanguageChooserWrapsAndAChangeFollowsAtOnceAfterSaving) {
  HomeGame g;
  // Fixes the starting language in both the record and the translation, so the test does not
  // depend on the default.
  g.live().language = "en";
  g.context.get<Translation>().set_locale("en");
  g.toMenu();
  g.openSettings();
  Setting& s = g.setting();
  // Reloads the working copy from the live record, which puts the chooser at index 1 for en.
  s.loadItems();
  auto* option = g.in_setting<Label>("UI/SettingPanel/LanguageItem/LanguageOptionLabel");
  EXPECT_EQ(s.select_language_index, 1);
  EXPECT_EQ(option->key(), "setting_language_en");
  struct Step {
    const char* button;
    int index;
    const char* language;
  };
  // With two languages, right from 1 wraps to 0 and left from 0 wraps to 1. The fifth step ends on
  // zh, which differs from the live en and so gives the save below something to change.
  for (Step st : {Step{"LanguageRightButton", 0, "zh"}, Step{"LanguageRightButton", 1, "en"},
                  Step{"LanguageLeftButton", 0, "zh"}, Step{"LanguageLeftButton", 1, "en"},
                  Step{"LanguageLeftButton", 0, "zh"}}) {
    g.accept(g.in_setting(std::string("UI/SettingPanel/LanguageItem/") + st.button));
    EXPECT_EQ(s.select_language_index, st.index) << st.button;
    EXPECT_EQ(s.current_setting.language, st.language) << st.button;
  }
  EXPECT_EQ(option->key(), "setting_language_zh");
  auto* back_label = g.in_setting("UI/BackButton");
  EXPECT_EQ(g.context.get<Translation>().locale(), "en");  // not before saving

  g.accept(g.in_setting("UI/SaveButton"));
  EXPECT_EQ(g.context.get<Translation>().locale(), "zh");
  // The button's text is a key and does not change; tr shows what that key yields in the new
  // language.
  EXPECT_EQ(back_label->tr(back_label->text()), "返回");
  // Saved: back closes without asking, and the home screen shows the Chinese title.
  g.accept(g.in_setting("UI/BackButton"));
  g.settle();
  EXPECT_FALSE(g.setting().visible());
  EXPECT_EQ(g.at<Label>("Background/GameTitle/Title")->key(), "home_title_zh");
  // The greeting is hidden after the first visit, but its text is still translated.
  EXPECT_EQ(g.at<Label>("UI/GreetingLabel")->text(), "按任意键开始");
  EXPECT_EQ(g.focused(), g.at("UI/MainMenu/LocalGameButton"));
}

TEST(SettingTest, LeavingWithUnsavedChangesAsksAndNoKeepsTheFileAndTheMusic) {
  HomeGame g;
  g.toMenu();
  g.openSettings();
  const std::string path = g.context.get<GlobalSetting>().filePath();
  std::string file_before = readFile(path);
  auto* dialog = g.in_setting<Control>("UI/BackDialog");

  g.accept(g.in_setting("UI/SettingPanel/MusicItem/MusicCheckButton"));
  g.accept(g.in_setting("UI/BackButton"));
  EXPECT_TRUE(dialog->visible());
  // No has the focus first, so a hasty accept does not write the file.
  EXPECT_EQ(g.focused(), g.in_setting("UI/BackDialog/DialogPanel/NoButton"));
  g.tap("ui_accept");
  g.seconds(0.25);  // the dialog shrinks, then the overlay fades out
  g.settle();
  EXPECT_FALSE(dialog->visible());
  EXPECT_FALSE(g.setting().visible());
  EXPECT_TRUE(g.workflow().isMusicPlaying());
  EXPECT_TRUE(g.live().music);
  EXPECT_EQ(readFile(path), file_before);

  // The unsaved value stays on the controls: the question comes again; Yes saves and leaves.
  g.openSettings();
  // Answering No left the live value on but did not reset the working copy, so the box still shows
  // music off.
  EXPECT_FALSE(g.in_setting<CheckBox>("UI/SettingPanel/MusicItem/MusicCheckButton")->is_pressed());
  g.accept(g.in_setting("UI/BackButton"));
  ASSERT_TRUE(dialog->visible());
  g.accept(g.in_setting("UI/BackDialog/DialogPanel/YesButton"));
  g.seconds(0.15);
  g.settle();
  EXPECT_FALSE(g.setting().visible());
  EXPECT_FALSE(g.live().music);
  EXPECT_FALSE(g.workflow().isMusicPlaying());
  EXPECT_NE(readFile(path), file_before);
}

TEST(SettingTest, KeyPanelShowsEachSeatsKeysAndClosesBackToTheBackButton) {
  HomeGame g;
  g.toMenu();
  g.openSettings();
  auto* panel = g.in_setting<Control>("UI/KeyPanel");
  EXPECT_FALSE(panel->visible());
  g.accept(g.in_setting("UI/SettingPanel/KeyButton"));
  EXPECT_TRUE(panel->visible());
  EXPECT_EQ(g.focused(), g.in_setting("UI/KeyPanel/CloseButton"));
  // Seats count from zero here: seat 0 is the first player's column.
  auto cell = [&](int row, int seat) {
    return g.in_setting<Button>("UI/KeyPanel/KeyTable/Key" + std::to_string(row) + "_" + std::to_string(seat))->text();
  };
  EXPECT_EQ(cell(2, 0).rfind("J", 0), 0u);  // seat 1 flies on J
  // The space after the letter makes sure the key's whole name is A, not a longer name starting
  // with it.
  EXPECT_EQ(cell(0, 1).rfind("A ", 0), 0u);  // seat 2 walks left on A
  EXPECT_EQ(cell(3, 1).rfind("G", 0), 0u);
  EXPECT_NE(cell(2, 2).find("A"), std::string::npos);  // seat 3: the gamepad's A button
  EXPECT_NE(cell(2, 2), "-");

  g.tap("ui_cancel");
  g.seconds(0.15);
  EXPECT_FALSE(panel->visible());
  EXPECT_TRUE(g.setting().visible());
  EXPECT_EQ(g.focused(), g.in_setting("UI/BackButton"));
}

TEST(SettingTest, StartUpAppliesTheStoredFileWithoutAWindow) {
  // A stored file in Chinese, windowed, without cut-scenes: the start-up order applies it.
  HomeGame g;
  {
    // The block closes the file before loadSetting reads it.
    std::ofstream out(g.context.get<GlobalSetting>().filePath());
    out << R"({"sync_fps":60,"full_screen":false,"music":true,"cutscene":false,"gamepad":false,"language":"zh"})";
  }
  g.context.get<GlobalSetting>().loadSetting();
  // Comes after loadSetting, because it takes the working copy, the language and the check boxes
  // from the live record. In the other order they would show the values from before the file was
  // read.
  g.setting().loadItems();
  EXPECT_EQ(g.context.get<Translation>().locale(), "zh");
  EXPECT_EQ(g.setting().select_language_index, 0);
  EXPECT_EQ(g.setting().current_setting, g.live());
  EXPECT_FALSE(g.in_setting<CheckBox>("UI/SettingPanel/FullScreenItem/FullScreenCheckBox")->is_pressed());
  EXPECT_FALSE(g.in_setting<CheckBox>("UI/SettingPanel/CutsceneItem/CutsceneCheckButton")->is_pressed());
  EXPECT_TRUE(g.in_setting<CheckBox>("UI/SettingPanel/MusicItem/MusicCheckButton")->is_pressed());
}

}  // namespace
}  // namespace zk
