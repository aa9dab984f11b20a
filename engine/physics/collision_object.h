#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/node2d.h"
#include "engine/physics/collision_shape.h"

namespace zk {

class PhysicsWorld;

// Bit of the first collision layer: the level's solid geometry and the bodies that stand on it.
inline constexpr uint32_t kCollisionLayer1 = 1u;

// Base of bodies and areas: collision layer and mask bits and the shapes below it.
//
// A body collides with (and an area detects) another object when its mask shares a bit with the
// other's layer. An object takes part only while it is in the tree, visible (with all its
// ancestors) and has at least one enabled shape; hiding, freeing or removing an object mid-overlap
// reports its exits.
//
// The object registers with the tree's PhysicsWorld when it enters the tree; subclasses that need
// the moment use _entered_tree() / _exiting_tree().
class CollisionObject : public Node2D {
 public:
  enum class Kind { kStatic, kKinematic, kArea };
  static constexpr uint8_t kKindTag = 2;  // Node::kind_tag() of every body and area

  CollisionObject(std::string name, Kind kind);
  ~CollisionObject() override;

  Kind kind() const { return kind_; }
  bool is_body() const { return kind_ != Kind::kArea; }
  bool is_area() const { return kind_ == Kind::kArea; }

  uint32_t collision_layer() const { return layer_; }
  void set_collision_layer(uint32_t bits);
  uint32_t collision_mask() const { return mask_; }
  void set_collision_mask(uint32_t bits) { mask_ = bits; }
  // `bit` 0 is the first layer.
  bool get_collision_layer_bit(int bit) const { return (layer_ >> bit) & 1u; }
  void set_collision_layer_bit(int bit, bool on);
  bool get_collision_mask_bit(int bit) const { return (mask_ >> bit) & 1u; }
  void set_collision_mask_bit(int bit, bool on);

  // Shapes that belong to this object (descendant CollisionShapes in the tree, nearest owner).
  const std::vector<CollisionShape*>& shapes() const { return shapes_; }
  CollisionShape* add_rect_shape(Vec2 size, Vec2 offset = {}, std::string name = "CollisionShape");
  CollisionShape* add_circle_shape(double radius, Vec2 offset = {},
                                   std::string name = "CollisionShape");
  CollisionShape* add_capsule_shape(double radius, double height, Vec2 offset = {},
                                    std::string name = "CollisionShape");

  // In the tree, visible in the tree and with an enabled shape.
  bool is_collision_active() const;

  // Asks the processor for what the physics pass reads of the object itself.
  void prefetch() const {
    __builtin_prefetch(static_cast<const void*>(this));  // the tree and visibility
    prefetch_transform();
    __builtin_prefetch(&layer_);
    __builtin_prefetch(&parent_2d_);
  }

  // The tree's physics world while inside a tree.
  PhysicsWorld* world() const { return world_; }
  // Registration order in the world; decides the order of overlap notifications.
  uint64_t physics_order() const { return order_; }

 protected:
  void _enter_tree() final;
  void _exit_tree() final;
  virtual void _entered_tree() {}
  virtual void _exiting_tree() {}

 private:
  friend class CollisionShape;
  friend class PhysicsWorld;
  void attach_shape(CollisionShape* shape);
  void detach_shape(CollisionShape* shape);

  Kind kind_;
  uint32_t layer_ = kCollisionLayer1;
  uint32_t mask_ = kCollisionLayer1;
  std::vector<CollisionShape*> shapes_;
  int enabled_shapes_ = 0;  // of shapes_
  PhysicsWorld* world_ = nullptr;
  Node2D* parent_2d_ = nullptr;  // looked up once on entering the tree
  uint64_t order_ = 0;
  size_t slot_ = 0;
  // The shapes as they lie under this object, kept until one of them comes, goes, moves under it,
  // changes its outline or is switched, so the overlap pass finds an area's outlines in one place
  // (usable when every shape lies right under it).
  struct ShapeUnder {
    CollisionShape* shape = nullptr;
    Transform2D local;
    Vec2 size;
    double radius = 0.0;
    double height = 0.0;
    ShapeKind kind = ShapeKind::kRect;
    bool disabled = false;
  };
  std::vector<ShapeUnder> under_;
  bool under_valid_ = false;
  bool under_usable_ = false;
  // A static body's place among the world's filed level geometry, and whether it moved since.
  uint32_t static_first_ = 0;
  uint32_t static_count_ = 0;
  bool static_moved_ = false;
};

}  // namespace zk
