#pragma once

#include <array>
#include <string>

#include "engine/core/task.h"
#include "engine/render/camera.h"
#include "global/global_struct.h"

namespace zk {

class Button;
class CheckBox;
class Control;
class Label;
class Slider;
class SoundPlayer;
class Tween;
class Window;

// The settings screen: an overlay above any scene, hidden until the scene transition shows it.
// It edits a working copy of the live settings, and applies the settings to the window, the
// translation locale and the music at start-up and on every save.
class Setting : public CanvasLayer {
 public:
  static constexpr int kLayer = 90;  // above scenes and their cameras, below the scene transition
  static constexpr const char* kClickSound = "sfx/button_click.wav";
  static constexpr const char* kChangeSound = "sfx/button_change.wav";

  Setting();

  SettingRecord current_setting;
  const std::array<std::string, 2> language_choice_array{"zh", "en"};
  int select_language_index = 0;

  // Start-up: applies the loaded settings to the window and the language.
  void loadItems();
  // Takes the live settings as the working copy again (after something outside the screen, such
  // as a command-line option, changed them).
  void reloadWorkingCopy();
  // Makes the working copy live, writes it and applies it.
  void saveItems();
  // Whether the working copy differs from the live record in what the screen edits.
  bool hasUnsavedChanges() const;

  void on_full_screen_check_box_pressed();
  void on_music_check_button_pressed();
  void on_cutscene_check_button_pressed();
  void on_language_left_button_pressed();
  void on_language_right_button_pressed();
  void on_key_button_pressed();
  void on_close_button_pressed();
  void on_conflict_close_button_pressed();
  void on_conflict_stay_button_pressed();
  void on_save_button_pressed();
  void on_back_button_pressed();
  void on_yes_button_pressed();
  void on_no_button_pressed();
  // F11 or Alt+Enter: the full-screen setting flips, is saved and reaches the window.
  void on_full_screen_key_pressed();
  // The window's size when not full screen: the one the player chose, else `otherwise`.
  Vec2 windowedSize(Vec2 otherwise) const;
  // Listens to the window's full-screen keys (done at creation when the game has a window).
  void connectWindow(Window* window);

  // The key panel: a cell waits for the key or gamepad button to bind to its seat's action.
  void on_key_cell_pressed(int seat, int row);
  void on_reset_keys_button_pressed();
  bool keyCellWaiting() const { return waiting_seat_ >= 0; }
  void on_music_volume_changed(int value);
  // Kept at once in game_choices.json (not in the settings file).
  void on_handling_changed(int seat, int index);
  void on_friendly_fire_check_button_pressed();
  void on_effects_volume_changed(int value);

 protected:
  void _ready() override;
  void _process(double delta) override;
  void _visibility_changed() override;

 private:
  void buildSettingPanel(Control& ui);
  void buildKeyPanel(Control& ui);
  void buildBackDialog(Control& ui);
  void buildKeyTable();
  void fillKeyTable();
  void applyItems();
  void applyLanguageIndex();
  void leave();
  void playClick();
  Task closeKeyPanel();
  Task closeBackDialog(bool save);

  SoundPlayer* effect_player_ = nullptr;
  Tween* tween_ = nullptr;
  Control* ui_ = nullptr;
  CheckBox* full_screen_box_ = nullptr;
  CheckBox* music_box_ = nullptr;
  CheckBox* cutscene_box_ = nullptr;
  CheckBox* friendly_fire_box_ = nullptr;
  Label* language_label_ = nullptr;
  Button* back_button_ = nullptr;
  Button* save_button_ = nullptr;
  Button* key_button_ = nullptr;
  Control* key_panel_ = nullptr;
  Button* close_button_ = nullptr;
  // Shows `shown` with `panel` (of `size`, centred) growing from half its size, and focuses `focus`.
  void popIn(Control* shown, Control* panel, Vec2 size, Button* focus);
  Control* buildQuestionDialog(Control& ui, const char* name, const char* question, const char* yes, const char* no,
                               Control*& panel_out, Button*& yes_out, Button*& no_out);
  Control* back_dialog_ = nullptr;
  Control* conflict_dialog_ = nullptr;
  Control* conflict_panel_ = nullptr;
  Button* conflict_close_button_ = nullptr;
  Button* conflict_stay_button_ = nullptr;
  Control* dialog_panel_ = nullptr;
  Button* yes_button_ = nullptr;
  Button* no_button_ = nullptr;
  Button* reset_keys_button_ = nullptr;
  Label* key_note_ = nullptr;
  Slider* music_volume_slider_ = nullptr;
  Slider* effects_volume_slider_ = nullptr;
  int waiting_seat_ = -1;
  int waiting_row_ = -1;
};

}  // namespace zk
