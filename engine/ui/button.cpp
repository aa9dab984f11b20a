/*
 * Paints a button from the current theme in two steps: a plate, then the icon and text over it.
 * The theme's corner radius picks between a rounded plate with a lip and a plain rectangle, and a
 * flat button keeps only its focus ring. Nothing is cached, so a changed theme, state or text
 * shows at the next draw.
 */
#include "engine/ui/button.h"

#include <algorithm>

#include "engine/render/canvas.h"
#include "engine/ui/panel.h"

namespace zk {

namespace {

// Linear blend per channel, alpha included: t = 0 gives a, t = 1 gives b. A channel of 0.5 mixed
// 0.18 towards white becomes 0.59.
Color mix(Color a, Color b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

Button::Button(std::string name, std::string text_key) : BaseButton(std::move(name)), text_(std::move(text_key)) {}

Rect Button::draw_round_plate(Canvas& canvas, const Rect& r, Color fill, Color lip, double corner, Color outline,
                              double ink) {
  const Color white = Color::rgb8(255, 255, 255);
  // The height caps the rounding on low buttons: 100 high with a corner of 40 gives 32.
  double radius = std::min(r.h * 0.32, corner);
  DrawState state = draw_state();
  bool focused = has_focus() && !disabled();
  Color face_fill = fill, lip_fill = lip;
  if (disabled()) {
    face_fill = Color::rgb8(190, 184, 180);
    lip_fill = Color::rgb8(150, 144, 142);
  } else if (state == DrawState::kHover || focused) {
    face_fill = mix(fill, white, 0.18);
  }
  // The face sinks 6 of the lip's 10 pixels, so 4 pixels of lip still show while pressed.
  double press = state == DrawState::kPressed ? 6.0 : 0.0;
  if (focused) {
    Rect glow{r.x - 14, r.y - 14, r.w + 28, r.h + 34};
    Panel::round_plate(canvas, glow, radius + 14, white, outline, ink);
  }
  // The lip below, then the face pressed down onto it.
  Panel::round_plate(canvas, {r.x, r.y + 10, r.w, r.h}, radius, lip_fill, outline, ink);
  Rect face{r.x, r.y + press, r.w, r.h};
  Panel::round_plate(canvas, face, radius, face_fill, outline, ink);
  Panel::fill_round_rect(canvas, {face.x + 18, face.y + 12, face.w - 36, std::min(22.0, face.h * 0.18)}, 11.0,
                         Color{1, 1, 1, 0.3});
  return face;
}

void Button::draw_plate(Canvas& canvas, const Rect& r) {
  const UiTheme& t = theme();
  if (!flat_ && t.button_radius > 0.0) {
    // The rounded plate draws its own focus glow, so return before the square ring below.
    draw_round_plate(canvas, r, t.button_normal, t.button_lip, t.button_radius, t.button_outline, t.button_outline_width);
    return;
  }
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
    // Text starts after the icon: on a plate 100 high at x = 0 the icon is 70 wide and the text
    // begins at 24 + 70 + 16 = 110.
    x += s + 16.0;
  }
  if (text_.empty()) return;
  Canvas::TextStyle style;
  style.size = font_size_ > 0 ? font_size_ : t.font_size;
  style.color = disabled() ? t.text_disabled : t.text;
  if (t.text_outline_width > 0 && !flat_) {
    style.outline = t.text_outline;
    style.outline_width = t.text_outline_width;
  }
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
