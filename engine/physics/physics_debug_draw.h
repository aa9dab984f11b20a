#pragma once

#include <string>

#include "engine/core/node2d.h"

namespace zk {

// Draws every collision shape of the tree's physics world over the scene: static bodies blue,
// kinematic bodies green, detecting areas orange, other areas yellow, disabled or inactive
// shapes as grey outlines. Put it anywhere in the tree (it undoes its own transform), e.g.
// `tree.add_persistent_node<PhysicsDebugDraw>()` for --debug-shapes.
class PhysicsDebugDraw : public Node2D {
 public:
  explicit PhysicsDebugDraw(std::string name = "PhysicsDebugDraw");
  void draw(Canvas& canvas) override;
};

}  // namespace zk
