/*
 * Chooses a picture for the button's present look and stretches it over the control's rectangle.
 * The paths sit in an array indexed by the DrawState value, and an empty path means that look has
 * none.
 */
#include "engine/ui/texture_button.h"

#include "engine/render/canvas.h"

namespace zk {

TextureButton::TextureButton(std::string name) : BaseButton(std::move(name)) {}

void TextureButton::set_texture(DrawState state, std::string path) { textures_[static_cast<int>(state)] = std::move(path); }

const std::string& TextureButton::texture(DrawState state) const { return textures_[static_cast<int>(state)]; }

const std::string& TextureButton::current_texture() const {
  auto pick = [&](DrawState s) -> const std::string& { return textures_[static_cast<int>(s)]; };
  const std::string& normal = pick(DrawState::kNormal);
  DrawState s = draw_state();
  const std::string& own = pick(s);
  if (!own.empty()) return own;
  // Only the focused look tries the hover picture before the normal one.
  if (s == DrawState::kFocused && !pick(DrawState::kHover).empty()) return pick(DrawState::kHover);
  return normal;
}

void TextureButton::draw(Canvas& canvas) {
  Rect r{0, 0, size().x, size().y};
  const std::string& tex = current_texture();
  Color tint{};
  // A disabled button without its own picture shows the normal one, dimmed by this tint.
  if (draw_state() == DrawState::kDisabled && texture(DrawState::kDisabled).empty()) tint = {0.6, 0.6, 0.6, 0.7};
  if (!tex.empty()) canvas.picture(tex, r, tint);
  if (focus_ring_ && has_focus()) {
    const UiTheme& t = theme();
    double w = t.focus_ring_width;
    // Grown by its own width on each side: a 100 by 40 button with a ring of 4 gets a 108 by 48
    // rectangle at (-4, -4).
    canvas.stroke_rect({-w, -w, r.w + 2 * w, r.h + 2 * w}, t.focus_ring, w);
  }
}

}  // namespace zk
