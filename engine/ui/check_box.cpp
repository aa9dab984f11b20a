/*
 * Draws a toggle as a label on the left and a box or switch at the right edge, reusing the flat
 * button's focus ring and label code.
 */
#include "engine/ui/check_box.h"

#include "engine/render/canvas.h"

namespace zk {

CheckBox::CheckBox(std::string name, std::string text_key) : Button(std::move(name), std::move(text_key)) {
  set_toggle_mode(true);
  set_flat(true);
  set_align(0);
}

void CheckBox::draw(Canvas& canvas) {
  const UiTheme& t = theme();
  Rect r{0, 0, size().x, size().y};
  if (is_hovered() || has_focus()) canvas.fill_rect(r, Color{1, 1, 1, 0.08});
  draw_plate(canvas, r);  // flat: only the focus ring
  double h = r.h * 0.6;
  double y = (r.h - h) / 2;
  bool on = is_pressed();
  // In a row 60 high h is 36, so a box is 36 wide and a switch 64.8.
  double box_w = look_ == Look::kSwitch ? h * 1.8 : h;
  double x = r.w - box_w - 24.0;
  if (look_ == Look::kBox) {
    canvas.fill_rect({x, y, h, h}, on ? t.check_on : t.check_off);
    canvas.stroke_rect({x, y, h, h}, t.button_border, t.border_width);
    if (on) {
      canvas.line({x + h * 0.2, y + h * 0.52}, {x + h * 0.42, y + h * 0.75}, t.text, h * 0.12);
      canvas.line({x + h * 0.42, y + h * 0.75}, {x + h * 0.8, y + h * 0.25}, t.text, h * 0.12);
    }
  } else {
    canvas.fill_rect({x, y, box_w, h}, on ? t.check_on : t.check_off);
    canvas.stroke_rect({x, y, box_w, h}, t.button_border, t.border_width);
    double knob = h - 12.0;
    // The knob keeps 6 pixels from the track on each side; with h = 36 it is 24 wide and moves
    // from x + 6 to x + 34.8.
    double kx = on ? x + box_w - knob - 6.0 : x + 6.0;
    canvas.fill_rect({kx, y + 6.0, knob, knob}, t.text);
  }
  if (disabled()) canvas.fill_rect({x, y, box_w, h}, Color{0.3, 0.3, 0.3, 0.5});
  // The label's area ends where the box begins, so the text cannot run under it.
  Rect label{0, 0, x, r.h};
  draw_label(canvas, label);
}

}  // namespace zk
