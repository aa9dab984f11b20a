/*
 * Keeps a value clamped inside an ordered range and draws it as a filled share of the bar. Both
 * the fill width and the percentage come from ratio(), so they agree.
 */
#include "engine/ui/progress_bar.h"

#include <algorithm>
#include <cmath>

#include "engine/render/canvas.h"

namespace zk {

ProgressBar::ProgressBar(std::string name) : Control(std::move(name)) { set_mouse_filter(MouseFilter::kIgnore); }

void ProgressBar::set_value(double v) { value_ = std::clamp(v, min_, max_); }

void ProgressBar::set_range(double min, double max) {
  // Swapped bounds are put in order first, since std::clamp needs min not above max; the old value
  // is then clamped to the new range.
  min_ = std::min(min, max);
  max_ = std::max(min, max);
  set_value(value_);
}

double ProgressBar::ratio() const { return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.0; }

void ProgressBar::draw(Canvas& canvas) {
  const UiTheme& t = theme();
  Rect r{0, 0, size().x, size().y};
  canvas.fill_rect(r, t.bar_back);
  double inset = 6.0;
  // A bar 212 wide at ratio 0.5 fills (212 - 12) * 0.5 = 100.
  canvas.fill_rect({inset, inset, (r.w - 2 * inset) * ratio(), r.h - 2 * inset}, has_fill_ ? fill_ : t.bar_fill);
  canvas.stroke_rect(r, t.button_border, t.border_width);
  if (percent_visible_) {
    Canvas::TextStyle style;
    style.size = std::max(t.small_font_size, static_cast<int>(r.h * 0.6));
    style.color = t.text;
    style.align = 1;
    style.valign = 1;
    style.outline = t.text_dark;
    style.outline_width = 3;
    canvas.text(std::to_string(static_cast<int>(std::lround(ratio() * 100.0))) + "%", r, style);
  }
}

}  // namespace zk
