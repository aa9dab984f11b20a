/*
 * Feeds key, pad and SDL events to a running game and checks rebinding, volumes and window
 * handling, then loads each stored file into a second object to see what would survive a restart.
 * ControlsGame starts on the settings screen, and openKeys must come before bind, which works on
 * cells of the key panel. The damaged-file tests overwrite a stored file and expect usable values
 * plus a copy ending in .bad. Tests that lend a local Window to the context take it back before it
 * is destroyed.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/audio/audio_device.h"
#include "engine/core/log.h"
#include "engine/input/input_map.h"
#include "engine/platform/window.h"
#include "engine/render/color_rect.h"
#include "engine/text/label.h"
#include "engine/ui/button.h"
#include "engine/ui/check_box.h"
#include "engine/ui/focus_manager.h"
#include "engine/ui/slider.h"
#include "global/global_bindings.h"
#include "global/global_setting.h"
#include "global/global_util.h"
#include "global/global_volume.h"
#include "global/global_window.h"
#include "global/setting.h"
#include "tests/workflow/game_fixture.h"

namespace zk {
namespace {

using test::GameFixture;

// A file that cannot be opened gives an empty string, so a search in the result fails as it would
// for missing text.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Matches on the whole file name, extension included, followed by a dot, with .bad at the end: for
// a.json, a.json.1.bad counts and b.json.bad does not. The folder must exist, or the iterator
// throws.
bool setAsideCopyExists(const std::string& path) {
  auto dir = std::filesystem::path(path).parent_path();
  std::string stem = std::filesystem::path(path).filename().string();
  for (auto& e : std::filesystem::directory_iterator(dir)) {
    std::string name = e.path().filename().string();
    if (name.rfind(stem + ".", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".bad") return true;
  }
  return false;
}

// The settings screen's key panel, open, in a fresh game.
struct ControlsGame : GameFixture {
  struct Quiet {
    Quiet() { Log::set_stdout_enabled(false); }
    ~Quiet() { Log::set_stdout_enabled(true); }
  } quiet;

  ControlsGame() {
    settle();
    workflow().transferScene(GameScene::SETTING, true);
    settle();
  }
  InputMap& input() { return context.get<InputMap>(); }
  Setting& setting() { return context.get<Setting>(); }
  GlobalBindings& bindings() { return context.get<GlobalBindings>(); }
  Control* focused() { return context.get<FocusManager>().focused(); }
  template <class T = Button>
  T* at(const std::string& path) {
    return setting().find_as<T>(path);
  }
  // Row and seat count from zero and go straight into the control's name: cell(2, 0) is Key2_0,
  // the fly key of 1P.
  Button* cell(int row, int seat) {
    return at("UI/KeyPanel/KeyTable/Key" + std::to_string(row) + "_" + std::to_string(seat));
  }
  // Tests compare plates with each other or with an earlier reading, so no conflict colour is
  // written down here.
  Color plate(int row, int seat) {
    return at<ColorRect>("UI/KeyPanel/KeyTable/KeyPlate" + std::to_string(row) + "_" + std::to_string(seat))->color();
  }
  // Presses the action by name, not through a key, so moving about the menus does not depend on
  // the bindings a test has just changed. The step between press and release gives the game a
  // frame in which the action is down.
  void tap(std::string_view action) {
    input().action_press(action);
    tree.step();
    input().action_release(action);
    tree.step();
  }
  // Goes through handle_event, the path on which keys are matched to bindings, unlike tap. Down
  // and up fall in separate frames.
  void event(const InputEvent& down, const InputEvent& up) {
    input().handle_event(down);
    tree.step();
    input().handle_event(up);
    tree.step();
  }
  void key(int code) { event(InputEvent::key(code, true), InputEvent::key(code, false)); }
  void openKeys() {
    at("UI/SettingPanel/KeyButton")->grab_focus();
    tap("ui_accept");
    tree.step_frames(20);
    // A failed ASSERT leaves only this helper; the calling test runs on.
    ASSERT_TRUE(at<Control>("UI/KeyPanel")->visible());
  }
  // Presses a cell, then the key or pad button to bind.
  void bind(int row, int seat, const InputEvent& down, const InputEvent& up) {
    cell(row, seat)->grab_focus();
    tap("ui_accept");
    // The accept must have put the cell in its waiting state first. Otherwise the event below
    // would be ordinary input and bind nothing.
    ASSERT_TRUE(setting().keyCellWaiting());
    event(down, up);
  }
};

TEST(ControlsTest, RebindingMovesTheActionAndSurvivesARestart) {
  ControlsGame g;
  g.openKeys();
  g.bind(2, 0, InputEvent::key(SDLK_u, true), InputEvent::key(SDLK_u, false));  // 1P fly on U
  EXPECT_FALSE(g.setting().keyCellWaiting());
  // rfind with position 0 is a starts-with test, which leaves room for whatever the cell shows
  // after the key's name.
  EXPECT_EQ(g.cell(2, 0)->text().rfind("U", 0), 0u);
  EXPECT_EQ(g.focused(), g.cell(2, 0));  // the press that bound did not move the menus

  g.input().handle_event(InputEvent::key(SDLK_u, true));
  g.tree.step();
  EXPECT_TRUE(g.input().is_action_pressed("fly_j"));
  g.input().handle_event(InputEvent::key(SDLK_u, false));
  // The old key must be dead as well: U replaced J rather than joining it.
  g.input().handle_event(InputEvent::key(SDLK_j, true));
  g.tree.step();
  EXPECT_FALSE(g.input().is_action_pressed("fly_j"));
  g.input().handle_event(InputEvent::key(SDLK_j, false));
  // The gamepad button of 1P's fly stays.
  EXPECT_NE(g.bindings().padLabel("fly_j"), "");

  // A pad button replaces only the pad button, for the pad serving that seat.
  g.bind(3, 2, InputEvent::pad_button(7, SDL_CONTROLLER_BUTTON_B, true),
         InputEvent::pad_button(7, SDL_CONTROLLER_BUTTON_B, false));
  EXPECT_EQ(g.bindings().padLabel("throw3"), "B");

  // Escape while waiting changes nothing.
  g.bind(4, 1, InputEvent::key(SDLK_ESCAPE, true), InputEvent::key(SDLK_ESCAPE, false));
  EXPECT_EQ(g.bindings().keyLabel("borrow_h"), "H");
  EXPECT_TRUE(g.at<Control>("UI/KeyPanel")->visible());

  // A restart: the game's bindings, then the player's file.
  InputMap fresh;
  ASSERT_TRUE(fresh.load_bindings(std::string(ZK_SOURCE_ASSET_DIR) + "/input/bindings.json"));
  // Works on the map passed to it, so loading the player's file changes fresh and leaves the
  // running game's map alone. The defaults have to be in fresh beforehand, because controls the
  // player did not touch, such as throw_k on K, keep them.
  GlobalBindings again(g.data_dir, g.context.get<GlobalUtil>(), fresh);
  again.loadBindings();
  EXPECT_EQ(again.keyLabel("fly_j"), "U");
  EXPECT_EQ(again.padLabel("throw3"), "B");
  EXPECT_EQ(again.keyLabel("throw_k"), "K");
  // Equal counts show that the reload put B in place of the old pad button instead of adding a
  // second one.
  ASSERT_EQ(fresh.bindings("throw3").size(), g.input().bindings("throw3").size());
}

TEST(ControlsTest, SharedKeysShowAsConflictsUntilTheDefaultsComeBack) {
  ControlsGame g;
  g.openKeys();
  // Taken before the clash, as the reference for both the change and the return to normal.
  Color normal = g.plate(2, 1);
  g.bind(2, 1, InputEvent::key(SDLK_j, true), InputEvent::key(SDLK_j, false));  // 2P fly on 1P's J
  EXPECT_NE(g.plate(2, 1), normal);
  // Both holders of J are marked, not just the cell that was edited last.
  EXPECT_EQ(g.plate(2, 1), g.plate(2, 0));
  EXPECT_EQ(g.at<Label>("UI/KeyPanel/Note")->key(), "setting_key_note_conflict");
  EXPECT_TRUE(g.bindings().inConflict("fly_j"));
  EXPECT_FALSE(g.bindings().inConflict("throw_k"));

  g.at("UI/KeyPanel/ResetKeysButton")->grab_focus();
  g.tap("ui_accept");
  EXPECT_TRUE(g.bindings().conflicts().empty());
  EXPECT_EQ(g.bindings().keyLabel("fly_f"), "F");
  EXPECT_EQ(g.plate(2, 1), normal);
  EXPECT_EQ(g.at<Label>("UI/KeyPanel/Note")->key(), "setting_key_note");
  // The reset is written to the file too; without that the shared J would return at the next
  // start.
  EXPECT_NE(readFile(g.bindings().filePath()).find("\"F\""), std::string::npos);
}

// Closing the controls while two of them share a key asks first: staying (the first answer,
// and Escape) goes back to a red cell; closing anyway closes with the keys as they are.
TEST(ControlsTest, ClosingWithSharedKeysAsksFirst) {
  ControlsGame g;
  g.openKeys();
  // Looked up once and kept, since the same dialog is shown and hidden throughout the test.
  auto* question = g.at<Control>("UI/KeyConflictDialog");
  g.at("UI/KeyPanel/CloseButton")->grab_focus();
  g.tap("ui_accept");
  g.tree.step_frames(20);
  EXPECT_FALSE(question->visible());  // nothing shared: closes at once
  EXPECT_FALSE(g.at<Control>("UI/KeyPanel")->visible());

  g.openKeys();
  g.bind(2, 1, InputEvent::key(SDLK_j, true), InputEvent::key(SDLK_j, false));  // 2P fly on 1P's J
  for (const char* way : {"escape", "stay"}) {
    SCOPED_TRACE(way);
    g.at("UI/KeyPanel/CloseButton")->grab_focus();
    g.tap("ui_accept");
    ASSERT_TRUE(question->visible());
    // The focus starts on No, so a plain accept means staying. Both ways round the loop must leave
    // the panel open.
    EXPECT_EQ(g.focused(), g.at("UI/KeyConflictDialog/DialogPanel/NoButton"));
    if (std::string(way) == "escape")
      g.tap("ui_cancel");
    else
      g.tap("ui_accept");
    EXPECT_FALSE(question->visible());
    EXPECT_TRUE(g.at<Control>("UI/KeyPanel")->visible());
    // The edit was made in cell (2, 1), but 1P's cell in the same row shares J and comes first.
    EXPECT_EQ(g.focused(), g.cell(2, 0));  // the first red cell
  }
  g.at("UI/KeyPanel/CloseButton")->grab_focus();
  g.tap("ui_accept");
  g.at("UI/KeyConflictDialog/DialogPanel/YesButton")->grab_focus();
  g.tap("ui_accept");
  g.tree.step_frames(20);
  EXPECT_FALSE(question->visible());
  EXPECT_FALSE(g.at<Control>("UI/KeyPanel")->visible());
  EXPECT_TRUE(g.bindings().inConflict("fly_j"));  // closing changes no key
}

TEST(ControlsTest, DamagedBindingsFileFallsBackToTheDefaults) {
  ControlsGame g;
  const std::string path = g.bindings().filePath();
  // Four kinds of damage: text that is not JSON, an unknown key name, an entry for a menu action,
  // and valid JSON that is a list instead of an object. Each must leave the defaults whole and the
  // file set aside.
  for (std::string text : {std::string("{not json"), std::string(R"({"actions": {"fly_j": [{"key": "NoSuchKey"}]}})"),
                           std::string(R"({"actions": {"ui_accept": [{"key": "J"}]}})"), std::string("[1, 2]")}) {
    // The running game now has U on fly_j, so the J expected below cannot have come from its map.
    g.bindings().rebind("fly_j", InputMap::Binding{InputMap::Binding::Kind::kKey, SDLK_u, 0, 0});
    {
      // The inner block closes the stream, which puts the text on disk before loadBindings reads
      // it.
      std::ofstream out(path);
      out << text;
    }
    InputMap fresh;
    ASSERT_TRUE(fresh.load_bindings(std::string(ZK_SOURCE_ASSET_DIR) + "/input/bindings.json"));
    GlobalBindings loaded(g.data_dir, g.context.get<GlobalUtil>(), fresh);
    loaded.loadBindings();
    EXPECT_EQ(loaded.keyLabel("fly_j"), "J") << text;
    EXPECT_EQ(fresh.bindings("ui_accept").size(), g.input().bindings("ui_accept").size()) << text;
    EXPECT_TRUE(setAsideCopyExists(path)) << text;
    // Clears the copies so that the next round cannot pass on one left by this round.
    for (auto& e : std::filesystem::directory_iterator(g.data_dir))
      if (e.path().extension() == ".bad") std::filesystem::remove(e.path());
  }
}

TEST(ControlsTest, VolumesFollowTheSlidersPersistAndApply) {
  ControlsGame g;
  auto& audio = g.context.get<AudioDevice>();
  auto* music = g.at<Slider>("UI/SettingPanel/MusicVolumeItem/MusicVolumeSlider");
  auto* effects = g.at<Slider>("UI/SettingPanel/EffectsVolumeItem/EffectsVolumeSlider");
  ASSERT_NE(music, nullptr);
  ASSERT_NE(effects, nullptr);
  EXPECT_EQ(music->value(), 100);
  music->grab_focus();
  g.tap("ui_left");
  g.tap("ui_left");
  EXPECT_EQ(g.focused(), music);  // left and right change it, the focus stays
  // Two taps from 100 to 90 make each tap worth 5. The device takes the value as a fraction, so 90
  // becomes 0.9.
  EXPECT_EQ(music->value(), 90);
  // Set without focus or keys: a value changed from code must reach the audio device as well.
  effects->set_value(35);
  EXPECT_FLOAT_EQ(audio.musicVolume(), 0.9f);
  EXPECT_FLOAT_EQ(audio.effectsVolume(), 0.35f);
  g.tap("ui_down");
  EXPECT_NE(g.focused(), music);

  auto& volume = g.context.get<GlobalVolume>();
  GlobalVolume again(g.data_dir, g.context.get<GlobalUtil>(), &audio);
  again.loadVolume();
  EXPECT_EQ(again.music, 90);
  EXPECT_EQ(again.effects, 35);

  // The music switch still decides whether music plays.
  EXPECT_TRUE(g.context.get<GlobalSetting>().setting.music);
  {
    std::ofstream out(volume.filePath());
    out << R"({"music": "loud", "effects": 250})";
  }
  // One value has the wrong type and the other is above 100. Both must end at 100, replacing the
  // 90 and 35 that this object held, and the file is rewritten with usable numbers.
  again.loadVolume();
  EXPECT_EQ(again.music, 100);
  EXPECT_EQ(again.effects, 100);
  EXPECT_TRUE(setAsideCopyExists(volume.filePath()));
  EXPECT_NE(readFile(volume.filePath()).find("100"), std::string::npos);
}

TEST(ControlsTest, FullScreenKeyChangesAndSavesTheSetting) {
  ControlsGame g;
  Window window;
  Window::Options o;
  o.fullscreen = false;
  ASSERT_TRUE(window.open(o)) << "SDL's dummy video driver opens windows";
  int min_w = 0, min_h = 0;
  SDL_GetWindowMinimumSize(window.sdl_window(), &min_w, &min_h);
  EXPECT_EQ(min_w, 640);  // the window never shrinks below this
  EXPECT_EQ(min_h, 360);
  // The window has to be both in the context and connected to the settings screen before F11 is
  // sent.
  g.context.provide<Window>(&window);
  g.setting().connectWindow(&window);
  auto& gs = g.context.get<GlobalSetting>();
  bool before = gs.setting.full_screen;

  // Zeroed, so no modifier is held for F11. The event goes through SDL's own queue and is handled
  // when pump_events runs.
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_F11;
  SDL_PushEvent(&e);
  window.pump_events();
  EXPECT_NE(gs.setting.full_screen, before);
  // The working copy and the check box have to follow the live value. If they lagged, the screen
  // would count the key press as an unsaved change.
  EXPECT_EQ(g.setting().current_setting.full_screen, gs.setting.full_screen);
  auto* box = g.at<CheckBox>("UI/SettingPanel/FullScreenItem/FullScreenCheckBox");
  EXPECT_EQ(box->is_pressed(), gs.setting.full_screen);
  EXPECT_FALSE(g.setting().hasUnsavedChanges());
  GlobalSetting reread(g.data_dir, g.context.get<GlobalUtil>());
  reread.loadSetting();
  EXPECT_EQ(reread.setting.full_screen, gs.setting.full_screen);

  // Alt+Enter flips it back.
  e.key.keysym.sym = SDLK_RETURN;
  e.key.keysym.mod = KMOD_LALT;
  SDL_PushEvent(&e);
  window.pump_events();
  EXPECT_EQ(gs.setting.full_screen, before);
  // The window was declared after the game and is destroyed before it, so the context must let go
  // of it here.
  g.context.provide<Window>(nullptr);
}

// Where a window shows the renderer's output: all of it, or the corner its real size covers
// when SDL takes it for full screen and no window manager made it so.
TEST(WindowTest, ShownAreaIsTheCornerTheRealWindowCovers) {
  // For bottom-up output the offset is the output height less the shown height: 1080 - 540 = 540.
  // An empty output gives an empty area whatever the real size.
  struct Case {
    int out_w, out_h, real_w, real_h;
    bool bottom_up;
    Rect expected;
  };
  const Case cases[] = {
      {1920, 1080, 0, 0, false, {0, 0, 1920, 1080}},      // real size unknown: SDL's is right
      {1920, 1080, 960, 540, false, {0, 0, 960, 540}},    // software: the top-left corner
      {1920, 1080, 960, 540, true, {0, 540, 960, 540}},   // OpenGL draws bottom-up
      {960, 540, 1920, 1080, false, {0, 0, 960, 540}},    // never more than the output
      {0, 0, 960, 540, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.out_w << "x" << c.out_h << " in " << c.real_w << "x" << c.real_h);
    EXPECT_EQ(Window::shown_area(c.out_w, c.out_h, c.real_w, c.real_h, c.bottom_up), c.expected);
  }
}

// The player's windowed size is kept beside the settings and comes back on leaving full screen.
TEST(WindowTest, LeavingFullScreenBringsBackTheSizeThePlayerChose) {
  ControlsGame g;
  Window window;
  ASSERT_TRUE(window.open(Window::Options{}));
  g.context.provide<Window>(&window);
  g.setting().connectWindow(&window);
  // Starts from windowed, so that the first F11 below goes to full screen and the second comes
  // back.
  g.context.get<GlobalSetting>().setting.full_screen = false;

  // The player drags the window to 1200 x 675; it holds for half a second.
  SDL_SetWindowSize(window.sdl_window(), 1200, 675);
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_RESIZED;
  // The event names the window it is about; data1 and data2 carry the new width and height.
  e.window.windowID = SDL_GetWindowID(window.sdl_window());
  e.window.data1 = 1200;
  e.window.data2 = 675;
  SDL_PushEvent(&e);
  window.pump_events();
  // The first pump sees the new size and the second, 550 ms later, finds it unchanged for longer
  // than the half second. Both pumps are needed for the size to be stored.
  SDL_Delay(550);
  window.pump_events();
  GlobalWindow reread(g.data_dir, g.context.get<GlobalUtil>());
  reread.loadWindow();
  EXPECT_EQ(reread.width, 1200);
  EXPECT_EQ(reread.height, 675);

  // F11 twice: full screen, then back to the chosen size, not the first one.
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_F11;
  SDL_PushEvent(&key);
  window.pump_events();
  EXPECT_TRUE(window.fullscreen());
  // SDL copies an event when it is pushed, so the same one can be sent again.
  SDL_PushEvent(&key);
  window.pump_events();
  EXPECT_FALSE(window.fullscreen());
  int w = 0, h = 0;
  window.size(w, h);
  EXPECT_EQ(w, 1200);
  EXPECT_EQ(h, 675);
  g.context.provide<Window>(nullptr);
}

TEST(WindowTest, AStoredSizeOutOfRangeOrDamagedIsForgotten) {
  ControlsGame g;
  // A width and height of 0 stand for no stored size. One bad field drops both: a width of 100
  // also loses the valid height of 720.
  struct Case {
    const char* text;
    int width, height;
    bool set_aside;
  };
  const Case cases[] = {
      {R"({"width": 1280, "height": 720})", 1280, 720, false},
      {R"({"width": 100, "height": 720})", 0, 0, true},
      {R"({"width": "wide", "height": 720})", 0, 0, true},
      {"not json", 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    GlobalWindow kept(g.data_dir, g.context.get<GlobalUtil>());
    // Removes the stored file and any copy set aside by an earlier case, so set_aside is judged
    // for this case alone.
    for (auto& f : std::filesystem::directory_iterator(std::filesystem::path(kept.filePath()).parent_path()))
      if (f.path().filename().string().rfind("game_window", 0) == 0) std::filesystem::remove(f.path());
    // The temporary stream closes at the end of the statement, before loadWindow opens the file.
    std::ofstream(kept.filePath()) << c.text;
    kept.loadWindow();
    EXPECT_EQ(kept.width, c.width);
    EXPECT_EQ(kept.height, c.height);
    EXPECT_EQ(setAsideCopyExists(kept.filePath()), c.set_aside);
  }
}

}  // namespace
}  // namespace zk
