#include "scene/lobby_button.h"

#include <algorithm>

#include "engine/render/canvas.h"
#include "scene/lobby_plate.h"

namespace zk {

namespace {

Color mix(Color a, Color b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

LobbyButton::LobbyButton(std::string name, std::string text_key, Color fill, Color shade)
    : Button(std::move(name), std::move(text_key)), fill_(fill), shade_(shade) {}

void LobbyButton::draw(Canvas& canvas) {
  const Color ink = LobbyPlate::kInk;
  const Color white = Color::rgb8(255, 255, 255);
  Rect r{0, 0, size().x, size().y};
  double radius = std::min(r.h * 0.32, 40.0);
  DrawState state = draw_state();
  bool focused = has_focus() && !disabled();
  Color fill = fill_, shade = shade_;
  if (disabled()) {
    fill = Color::rgb8(190, 184, 180);
    shade = Color::rgb8(150, 144, 142);
  } else if (state == DrawState::kHover || focused) {
    fill = mix(fill_, white, 0.18);
  }
  double press = state == DrawState::kPressed ? 6.0 : 0.0;
  if (focused) {
    Rect glow{r.x - 14, r.y - 14, r.w + 28, r.h + 34};
    LobbyPlate::round_plate(canvas, glow, radius + 14, white, ink, 5.0);
  }
  // The lip below, then the face pressed down onto it.
  LobbyPlate::round_plate(canvas, {r.x, r.y + 10, r.w, r.h}, radius, shade, ink, 5.0);
  Rect face{r.x, r.y + press, r.w, r.h};
  LobbyPlate::round_plate(canvas, face, radius, fill, ink, 5.0);
  LobbyPlate::fill_round_rect(canvas, {face.x + 18, face.y + 12, face.w - 36, std::min(22.0, face.h * 0.18)},
                              11.0, Color{1, 1, 1, 0.3});

  double text_top = face.y;
  double text_h = face.h;
  if (!picture_.empty()) {
    double s = picture_size_;
    bool beside = text().empty();
    Rect dest{face.center().x - s / 2, beside ? face.center().y - s / 2 + picture_dy_ : face.y + face.h * 0.12, s, s};
    canvas.picture(picture_, dest, disabled() ? Color{1, 1, 1, 0.55} : Color{});
    if (!beside) {
      text_top = dest.bottom();
      text_h = face.bottom() - dest.bottom();
    }
  }
  if (text().empty()) return;
  Canvas::TextStyle style;
  style.size = font_size() > 0 ? font_size() : 52;
  style.color = disabled() ? Color::rgb8(240, 238, 236) : white;
  style.outline = ink;
  style.outline_width = 5;
  style.align = 1;
  style.valign = 1;
  canvas.text(tr(text()), {face.x + 16, text_top, face.w - 32, text_h}, style);
}

}  // namespace zk
