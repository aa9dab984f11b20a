#include "engine/physics/collision_shape.h"

#include <algorithm>

#include "engine/physics/collision_object.h"
#include "engine/physics/physics_world.h"

namespace zk {

CollisionShape::CollisionShape(std::string name) : Node2D(std::move(name)) {
  set_kind_tag(kKindTag);
}

CollisionShape::~CollisionShape() {
  if (owner_) owner_->detach_shape(this);
}

std::unique_ptr<CollisionShape> CollisionShape::rect(Vec2 size, Vec2 offset, std::string name) {
  auto s = std::make_unique<CollisionShape>(std::move(name));
  s->set_rect(size);
  s->set_position(offset);
  return s;
}

std::unique_ptr<CollisionShape> CollisionShape::circle(double radius, Vec2 offset,
                                                       std::string name) {
  auto s = std::make_unique<CollisionShape>(std::move(name));
  s->set_circle(radius);
  s->set_position(offset);
  return s;
}

std::unique_ptr<CollisionShape> CollisionShape::capsule(double radius, double height, Vec2 offset,
                                                        std::string name) {
  auto s = std::make_unique<CollisionShape>(std::move(name));
  s->set_capsule(radius, height);
  s->set_position(offset);
  return s;
}

void CollisionShape::set_rect(Vec2 size) {
  kind_ = ShapeKind::kRect;
  size_ = {std::max(size.x, 0.0), std::max(size.y, 0.0)};
  radius_ = 0.0;
  height_ = size_.y;
  outline_changed();
}

void CollisionShape::set_circle(double radius) {
  kind_ = ShapeKind::kCircle;
  radius_ = std::max(radius, 0.0);
  size_ = {2 * radius_, 2 * radius_};
  height_ = size_.y;
  outline_changed();
}

void CollisionShape::set_capsule(double radius, double height) {
  kind_ = ShapeKind::kCapsule;
  radius_ = std::max(radius, 0.0);
  height_ = std::max(height, 2 * radius_);
  size_ = {2 * radius_, height_};
  outline_changed();
}

void CollisionShape::set_disabled(bool disabled) {
  if (disabled == disabled_) return;
  disabled_ = disabled;
  // The owner counts its enabled shapes (asked for every object in every physics pass); a moving
  // body's shapes are filed with the switch.
  if (owner_) {
    owner_->enabled_shapes_ += disabled ? -1 : 1;
    owner_->under_valid_ = false;
    // Level geometry is filed with its switches, so the searches need not ask each shape.
    if (owner_->kind() != CollisionObject::Kind::kArea && owner_->world())
      owner_->world()->shapes_changed(owner_);
  }
}

Rect CollisionShape::global_bounds() const { return PhysicsWorld::shape_box(*this).bounds(); }

void CollisionShape::outline_changed() {
  // Bodies' shapes are kept filed between steps, areas' outlines under their area.
  if (!owner_) return;
  owner_->under_valid_ = false;
  if (owner_->is_body() && owner_->world()) owner_->world()->shapes_changed(owner_);
}

void CollisionShape::_enter_tree() {
  for (Node* p = parent(); p; p = p->parent()) {
    if (auto* o = dynamic_cast<CollisionObject*>(p)) {
      owner_ = o;
      under_owner_ = p == parent();
      // The world learns of every move of a body's shapes, their own or an ancestor's.
      if (o->is_body()) {
        watching_ = true;
        for (Node2D* n = this; n; n = n->parent_2d()) n->add_transform_watch();
      } else if (under_owner_) {
        // An area's outline under it holds until the shape itself moves; the area's own moves
        // and its ancestors' are read afresh every step.
        watching_self_ = true;
        add_transform_watch();
      }
      o->attach_shape(this);
      return;
    }
  }
}

void CollisionShape::_exit_tree() {
  if (watching_) {
    watching_ = false;
    for (Node2D* n = this; n; n = n->parent_2d()) n->remove_transform_watch();
  }
  if (watching_self_) {
    watching_self_ = false;
    remove_transform_watch();
  }
  if (owner_) owner_->detach_shape(this);
  owner_ = nullptr;
  under_owner_ = false;
}

}  // namespace zk
