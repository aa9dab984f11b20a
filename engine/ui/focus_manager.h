#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/node.h"
#include "engine/core/signal.h"
#include "engine/input/input_event.h"
#include "engine/ui/control.h"

namespace zk {

class InputMap;
class SceneTree;

// The keyboard and gamepad focus of one tree, kept in the Context.
//
// Each process step: "ui_up" / "ui_down" / "ui_left" / "ui_right" (and "ui_focus_left" /
// "ui_focus_right") move the focus to the nearest control that can take it in that direction,
// repeating while held (a first delay, then a steady rate); "ui_accept" activates the focused
// control. Mouse motion hovers and focuses the control under the pointer; a click activates it.
// Only the modal control shown last (and what lies inside it) takes input while one is shown.
class FocusManager {
 public:
  static constexpr double kRepeatDelay = 0.42;
  static constexpr double kRepeatInterval = 0.11;

  explicit FocusManager(InputMap& input);
  ~FocusManager();
  FocusManager(const FocusManager&) = delete;
  FocusManager& operator=(const FocusManager&) = delete;

  // Reads input after each process sample of the input map, for controls of `tree`.
  void attach(SceneTree& tree);

  Control* focused() const { return focused_.get(); }
  // Gives the focus to `c` (null clears it); ignored when `c` cannot take the focus.
  bool set_focus(Control* c);
  void clear_focus();
  // The modal control taking input now, or null.
  Control* active_modal() const;
  // Whether `c` lies where input goes now (inside the active modal, or anywhere without one).
  bool in_input_scope(const Control* c) const;
  // The control the focus would move to from `from` toward `side` (null if none).
  Control* find_neighbour(const Control* from, Side side) const;
  // The first focusable control, top-most then left-most, in the input scope.
  Control* first_focusable() const;
  Control* hovered() const { return hovered_.get(); }
  // The topmost control under a field position that takes the mouse (null if none).
  Control* control_at(Vec2 field_position) const;
  // Whether a scroll list around `c` cuts it away at `p`.
  static bool clipped_away(const Control* c, Vec2 p);

  // One step of input handling (attach() calls it each frame).
  void process(double delta);

  Signal<Control*> focus_changed;

  // Controls register while they are in a tree.
  void add_control(Control* c);
  void remove_control(Control* c);
  void modal_shown(Control* c);

 private:
  void handle_mouse(const InputEvent& e);
  void move_focus(Side side);
  void on_event(const InputEvent& e);

  InputMap& input_;
  SceneTree* tree_ = nullptr;
  std::vector<Control*> controls_;
  std::vector<Control*> modals_;  // in the order they were last shown
  NodeRef<Control> focused_;
  NodeRef<Control> hovered_;
  NodeRef<Control> mouse_down_on_;
  std::vector<InputEvent> pending_;
  std::vector<ScopedConnection> connections_;
  int held_dir_ = -1;
  double held_time_ = 0.0;
  double next_repeat_ = 0.0;
};

}  // namespace zk
