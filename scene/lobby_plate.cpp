/*
 * Paints the lobby's plates from back to front: shadow, outlined body, then the optional header
 * band with an ink line under it. The two static helpers pass straight on to Panel, so other
 * controls can draw the same shapes.
 */
#include "scene/lobby_plate.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/render/canvas.h"
#include "engine/ui/panel.h"

namespace zk {

LobbyPlate::LobbyPlate(std::string name, Color fill) : Control(std::move(name)), fill_(fill) {
  set_mouse_filter(MouseFilter::kPass);
}

void LobbyPlate::fill_round_rect(Canvas& canvas, const Rect& r, double radius, Color c) {
  Panel::fill_round_rect(canvas, r, radius, c);
}

void LobbyPlate::round_plate(Canvas& canvas, const Rect& r, double radius, Color fill, Color ink,
                             double outline) {
  Panel::round_plate(canvas, r, radius, fill, ink, outline);
}

void LobbyPlate::draw(Canvas& canvas) {
  Rect r{0, 0, size().x, size().y};
  if (shadow_) fill_round_rect(canvas, {r.x + 10, r.y + 14, r.w, r.h}, radius_, kShadow);
  round_plate(canvas, r, radius_, fill_, kInk, outline_);
  if (header_height_ > 0 && header_.a > 0) {
    // The band: a rounded top clipped flat at its lower edge by a plain strip of the fill.
    double o = outline_;
    Rect band{o, o, r.w - 2 * o, header_height_};
    // The band lies inside the outline, so its radius shrinks by the same amount (36 - 7 = 29 by
    // default) to follow the inner corner.
    fill_round_rect(canvas, band, radius_ - o, header_);
    canvas.fill_rect({o, o + header_height_ * 0.5, r.w - 2 * o, header_height_ * 0.5}, header_);
    canvas.fill_rect({o, o + header_height_, r.w - 2 * o, 5.0}, kInk);
  }
}

}  // namespace zk
