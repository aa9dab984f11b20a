#pragma once

#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/core/node2d.h"

namespace zk {

class CollisionObject;

enum class ShapeKind {
  kRect,     // an axis-aligned box of `size`, centred on the node's position
  kCircle,   // a circle of `radius` centred on the node's position
  kCapsule,  // an upright capsule `height` tall (caps included) and 2 x `radius` wide
};

// The solid outline of its nearest CollisionObject ancestor (a body or an area). Shapes stay
// axis-aligned: rotation is ignored, scale and horizontal mirroring of the ancestors apply, so a
// shape offset to the left of a body sits on its right once the body is mirrored. A disabled shape
// takes no part in collisions or overlaps.
class CollisionShape : public Node2D {
 public:
  static constexpr uint8_t kKindTag = 1;  // Node::kind_tag() of every shape
  explicit CollisionShape(std::string name = "CollisionShape");
  ~CollisionShape() override;

  static std::unique_ptr<CollisionShape> rect(Vec2 size, Vec2 offset = {},
                                              std::string name = "CollisionShape");
  static std::unique_ptr<CollisionShape> circle(double radius, Vec2 offset = {},
                                                std::string name = "CollisionShape");
  static std::unique_ptr<CollisionShape> capsule(double radius, double height, Vec2 offset = {},
                                                 std::string name = "CollisionShape");

  void set_rect(Vec2 size);
  void set_circle(double radius);
  void set_capsule(double radius, double height);
  ShapeKind kind() const { return kind_; }
  // The shape's local bounding size (for a circle 2r x 2r).
  Vec2 size() const { return size_; }
  double radius() const { return radius_; }
  double height() const { return height_; }

  bool disabled() const { return disabled_; }
  void set_disabled(bool disabled);

  // The body or area this shape belongs to while in the tree (null outside).
  CollisionObject* owner() const { return owner_; }
  // Whether the owner is the shape's parent (the usual case), so the shape's place is its own
  // transform under the owner's.
  bool under_owner() const { return under_owner_; }

  // Asks the processor for what the physics pass reads of the shape.
  void prefetch() const {
    prefetch_transform();
    __builtin_prefetch(&kind_);
  }

  // Where the shape lies in the level now: its box, with the ancestors' mirroring and scale.
  Rect global_bounds() const;

 protected:
  void _enter_tree() final;
  void _exit_tree() final;

 private:
  friend class CollisionObject;
  ShapeKind kind_ = ShapeKind::kRect;
  Vec2 size_{0.0, 0.0};
  double radius_ = 0.0;
  double height_ = 0.0;
  bool disabled_ = false;
  bool under_owner_ = false;
  CollisionObject* owner_ = nullptr;
  bool watching_ = false;  // the physics world follows this shape's moves (a kinematic body's)
  bool watching_self_ = false;  // it follows only the shape's own moves (an area's, for its outlines)
  void outline_changed();
};

}  // namespace zk
