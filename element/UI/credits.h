#pragma once

#include <array>

#include "engine/core/math.h"
#include "engine/core/task.h"
#include "engine/ui/control.h"

namespace zk {

class Button;
class ColorRect;
class Node2D;
class Tween;

// The page that shows who made the game: the five roles appear one after another, the list
// scrolls up a little, the page fades to black and the game returns to the home screen.
//
// The home screen enters it with its fade mask and a back button that leaves at any time; the
// ending enters it without either, so there it always runs its full 22 seconds. The caller shows
// the page before entering it; a fresh page starts hidden.
//
// Elements: "Background", "BackButton", "AuthorPanel" holding the role panels "TotalDeveloper",
// "Producer", "Art", "Program", "MusicAndSound" (in that order), "BuiltWith" and the closing
// "Thanks" line,
// "ColorMask", "Tween".
class Credits : public Control {
 public:
  // Above the level, its HUD, the dialogue and the storyboard; below the settings and the
  // scene transition.
  static constexpr int kLayer = 40;
  static constexpr int kRoleCount = 5;
  static constexpr std::array<const char*, kRoleCount> kRoleNames{
      "TotalDeveloper", "Producer", "Art", "Program", "MusicAndSound"};

  static constexpr double kMaskFadeSeconds = 0.5;
  static constexpr double kRoleDelay = 0.5;
  static constexpr double kRoleFadeSeconds = 2.0;
  static constexpr double kScrollDelay = 1.0;
  static constexpr double kScrollSeconds = 5.0;
  static constexpr double kScrollDistance = 210.0;
  static constexpr double kExitDelay = 2.0;
  static constexpr double kExitFadeSeconds = 1.5;
  // From enter() to the change to the home screen.
  static constexpr double kRunSeconds = kRoleCount * (kRoleDelay + kRoleFadeSeconds) +
                                        kScrollDelay + kScrollSeconds + kExitDelay +
                                        kExitFadeSeconds;
  static constexpr double kRunSecondsWithMask = kRunSeconds + 2.0 * kMaskFadeSeconds;

  Credits();

  // Puts a fresh, hidden page on a layer of its own ("CreditsLayer") under `parent`.
  static Credits* addTo(Node& parent);

  // Starts the page (shown by the caller first): with the mask from the home screen, without it
  // from the ending. Returns at once.
  void enter(bool with_mask = false);

  void on_back_button_pressed();

  // Whether the page has asked for the home screen (it asks once).
  bool isLeaving() const { return leaving_; }

  Node2D* background() const { return background_; }
  Button* backButton() const { return back_button_; }
  Control* authorPanel() const { return author_panel_; }
  Control* rolePanel(int i) const { return roles_.at(static_cast<size_t>(i)); }
  // What the game is built with and ships, each part with its licence; it comes in with the
  // first role.
  Control* builtWithPanel() const { return built_with_; }
  ColorRect* colorMask() const { return mask_; }
  Tween* tween() const { return tween_; }

 private:
  Task enterTask(bool with_mask);
  Task play_list();
  Task exit();
  void buildBackground();
  void buildAuthorPanel();
  void buildBuiltWith();
  void leaveForHome();

  Node2D* background_ = nullptr;
  Button* back_button_ = nullptr;
  Control* author_panel_ = nullptr;
  std::array<Control*, kRoleCount> roles_{};
  Control* built_with_ = nullptr;
  ColorRect* mask_ = nullptr;
  Tween* tween_ = nullptr;
  Vec2 panel_home_;
  bool leaving_ = false;
};

}  // namespace zk
