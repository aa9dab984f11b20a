#pragma once

#include <cstdint>
#include <string>

#include "engine/core/math.h"

namespace zk {

// One thing a device did, already translated from SDL: what the input map, the focus manager and
// a text field need. Scripts and tests build these by hand to play a device.
struct InputEvent {
  enum class Type {
    kKey,            // a keyboard key went down or up (`code` is an SDL keycode)
    kPadButton,      // a gamepad button (`code` is an SDL_GameControllerButton)
    kPadAxis,        // a gamepad axis moved (`code` is an SDL_GameControllerAxis, `value` -1..1)
    kPadAdded,       // a gamepad was plugged in (`device` is its id)
    kPadRemoved,     // a gamepad was unplugged
    kMouseMotion,    // `position` in field pixels
    kMouseButton,    // `code` 1 = left, 2 = middle, 3 = right
    kMouseWheel,     // `value` lines: up positive
    kText,           // typed text in UTF-8 (`text`)
    kWindowFocus,    // the window gained (`pressed` true) or lost the keyboard focus
  };

  Type type = Type::kKey;
  int code = 0;
  bool pressed = false;
  bool repeat = false;  // a key event repeated by the system while held
  int device = -1;      // gamepad id (SDL joystick instance id)
  double value = 0.0;
  Vec2 position;
  std::string text;

  static InputEvent key(int keycode, bool down, bool repeat = false) {
    InputEvent e;
    e.type = Type::kKey;
    e.code = keycode;
    e.pressed = down;
    e.repeat = repeat;
    return e;
  }
  static InputEvent pad_button(int device, int button, bool down) {
    InputEvent e;
    e.type = Type::kPadButton;
    e.device = device;
    e.code = button;
    e.pressed = down;
    return e;
  }
  static InputEvent pad_axis(int device, int axis, double value) {
    InputEvent e;
    e.type = Type::kPadAxis;
    e.device = device;
    e.code = axis;
    e.value = value;
    return e;
  }
  static InputEvent pad_added(int device) {
    InputEvent e;
    e.type = Type::kPadAdded;
    e.device = device;
    return e;
  }
  static InputEvent pad_removed(int device) {
    InputEvent e;
    e.type = Type::kPadRemoved;
    e.device = device;
    return e;
  }
  static InputEvent mouse_motion(Vec2 p) {
    InputEvent e;
    e.type = Type::kMouseMotion;
    e.position = p;
    return e;
  }
  static InputEvent mouse_button(Vec2 p, bool down, int button = 1) {
    InputEvent e;
    e.type = Type::kMouseButton;
    e.position = p;
    e.pressed = down;
    e.code = button;
    return e;
  }
  static InputEvent mouse_wheel(Vec2 p, double lines) {
    InputEvent e;
    e.type = Type::kMouseWheel;
    e.position = p;
    e.value = lines;
    return e;
  }
  static InputEvent window_focus(bool gained) {
    InputEvent e;
    e.type = Type::kWindowFocus;
    e.pressed = gained;
    return e;
  }
  static InputEvent typed(std::string utf8) {
    InputEvent e;
    e.type = Type::kText;
    e.text = std::move(utf8);
    return e;
  }
};

}  // namespace zk
