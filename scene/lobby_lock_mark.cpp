/*
 * Draws a padlock from circles and rectangles, scaled mostly from the control's size, and lets the
 * mouse through to whatever lies below. The shackle goes first so that the body covers the ends of
 * its legs.
 */
#include "scene/lobby_lock_mark.h"

#include <cmath>

#include "engine/render/canvas.h"
#include "scene/lobby_plate.h"

namespace zk {

LobbyLockMark::LobbyLockMark(std::string name) : Control(std::move(name)) {
  set_mouse_filter(MouseFilter::kIgnore);
  set_size({84, 100});
}

void LobbyLockMark::draw(Canvas& canvas) {
  const Color ink = LobbyPlate::kInk;
  const Color gold = Color::rgb8(255, 210, 63);
  const Color gold_shade = Color::rgb8(224, 168, 28);
  double w = size().x, h = size().y;
  // The shackle: a thick arch above the body.
  Vec2 top{w * 0.5, h * 0.42};
  double radius = w * 0.26;
  auto arch = [&](double width, Color c) {
    for (int i = 0; i <= 32; ++i) {
      // The angle runs from pi to two pi; with y pointing down, that is the upper half of the
      // circle.
      double a = 3.14159265358979323846 * (1.0 + i / 32.0);
      canvas.fill_circle({top.x + std::cos(a) * radius, top.y + std::sin(a) * radius}, width / 2, c);
    }
    canvas.fill_rect({top.x - radius - width / 2, top.y, width, 8}, c);
    canvas.fill_rect({top.x + radius - width / 2, top.y, width, 8}, c);
  };
  // The same arch twice, 16 wide in ink and 7 wide in grey, leaves a dark rim of 4.5 on both
  // sides.
  arch(16, ink);
  arch(7, Color::rgb8(214, 208, 200));
  Rect body{w * 0.06, h * 0.40, w * 0.88, h * 0.58};
  LobbyPlate::round_plate(canvas, body, 14, gold, ink, 5.0);
  canvas.fill_rect({body.x + 10, body.bottom() - 18, body.w - 20, 8}, gold_shade);
  canvas.fill_circle({w * 0.5, body.y + body.h * 0.42}, 9, ink);
  canvas.fill_rect({w * 0.5 - 4, body.y + body.h * 0.42, 8, body.h * 0.32}, ink);
}

}  // namespace zk
