/*
 * Ties an object's layer bits and shapes to the PhysicsWorld of the tree it is in. Shapes attach
 * themselves when they enter the tree below it and detach when they leave. Each such change drops
 * the cached outlines and, while world_ is set, notifies the world. world_ is null outside the
 * tree, so changes made there only update the object's own fields.
 */
#include "engine/physics/collision_object.h"

#include <algorithm>

#include "engine/core/scene_tree.h"
#include "engine/physics/collision_shape.h"
#include "engine/physics/physics_world.h"

namespace zk {

CollisionObject::CollisionObject(std::string name, Kind kind)
    : Node2D(std::move(name)), kind_(kind) {
  set_kind_tag(kKindTag);
}

// A shape that outlives this destructor would otherwise call detach_shape on a dead owner.
CollisionObject::~CollisionObject() {
  for (CollisionShape* s : shapes_) s->owner_ = nullptr;
}

void CollisionObject::set_collision_layer(uint32_t bits) {
  if (layer_ == bits) return;
  layer_ = bits;
  // The level geometry's grid knows which layers it holds; a moving body's shapes are filed
  // with its layer.
  if (world_ && kind_ == Kind::kStatic) world_->invalidate_static();
  if (world_ && kind_ == Kind::kKinematic) world_->shapes_changed(this);
}

// `bit` must be 0..31. With layer 1, switching bit 2 on gives 1 | 4 = 5, and off again gives 1.
void CollisionObject::set_collision_layer_bit(int bit, bool on) {
  set_collision_layer(on ? layer_ | (1u << bit) : layer_ & ~(1u << bit));
}

void CollisionObject::set_collision_mask_bit(int bit, bool on) {
  if (on)
    mask_ |= 1u << bit;
  else
    mask_ &= ~(1u << bit);
}

// The shape joins shapes_ through its own _enter_tree, not here, so outside a tree the list does
// not show it yet. The child list owns it; the returned pointer does not.
CollisionShape* CollisionObject::add_rect_shape(Vec2 size, Vec2 offset, std::string name) {
  auto s = CollisionShape::rect(size, offset, std::move(name));
  return static_cast<CollisionShape*>(add_child(std::move(s)));
}

CollisionShape* CollisionObject::add_circle_shape(double radius, Vec2 offset, std::string name) {
  auto s = CollisionShape::circle(radius, offset, std::move(name));
  return static_cast<CollisionShape*>(add_child(std::move(s)));
}

CollisionShape* CollisionObject::add_capsule_shape(double radius, double height, Vec2 offset,
                                                   std::string name) {
  auto s = CollisionShape::capsule(radius, height, offset, std::move(name));
  return static_cast<CollisionShape*>(add_child(std::move(s)));
}

bool CollisionObject::is_collision_active() const {
  return world_ && enabled_shapes_ > 0 && is_visible_in_tree();
}

void CollisionObject::_enter_tree() {
  parent_2d_ = parent_2d();
  // Set and registered before the hook runs, so _entered_tree() can already use world().
  world_ = &PhysicsWorld::of(*tree());
  world_->add(this);
  _entered_tree();
}

void CollisionObject::_exit_tree() {
  // The hook runs first, while world() still answers and the object is still registered.
  _exiting_tree();
  if (world_) world_->remove(this);
  world_ = nullptr;
}

void CollisionObject::attach_shape(CollisionShape* shape) {
  shapes_.push_back(shape);
  under_valid_ = false;
  if (!shape->disabled()) ++enabled_shapes_;
  if (world_) world_->shapes_changed(this);
}

void CollisionObject::detach_shape(CollisionShape* shape) {
  // Only a shape really taken off the list lowers the count; a disabled one was never in it.
  if (std::erase(shapes_, shape) > 0 && !shape->disabled()) --enabled_shapes_;
  under_valid_ = false;
  if (world_) world_->shapes_changed(this);
}

}  // namespace zk
