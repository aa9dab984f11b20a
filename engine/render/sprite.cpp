/*
 * Works out the rectangle a picture fills in the node's local space and hands it to the canvas,
 * plain or mirrored.
 */
#include "engine/render/sprite.h"

#include "engine/render/canvas.h"

namespace zk {

void Sprite::draw(Canvas& canvas) {
  if (!picture_.empty()) draw_picture(canvas, picture_, {}, 1.0);
}

void Sprite::draw_picture(Canvas& canvas, const std::string& picture, Vec2 extra_offset,
                          double extra_scale) {
  Vec2 size = size_;
  if (size.x <= 0.0 || size.y <= 0.0) size = canvas.picture_size(picture);
  if (size.x <= 0.0 || size.y <= 0.0) return;
  size *= extra_scale;
  Vec2 at = offset_ + extra_offset;
  // Centring uses the scaled size: 40 by 20 at extra scale 0.5 is 20 by 10 and moves by -10, -5.
  if (centered_) at -= size * 0.5;
  Rect dest{at.x, at.y, size.x, size.y};
  if (flip_picture_ || flip_v_)
    canvas.picture_flipped(picture, dest, Color{}, flip_picture_, flip_v_);
  else
    canvas.picture(picture, dest, Color{});
}

}  // namespace zk
