#include "scene/lobby_plate.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/render/canvas.h"

namespace zk {

namespace {
constexpr int kCornerSteps = 8;
constexpr double kPi = 3.14159265358979323846;
}  // namespace

LobbyPlate::LobbyPlate(std::string name, Color fill) : Control(std::move(name)), fill_(fill) {
  set_mouse_filter(MouseFilter::kPass);
}

void LobbyPlate::fill_round_rect(Canvas& canvas, const Rect& r, double radius, Color c) {
  if (r.w <= 0 || r.h <= 0) return;
  radius = std::clamp(radius, 0.0, std::min(r.w, r.h) * 0.5);
  if (radius < 1.0) {
    canvas.fill_rect(r, c);
    return;
  }
  std::array<Vec2, 4 * (kCornerSteps + 1)> pts;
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

void LobbyPlate::round_plate(Canvas& canvas, const Rect& r, double radius, Color fill, Color ink,
                             double outline) {
  fill_round_rect(canvas, r, radius, ink);
  fill_round_rect(canvas, {r.x + outline, r.y + outline, r.w - 2 * outline, r.h - 2 * outline},
                  radius - outline, fill);
}

void LobbyPlate::draw(Canvas& canvas) {
  Rect r{0, 0, size().x, size().y};
  if (shadow_) fill_round_rect(canvas, {r.x + 10, r.y + 14, r.w, r.h}, radius_, kShadow);
  round_plate(canvas, r, radius_, fill_, kInk, outline_);
  if (header_height_ > 0 && header_.a > 0) {
    // The band: a rounded top clipped flat at its lower edge by a plain strip of the fill.
    double o = outline_;
    Rect band{o, o, r.w - 2 * o, header_height_};
    fill_round_rect(canvas, band, radius_ - o, header_);
    canvas.fill_rect({o, o + header_height_ * 0.5, r.w - 2 * o, header_height_ * 0.5}, header_);
    canvas.fill_rect({o, o + header_height_, r.w - 2 * o, 5.0}, kInk);
  }
}

}  // namespace zk
