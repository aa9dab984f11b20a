#include "engine/ui/button.h"

#include "engine/render/canvas.h"

namespace zk {

Button::Button(std::string name, std::string text_key) : BaseButton(std::move(name)), text_(std::move(text_key)) {}

void Button::draw_plate(Canvas& canvas, const Rect& r) {
  const UiTheme& t = theme();
  Color fill = t.button_normal;
  switch (draw_state()) {
    case DrawState::kNormal: fill = t.button_normal; break;
    case DrawState::kHover:
    case DrawState::kFocused: fill = t.button_hover; break;
    case DrawState::kPressed: fill = t.button_pressed; break;
    case DrawState::kDisabled: fill = t.button_disabled; break;
  }
  if (!flat_) {
    canvas.fill_rect(r, fill);
    canvas.stroke_rect(r, t.button_border, t.border_width);
  }
  if (has_focus()) {
    double w = t.focus_ring_width;
    canvas.stroke_rect({r.x - w, r.y - w, r.w + 2 * w, r.h + 2 * w}, t.focus_ring, w);
  }
}

void Button::draw_label(Canvas& canvas, const Rect& r) {
  const UiTheme& t = theme();
  double x = r.x + 24.0;
  if (!icon_.empty()) {
    double s = r.h * 0.7;
    canvas.picture(icon_, {x, r.y + (r.h - s) / 2, s, s}, disabled() ? Color{1, 1, 1, 0.5} : Color{});
    x += s + 16.0;
  }
  if (text_.empty()) return;
  Canvas::TextStyle style;
  style.size = font_size_ > 0 ? font_size_ : t.font_size;
  style.color = disabled() ? t.text_disabled : t.text;
  style.align = align_;
  style.valign = 1;
  canvas.text(tr(text_), {x, r.y, r.right() - 24.0 - x, r.h}, style);
}

void Button::draw(Canvas& canvas) {
  Rect r{0, 0, size().x, size().y};
  draw_plate(canvas, r);
  draw_label(canvas, r);
}

}  // namespace zk
