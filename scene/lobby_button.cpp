/*
 * Paints a button in layers: the round plate, then an optional picture, then the translated text
 * with its outline. The picture and the text are placed inside the face rectangle that
 * draw_round_plate returns, not the full size of the control.
 */
#include "scene/lobby_button.h"

#include <algorithm>

#include "engine/render/canvas.h"
#include "scene/lobby_plate.h"

namespace zk {

LobbyButton::LobbyButton(std::string name, std::string text_key, Color fill, Color shade)
    : Button(std::move(name), std::move(text_key)), fill_(fill), shade_(shade) {}

void LobbyButton::draw(Canvas& canvas) {
  const Color ink = LobbyPlate::kInk;
  const Color white = Color::rgb8(255, 255, 255);
  Rect r{0, 0, size().x, size().y};
  Rect face = draw_round_plate(canvas, r, fill_, shade_, 40.0, ink, 5.0);

  double text_top = face.y;
  double text_h = face.h;
  if (!picture_.empty()) {
    double s = picture_size_;
    // With no text the picture sits in the middle, moved by picture_dy_. With text it starts 12%
    // down: a face 300 high with a picture of 200 puts it from 36 to 236 and leaves the text 64.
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
