#include "engine/physics/kinematic_body.h"

#include <cmath>

#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"

namespace zk {

namespace {

// How far below its feet a body that stood on a floor looks for it when it moves off.
constexpr double kFloorProbe = 1.0;
// Hits within 45 degrees of the floor normal are floors.
constexpr double kFloorCos = 0.7071;

Vec2 clip(Vec2 v, Vec2 normal) {
  const double into = v.dot(normal);
  return into < 0.0 ? v - normal * into : v;
}

}  // namespace

Vec2 KinematicBody::move_and_slide(Vec2 velocity, Vec2 floor_normal) {
  const Vec2 motion = velocity * SceneTree::kPhysicsDelta;
  const bool stood = floor_touched_;
  on_floor_ = on_wall_ = on_ceiling_ = floor_touched_ = false;
  floor_normal_ = {};
  collisions_.clear();
  PhysicsWorld* w = world();
  if (!w) {
    set_position(position() + motion);
    return velocity;
  }
  const Vec2 up = floor_normal.normalized();
  const bool has_floor = up.length_squared() > 0.0;
  const bool start_on_floor =
      stood && has_floor && motion.dot(up) >= 0.0 && w->body_collides_at(*this, up * -kFloorProbe);

  Vec2 v = velocity;
  auto on_hit = [&](const PhysicsWorld::Hit& h) {
    const double d = has_floor ? h.normal.dot(up) : 0.0;
    if (d > kFloorCos) {
      on_floor_ = floor_touched_ = true;
      floor_normal_ = h.normal;
    } else if (d < -kFloorCos) {
      on_ceiling_ = true;
    } else {
      on_wall_ = true;
    }
    v = clip(v, h.normal);
    KinematicCollision c;
    c.normal = h.normal;
    c.position = h.position;
    c.collider = h.collider ? h.collider->ref<CollisionObject>() : NodeRef<CollisionObject>{};
    collisions_.push_back(std::move(c));
  };
  w->recover_body(*this, on_hit);
  w->move_body(*this, motion, false, on_hit);
  if (!on_floor_ && start_on_floor) {
    on_floor_ = true;
    floor_normal_ = up;
    // Resting or sliding along the floor keeps standing on it; moving away ends it next motion.
    if (motion.dot(up) <= 0.0) floor_touched_ = true;
  }
  return v;
}

std::optional<KinematicCollision> KinematicBody::move_and_collide(Vec2 displacement) {
  PhysicsWorld* w = world();
  if (!w) {
    set_position(position() + displacement);
    return std::nullopt;
  }
  std::optional<KinematicCollision> result;
  auto on_hit = [&](const PhysicsWorld::Hit& h) {
    if (result) return;
    result.emplace();
    result->normal = h.normal;
    result->position = h.position;
    result->collider = h.collider ? h.collider->ref<CollisionObject>() : NodeRef<CollisionObject>{};
  };
  w->recover_body(*this, [](const PhysicsWorld::Hit&) {});
  Vec2 left = w->move_body(*this, displacement, true, on_hit);
  if (result) result->remainder = left;
  return result;
}

bool KinematicBody::test_move(Vec2 displacement) {
  PhysicsWorld* w = world();
  if (!w) return false;
  const Vec2 start = position();
  bool hit = false;
  w->move_body(*this, displacement, true, [&](const PhysicsWorld::Hit&) { hit = true; });
  set_position(start);
  return hit;
}

}  // namespace zk
