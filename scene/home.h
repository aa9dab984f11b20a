#pragma once

#include <string>
#include <vector>

#include "engine/core/node2d.h"
#include "engine/core/signal.h"
#include "engine/core/task.h"

namespace zk {

class Button;
class Control;
class InputMap;
class Label;
class SoundPlayer;
class Tween;
struct InputEvent;

// The home screen: where the game opens, and where every game ends. On the first visit after
// start-up it fades in and waits for a key, a gamepad button or a touch; then (and at once on
// every later visit) it shows the main menu.
class Home : public Node2D {
 public:
  static constexpr double kFadeInSeconds = 1.5;
  static constexpr double kMenuDelaySeconds = 0.3;
  static constexpr double kMenuFadeSeconds = 1.0;
  static constexpr const char* kClickSound = "sfx/button_click.wav";
  static constexpr const char* kChangeSound = "sfx/button_change.wav";

  Home();

  // Shows the title for a language: "zh" and "en" have their own, any other keeps the scene's own.
  void chooseGameTitle(const std::string& language);
  // The title on show: "zh", "en", or "" for the scene's own.
  const std::string& game_title_language() const { return title_language_; }

  // The quit dialog's confirm button asked to end the program (a live window is also told to
  // close).
  Signal<> quit_requested;

  void on_local_game_button_pressed();
  void on_network_game_button_pressed();
  void on_credits_button_pressed();
  void on_encourage_button_pressed();
  void on_setting_button_pressed();
  void on_quit_button_pressed();
  void on_confirm_button_pressed();
  void on_cancel_button_pressed();
  void on_setting_hide();

 protected:
  void _ready() override;
  void _process(double delta) override;

 private:
  void buildBackground();
  void buildTitle();
  void buildFloaters();
  void buildMenu();
  void buildQuitDialog();
  void buildCredits();
  void rebuildTitleLetters();
  void on_input_event(const InputEvent& event);
  void dismissGreeting();
  void playClick();
  Task fadeInScreen();
  Task fadeInMenu();
  Task pulseGreeting();
  Task closeQuitDialog();
  Task drift(Node2D* node, double rise, double sway, double period, double phase);
  Task sailHotAirBalloon(Node2D* balloon);

  InputMap* input_ = nullptr;
  SoundPlayer* effect_player_ = nullptr;
  Tween* tween_ = nullptr;
  Node2D* game_title_ = nullptr;
  Label* title_label_ = nullptr;
  Label* subtitle_label_ = nullptr;
  Node2D* title_letters_ = nullptr;
  std::string built_title_text_;
  std::string title_language_;
  Label* greeting_label_ = nullptr;
  Control* main_menu_ = nullptr;
  Button* local_game_button_ = nullptr;
  Button* network_game_button_ = nullptr;
  Button* credits_button_ = nullptr;
  Button* encourage_button_ = nullptr;
  Button* setting_button_ = nullptr;
  Button* quit_button_ = nullptr;
  Control* quit_dialog_ = nullptr;
  Control* quit_panel_ = nullptr;
  Button* confirm_button_ = nullptr;
  Button* cancel_button_ = nullptr;
  Control* credits_ = nullptr;
  Button* credits_back_button_ = nullptr;
  bool greeting_pending_ = false;  // the greeting is up (or about to be) and not yet dismissed
};

}  // namespace zk
