#pragma once

#include <array>
#include <string>
#include <string_view>

#include "engine/core/math.h"
#include "engine/core/node2d.h"
#include "engine/core/signal.h"
#include "engine/input/input_event.h"
#include "engine/ui/ui_theme.h"

namespace zk {

class FocusManager;

enum class Side { kLeft = 0, kTop = 1, kRight = 2, kBottom = 3 };

// A rectangle of the user interface: a Node2D with a size, placed by anchors and margins within
// its parent control (or the 2560 x 1440 field when it has none), that can take the keyboard and
// gamepad focus and the mouse.
//
// Anchors are fractions of the parent's rectangle (0 = its left / top edge, 1 = its right /
// bottom edge); margins are pixel offsets from the anchored points. set_rect() places a control
// with both anchors at the top-left, so it keeps its size when the parent changes.
//
// A modal control (a dialog) confines the focus and the mouse to itself while it is visible; the
// most recently shown modal is the one that takes input.
class Control : public Node2D {
 public:
  static constexpr double kFieldWidth = 2560.0;
  static constexpr double kFieldHeight = 1440.0;

  enum class MouseFilter { kStop, kPass, kIgnore };

  explicit Control(std::string name = "Control");
  ~Control() override;

  // --- Geometry -----------------------------------------------------------------------------
  Vec2 size() const { return size_; }
  void set_size(Vec2 size);
  // Rectangle in the parent control's coordinates.
  Rect rect() const { return {position().x, position().y, size_.x, size_.y}; }
  void set_rect(const Rect& r);
  // Rectangle on the field (scale applied, rotation ignored).
  Rect global_rect() const;

  void set_anchors(double left, double top, double right, double bottom);
  void set_margins(double left, double top, double right, double bottom);
  std::array<double, 4> anchors() const { return anchors_; }
  std::array<double, 4> margins() const { return margins_; }
  // Centres a control of `size` in its parent (anchors at the middle).
  void set_centered(Vec2 size, Vec2 offset = {});
  // Fills the parent, inset by `inset` pixels on every side.
  void set_full_rect(double inset = 0.0);
  // The parent's rectangle the anchors refer to (the field for a top control).
  Vec2 parent_size() const;
  // Applies anchors and margins again (after the parent changed size).
  void update_layout();

  // What a container must leave it at least.
  virtual Vec2 minimum_size() const { return min_size_; }
  void set_minimum_size(Vec2 s);

  // --- Focus --------------------------------------------------------------------------------
  bool focusable() const { return focusable_; }
  void set_focusable(bool f) { focusable_ = f; }
  bool disabled() const { return disabled_; }
  void set_disabled(bool d);
  // Focusable, shown, enabled, running (not stopped by a pause) and inside the modal on top.
  bool can_take_focus() const;
  void grab_focus();
  void release_focus();
  bool has_focus() const;
  // Where the focus goes from here in a direction, instead of the nearest control.
  void set_focus_neighbour(Side side, Control* neighbour);
  Control* focus_neighbour(Side side) const;

  bool modal() const { return modal_; }
  void set_modal(bool m);

  // --- Mouse --------------------------------------------------------------------------------
  MouseFilter mouse_filter() const { return mouse_filter_; }
  void set_mouse_filter(MouseFilter f) { mouse_filter_ = f; }
  bool is_hovered() const { return hovered_; }

  // --- Looks --------------------------------------------------------------------------------
  // The context's theme, or the built-in one.
  const UiTheme& theme() const;
  // A player-facing text for a translation key, in the current language.
  std::string tr(std::string_view key) const;

  Signal<> focus_entered;
  Signal<> focus_exited;
  Signal<> mouse_entered;
  Signal<> mouse_exited;
  Signal<> resized;

  // --- Called by the focus manager ------------------------------------------------------------
  // "ui_accept" while focused; disabled controls never get it.
  virtual void gui_accept() {}
  // The mouse button went down / up over this control (position in field pixels).
  virtual void gui_mouse_button(Vec2 /*position*/, bool /*down*/, int /*button*/) {}
  // A key or text event while focused; true when the control used it.
  virtual bool gui_input(const InputEvent& /*event*/) { return false; }
  // A menu direction (with its key repeat) while focused; true when the control used it, and the
  // focus then stays (a slider takes left and right).
  virtual bool gui_direction(Side /*side*/) { return false; }
  // A wheel turn over this control or a child; true when used.
  virtual bool gui_wheel(double /*lines*/) { return false; }
  void set_hovered(bool h);
  void notify_focus(bool focused);
  // Whether it is shown, counting rows a scroll container hid only because they lie outside its
  // view as shown.
  bool is_shown_for_focus() const;
  void set_scrolled_out(bool out) { scrolled_out_ = out; }
  bool scrolled_out() const { return scrolled_out_; }
  FocusManager* focus_manager() const;
  // The manager is going away before the control.
  void forget_focus_manager() { registered_with_ = nullptr; }

 protected:
  void _enter_tree() override;
  void _exit_tree() override;
  void _visibility_changed() override;
  // After the size changed (children and containers lay out here).
  virtual void on_resized() {}
  // A child control's size or visibility changed (containers sort here).
  virtual void on_child_layout_changed() {}
  Control* parent_control() const;
  void notify_parent_layout();

 private:
  void apply_anchors();

  Vec2 size_;
  Vec2 min_size_;
  std::array<double, 4> anchors_{0.0, 0.0, 0.0, 0.0};
  std::array<double, 4> margins_{0.0, 0.0, 0.0, 0.0};
  bool anchored_ = false;  // placed by anchors (else by set_rect / set_position)
  std::array<NodeRef<Control>, 4> neighbours_;
  MouseFilter mouse_filter_ = MouseFilter::kStop;
  bool focusable_ = false;
  bool disabled_ = false;
  bool modal_ = false;
  bool hovered_ = false;
  bool focused_ = false;
  bool scrolled_out_ = false;
  FocusManager* registered_with_ = nullptr;
};

}  // namespace zk
