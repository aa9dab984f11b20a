/*
 * Draws a plate from the panel's own colours or the theme's, and animates its size through a child
 * Tween made on first use. A resize feeds a 0 to 1 factor into a callback that sets the whole
 * rectangle, and `resize_id_` names the run in progress. When that run completes, the id is
 * cleared and resize_finished fires.
 */
#include "engine/ui/panel.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/tween.h"
#include "engine/render/canvas.h"

namespace zk {

Panel::Panel(std::string name) : Control(std::move(name)) {}

Tween* Panel::tween() {
  if (auto* t = find_as<Tween>("ResizeTween")) return t;
  auto* t = add<Tween>("ResizeTween");
  // Connected only when the Tween is created, so later resizes do not add a second handler. The id
  // is cleared before the signal so that a listener can start another resize and keep its new id.
  t->tween_completed.connect(this, [this](Tween::Id done) {
    if (done != 0 && done == resize_id_) {
      resize_id_ = 0;
      resize_finished.emit();
    }
  });
  return t;
}

void Panel::resize_to(Vec2 target, double duration, bool from_centre, Trans trans, Ease ease) {
  Tween* t = tween();
  // A resize already running is dropped, and the new one starts from the size reached so far.
  if (resize_id_) t->remove(resize_id_);
  Vec2 from = size();
  Vec2 centre = position() + from * 0.5;
  Vec2 corner = position();
  // Start size, centre and corner are captured once, so steps do not build on each other. Growing
  // from 200 to 400 wide at x = 0 about the centre gives, at k = 0.5, a width of 300 and x = -50.
  resize_id_ = t->interpolate(
      [this, from, target, centre, corner, from_centre](double k) {
        Vec2 s = lerp(from, target, k);
        set_rect({from_centre ? centre.x - s.x / 2 : corner.x, from_centre ? centre.y - s.y / 2 : corner.y, s.x, s.y});
      },
      0.0, 1.0, std::max(duration, 0.0), trans, ease);
}

bool Panel::is_resizing() const {
  auto* t = find_as<Tween>("ResizeTween");
  return t && resize_id_ && t->has(resize_id_);
}

namespace {
constexpr int kCornerSteps = 8;
constexpr double kPi = 3.14159265358979323846;
}  // namespace

void Panel::fill_round_rect(Canvas& canvas, const Rect& r, double radius, Color c) {
  if (r.w <= 0 || r.h <= 0) return;
  // Half the shorter side is the most a corner can take: a 100 by 40 plate asked for radius 30
  // gets 20 and has round ends.
  radius = std::clamp(radius, 0.0, std::min(r.w, r.h) * 0.5);
  if (radius < 1.0) {
    canvas.fill_rect(r, c);
    return;
  }
  std::array<Vec2, 4 * (kCornerSteps + 1)> pts;
  // The order must match the quarter-turn start angles below: top right, bottom right, bottom
  // left, top left. Otherwise the outline would cross itself.
  const std::array<Vec2, 4> centres{Vec2{r.right() - radius, r.y + radius}, Vec2{r.right() - radius, r.bottom() - radius},
                                    Vec2{r.x + radius, r.bottom() - radius}, Vec2{r.x + radius, r.y + radius}};
  size_t n = 0;
  for (int corner = 0; corner < 4; ++corner) {
    double start = -kPi / 2 + corner * kPi / 2;
    for (int i = 0; i <= kCornerSteps; ++i) {
      double a = start + (kPi / 2) * i / kCornerSteps;
      pts[n++] = {centres[static_cast<size_t>(corner)].x + std::cos(a) * radius,
                  centres[static_cast<size_t>(corner)].y + std::sin(a) * radius};
    }
  }
  canvas.fill_polygon(pts.data(), static_cast<int>(n), c);
}

void Panel::round_plate(Canvas& canvas, const Rect& r, double radius, Color fill, Color ink, double outline) {
  fill_round_rect(canvas, r, radius, ink);
  // Reducing the radius by the outline keeps both corner arcs on the same centre: 12 with an
  // outline of 4 leaves 8.
  fill_round_rect(canvas, {r.x + outline, r.y + outline, r.w - 2 * outline, r.h - 2 * outline}, radius - outline, fill);
}

void Panel::draw(Canvas& canvas) {
  const UiTheme& t = theme();
  Rect r{0, 0, size().x, size().y};
  if (!picture_.empty()) {
    canvas.picture(picture_, r, Color{});
    return;
  }
  if (t.panel_radius > 0.0) {
    double w = has_border_ ? border_width_ : t.border_width;
    round_plate(canvas, r, t.panel_radius, has_color_ ? color_ : t.panel, has_border_ ? border_ : t.panel_border, w);
    return;
  }
  canvas.fill_rect(r, has_color_ ? color_ : t.panel);
  canvas.stroke_rect(r, has_border_ ? border_ : t.panel_border, has_border_ ? border_width_ : t.border_width);
}

}  // namespace zk
