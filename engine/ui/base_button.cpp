/*
 * Turns mouse clicks and accept into press(), which updates the toggle state, emits the signals
 * and starts a short flash that _process() counts down.
 */
#include "engine/ui/base_button.h"

namespace zk {

namespace {
constexpr double kPressFlash = 0.12;  // seconds the pressed look shows after a key press
}

BaseButton::BaseButton(std::string name) : Control(std::move(name)) { set_focusable(true); }

void BaseButton::set_pressed(bool p) {
  if (p == pressed_state_) return;
  pressed_state_ = p;
  toggled.emit(p);
}

// The first match wins, so a pressed button that also has focus looks pressed.
BaseButton::DrawState BaseButton::draw_state() const {
  if (disabled()) return DrawState::kDisabled;
  if (held_down_ || flash_ > 0.0 || (toggle_mode_ && pressed_state_)) return DrawState::kPressed;
  if (has_focus()) return DrawState::kFocused;
  if (is_hovered()) return DrawState::kHover;
  return DrawState::kNormal;
}

void BaseButton::press() {
  if (disabled()) return;
  flash_ = kPressFlash;
  if (toggle_mode_) {
    // Flipped before either signal, so handlers of both see the new state.
    pressed_state_ = !pressed_state_;
    toggled.emit(pressed_state_);
  }
  pressed.emit();
}

void BaseButton::gui_mouse_button(Vec2 position, bool down, int button) {
  if (button != 1) return;
  if (down) {
    held_down_ = !disabled();
    return;
  }
  bool was = held_down_;
  held_down_ = false;
  // Releasing outside the button cancels the click.
  if (was && global_rect().contains(position)) press();
}

void BaseButton::_process(double delta) {
  if (flash_ > 0.0) flash_ = std::max(0.0, flash_ - delta);
}

}  // namespace zk
