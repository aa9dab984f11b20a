#pragma once

#include "engine/core/node2d.h"

namespace zk {

// The view onto the field. Its global position is the field point shown at the centre of the
// screen (so a camera at (1280, 720) with zoom 1 shows the field as it is); zoom 2 shows half as
// much, twice as large. The first current camera in the tree applies to everything not inside a
// CanvasLayer. Rotation of the camera is ignored.
class Camera : public Node2D {
 public:
  explicit Camera(std::string name = "Camera") : Node2D(std::move(name)) {
    set_position({1280.0, 720.0});
  }

  double zoom() const { return zoom_; }
  void set_zoom(double z) { zoom_ = z > 0.0 ? z : zoom_; }
  bool current() const { return current_; }
  void set_current(bool c) { current_ = c; }

  // The transform from field coordinates to screen (2560 x 1440) coordinates.
  Transform2D view_transform() const;

 private:
  double zoom_ = 1.0;
  bool current_ = true;
};

// Draws its children above (or, with a negative layer, below) the camera's world, in screen
// coordinates untouched by the camera: HUD, dialogues, transitions. The world is layer 0;
// layers draw in increasing order, tree order among equals.
class CanvasLayer : public Node {
 public:
  explicit CanvasLayer(std::string name = "CanvasLayer", int layer = 1)
      : Node(std::move(name)), layer_(layer) {}

  int layer() const { return layer_; }
  void set_layer(int l) { layer_ = l; }

 private:
  int layer_;
};

}  // namespace zk
