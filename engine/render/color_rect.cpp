/*
 * Fills one rectangle from the node's origin; an invisible colour or empty size draws nothing.
 */
#include "engine/render/color_rect.h"

#include "engine/render/canvas.h"

namespace zk {

void ColorRect::draw(Canvas& canvas) {
  if (color_.a <= 0.0 || size_.x <= 0.0 || size_.y <= 0.0) return;
  canvas.fill_rect({0.0, 0.0, size_.x, size_.y}, color_);
}

}  // namespace zk
