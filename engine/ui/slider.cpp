/*
 * Turns direction presses and mouse drags into a whole number within a range. Both go through
 * set_value, which clamps and emits value_changed only on a real change. A press starts a drag,
 * and _process then polls the pointer until the release arrives. Drawing and mouse input share
 * track_rect, so the knob sits where a click would put it.
 */
#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/context.h"
#include "engine/input/input_map.h"
#include "engine/render/canvas.h"

namespace zk {

Slider::Slider(std::string name, std::string text_key) : Control(std::move(name)), text_(std::move(text_key)) {
  set_focusable(true);
}

void Slider::set_value_no_signal(int v) { value_ = std::clamp(v, min_, max_); }

void Slider::set_value(int v) {
  int old = value_;
  set_value_no_signal(v);
  if (value_ != old) value_changed.emit(value_);
}

void Slider::set_range(int min, int max) {
  min_ = std::min(min, max);
  max_ = std::max(min, max);
  // Clamping to the new range can change the value without emitting value_changed.
  set_value_no_signal(value_);
}

Rect Slider::track_rect() const {
  Vec2 s = size();
  double left = s.x * 0.45;
  double right = s.x - 230.0;
  // At width 800 the track runs from 360 to 570. At 400 the right end (170) falls left of the
  // start (180), so the 40 minimum keeps the width positive for the division in set_from_field_x.
  return {left, s.y * 0.5 - 14.0, std::max(40.0, right - left), 28.0};
}

bool Slider::gui_direction(Side side) {
  if (side == Side::kLeft) {
    set_value(value_ - step_);
    // Handled even at the end of the range, where clamping leaves the value unchanged.
    return true;
  }
  if (side == Side::kRight) {
    set_value(value_ + step_);
    return true;
  }
  return false;
}

void Slider::set_from_field_x(double field_x) {
  Rect g = global_rect();
  Rect t = track_rect();
  // Undoes the scale between field and local units. With size 800 shown 400 wide, a point 232.5
  // from the left edge is local 465, so k = (465 - 360) / 210 = 0.5, or 50 on a 0 to 100 range.
  // The result is not rounded to a step.
  double sx = size().x > 0.0 ? g.w / size().x : 1.0;
  double local = (field_x - g.x) / (sx > 0.0 ? sx : 1.0);
  double k = std::clamp((local - t.x) / t.w, 0.0, 1.0);
  set_value(static_cast<int>(std::lround(min_ + k * (max_ - min_))));
}

void Slider::gui_mouse_button(Vec2 position, bool down, int button) {
  if (button != 1) return;
  dragging_ = down;
  if (down) set_from_field_x(position.x);
}

void Slider::_process(double) {
  if (!dragging_) return;
  auto* input = context() ? context()->find<InputMap>() : nullptr;
  if (input) set_from_field_x(input->mouse_position().x);
}

void Slider::draw(Canvas& canvas) {
  const UiTheme& t = theme();
  Rect r{0, 0, size().x, size().y};
  if (is_hovered() || has_focus()) canvas.fill_rect(r, Color{1, 1, 1, 0.08});
  if (has_focus()) canvas.stroke_rect(r, t.focus_ring, t.focus_ring_width);
  Canvas::TextStyle style;
  style.size = font_size_ > 0 ? font_size_ : t.font_size;
  style.color = disabled() ? t.text_disabled : t.text;
  style.valign = 1;
  Rect track = track_rect();
  canvas.text(tr(text_), {24.0, 0.0, track.x - 48.0, r.h}, style);
  // A range with equal ends would divide by zero, so the knob rests at the left.
  double k = max_ > min_ ? static_cast<double>(value_ - min_) / (max_ - min_) : 0.0;
  canvas.fill_rect(track, t.check_off);
  canvas.fill_rect({track.x, track.y, track.w * k, track.h}, disabled() ? t.button_disabled : t.check_on);
  canvas.stroke_rect(track, t.button_border, t.border_width);
  double knob = r.h * 0.5;
  Vec2 c{track.x + track.w * k, r.h * 0.5};
  canvas.fill_circle(c, knob * 0.5 + 4.0, t.button_border);
  canvas.fill_circle(c, knob * 0.5, has_focus() ? t.focus_ring : t.text);
  style.align = 2;
  canvas.text(std::to_string(value_) + suffix_, {track.right() + 20.0, 0.0, r.w - track.right() - 44.0, r.h},
              style);
}

}  // namespace zk
