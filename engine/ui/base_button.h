#pragma once

#include <algorithm>

#include "engine/core/signal.h"
#include "engine/ui/control.h"

namespace zk {

// What buttons share: pressed by "ui_accept" while focused or by a mouse click (press and release
// over it), never while disabled; an optional toggle mode with a pressed state.
class BaseButton : public Control {
 public:
  enum class DrawState { kNormal, kHover, kPressed, kFocused, kDisabled };

  explicit BaseButton(std::string name = "BaseButton");

  // A toggle flips its pressed state on each press and emits toggled.
  bool toggle_mode() const { return toggle_mode_; }
  void set_toggle_mode(bool t) { toggle_mode_ = t; }
  bool is_pressed() const { return pressed_state_; }
  // Sets a toggle's state, emitting toggled when it changes.
  void set_pressed(bool p);
  void set_pressed_no_signal(bool p) { pressed_state_ = p; }
  // Whether the mouse button or accept is being held down on it now.
  bool is_held_down() const { return held_down_; }
  DrawState draw_state() const;

  // Activates it as a press would (does nothing while disabled).
  void press();

  Signal<> pressed;
  Signal<bool> toggled;

  void gui_accept() override { press(); }
  void gui_mouse_button(Vec2 position, bool down, int button) override;

 protected:
  void _process(double delta) override;

 private:
  double flash_ = 0.0;  // shows the pressed look briefly after a keyboard or gamepad press
  bool toggle_mode_ = false;
  bool pressed_state_ = false;
  bool held_down_ = false;
};

}  // namespace zk
