/*
 * Keeps an index into a list of choices and steps it, wrapping round, on left, right, accept or a
 * click. User input goes through step() and set_index(), which emits index_changed; set_choices()
 * changes the index silently.
 */
#include "engine/ui/choice_switch.h"

#include <algorithm>

#include "engine/render/canvas.h"

namespace zk {

ChoiceSwitch::ChoiceSwitch(std::string name, std::string caption_key)
    : Control(std::move(name)), caption_(std::move(caption_key)) {
  set_focusable(true);
}

void ChoiceSwitch::set_choices(std::vector<std::string> keys) {
  choices_ = std::move(keys);
  set_index_no_signal(index_);
}

// Keeps the index valid for value(): 5 with three choices becomes 2, and an empty list gives 0.
void ChoiceSwitch::set_index_no_signal(int i) {
  index_ = choices_.empty() ? 0 : std::clamp(i, 0, static_cast<int>(choices_.size()) - 1);
}

void ChoiceSwitch::set_index(int i) {
  int old = index_;
  set_index_no_signal(i);
  // Compared after clamping, so a request beyond the end while already on the last choice emits
  // nothing.
  if (index_ != old) index_changed.emit(index_);
}

std::string ChoiceSwitch::value() const {
  return choices_.empty() ? std::string() : choices_[static_cast<size_t>(index_)];
}

void ChoiceSwitch::step(int by) {
  if (disabled() || choices_.empty()) return;
  int n = static_cast<int>(choices_.size());
  // Adding n before the second % keeps the result from going negative: from 0 a step of -1 among
  // three gives (-1 + 3) % 3 = 2.
  set_index(((index_ + by) % n + n) % n);
}

bool ChoiceSwitch::gui_direction(Side side) {
  if (side == Side::kLeft || side == Side::kRight) {
    step(side == Side::kLeft ? -1 : 1);
    return true;
  }
  return false;
}

void ChoiceSwitch::gui_accept() { step(1); }

void ChoiceSwitch::gui_mouse_button(Vec2, bool down, int button) {
  if (button == 1 && down) step(1);
}

void ChoiceSwitch::draw(Canvas& canvas) {
  const UiTheme& t = theme();
  Rect r{0, 0, size().x, size().y};
  if (is_hovered() || has_focus()) canvas.fill_rect(r, Color{1, 1, 1, 0.12});
  if (has_focus()) canvas.stroke_rect(r, t.focus_ring, t.focus_ring_width);
  Canvas::TextStyle style;
  style.size = font_size_ > 0 ? font_size_ : t.font_size;
  style.color = disabled() ? t.text_disabled : has_text_color_ ? text_color_ : t.text;
  style.valign = 1;
  double choice_x = 0.0;
  if (!caption_.empty()) {
    // At a width of 800 and a share of 0.5 the caption runs from 24 to 392 and the choice is
    // centred in 400 to 800.
    choice_x = r.w * caption_share_;
    canvas.text(tr(caption_), {24.0, 0.0, choice_x - 32.0, r.h}, style);
  }
  style.align = 1;
  canvas.text("<  " + tr(value()) + "  >", {choice_x, 0.0, r.w - choice_x, r.h}, style);
}

}  // namespace zk
