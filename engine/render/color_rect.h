#pragma once

#include "engine/core/node2d.h"

namespace zk {

// A filled rectangle with its top-left at the node's origin: masks, fades, backgrounds.
// Defaults to the whole 2560 x 1440 field in opaque black.
class ColorRect : public Node2D {
 public:
  explicit ColorRect(std::string name = "ColorRect") : Node2D(std::move(name)) {}

  Vec2 size() const { return size_; }
  void set_size(Vec2 s) { size_ = s; }
  Color color() const { return color_; }
  void set_color(Color c) { color_ = c; }

  void draw(Canvas& canvas) override;

 private:
  Vec2 size_{2560.0, 1440.0};
  Color color_{0.0, 0.0, 0.0, 1.0};
};

}  // namespace zk
