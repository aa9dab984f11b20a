#pragma once

#include <array>
#include <string>

#include "engine/render/camera.h"
#include "global/global_struct.h"

namespace zk {

class Button;
class Label;

// The settings screen: an overlay above any scene, hidden until the scene transition shows it.
// It edits a working copy of the live settings, and applies the settings to the window, the
// translation locale and the music at start-up and on every save.
class Setting : public CanvasLayer {
 public:
  static constexpr int kLayer = 90;  // above scenes and their cameras, below the scene transition

  Setting();

  SettingRecord current_setting;
  const std::array<std::string, 2> language_choice_array{"zh", "en"};
  int select_language_index = 0;

  // Start-up: applies the loaded settings to the window and the language.
  void loadItems();
  // Makes the working copy live, writes it and applies it.
  void saveItems();

 protected:
  void _ready() override;

 private:
  void apply_language_label();
  void leave();

  Label* language_label_ = nullptr;
  Button* back_button_ = nullptr;
};

}  // namespace zk
