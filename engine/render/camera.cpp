#include "engine/render/camera.h"

namespace zk {

Transform2D Camera::view_transform() const {
  Vec2 c = global_position();
  // screen = (p - c) * zoom + centre of the screen
  return {zoom_, 0.0, 0.0, zoom_, 1280.0 - c.x * zoom_, 720.0 - c.y * zoom_};
}

}  // namespace zk
