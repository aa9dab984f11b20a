#pragma once

#include <string>

#include "engine/core/node2d.h"

namespace zk {

// One SVG picture (a path under asset/), drawn centred on the node's origin or with its top-left
// there, moved by `offset`. `flip_picture` mirrors the picture only (Node2D::set_flip_h mirrors
// the node and its children).
class Sprite : public Node2D {
 public:
  explicit Sprite(std::string name = "Sprite", std::string picture = {})
      : Node2D(std::move(name)), picture_(std::move(picture)) {}

  const std::string& picture() const { return picture_; }
  void set_picture(std::string asset_path) { picture_ = std::move(asset_path); }
  bool centered() const { return centered_; }
  void set_centered(bool c) { centered_ = c; }
  Vec2 offset() const { return offset_; }
  void set_offset(Vec2 o) { offset_ = o; }
  bool flip_picture() const { return flip_picture_; }
  void set_flip_picture(bool f) { flip_picture_ = f; }
  bool flip_v() const { return flip_v_; }
  void set_flip_v(bool f) { flip_v_ = f; }
  // Draw size in local pixels; {0, 0} (the default) = the picture's own size.
  Vec2 size() const { return size_; }
  void set_size(Vec2 s) { size_ = s; }

  void draw(Canvas& canvas) override;

 protected:
  // Draws `picture` with this sprite's placement options and an extra scale.
  void draw_picture(Canvas& canvas, const std::string& picture, Vec2 extra_offset,
                    double extra_scale);

 private:
  std::string picture_;
  Vec2 offset_;
  Vec2 size_;
  bool centered_ = true;
  bool flip_picture_ = false;
  bool flip_v_ = false;
};

}  // namespace zk
