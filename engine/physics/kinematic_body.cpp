/*
 * Moves a body by driving the physics world through a fixed series of calls: begin_motion gathers
 * its boxes and nearby obstacles, motion_recover pushes it out of overlaps, motion_sweep advances
 * it, and end_motion writes the resulting offset to the node. The world keeps a single mover for
 * this, so one motion has to end before the next begins. Without a world the body moves freely and
 * reports no contact.
 */
#include "engine/physics/kinematic_body.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"

namespace zk {

namespace {

// How far below its feet a body that stood on a floor looks for it when it moves off.
constexpr double kFloorProbe = 1.0;
// Hits within 45 degrees of the floor normal are floors.
constexpr double kFloorCos = 0.7071;

bool finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Removes only the part heading into the surface: (100, 50) against normal (0, -1) gives into =
// -50 and leaves (100, 0). A velocity already leaving the surface is unchanged.
Vec2 clip(Vec2 v, Vec2 normal) {
  const double into = v.dot(normal);
  return into < 0.0 ? v - normal * into : v;
}

}  // namespace

void KinematicBody::record(const PhysicsWorld::Hit& h, Vec2 up, bool has_floor, Vec2& v) {
  // With no floor direction d stays 0, which lands in the wall branch.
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
}

Vec2 KinematicBody::move_and_slide(Vec2 velocity, Vec2 floor_normal) {
  if (!finite(velocity) || !finite(floor_normal)) {
    log("KinematicBody move_and_slide, {} ignores a velocity that is not a number", name());
    return {};
  }
  const Vec2 motion = velocity * SceneTree::kPhysicsDelta;
  // Read before the reset below, since it describes the previous motion.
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
  w->begin_motion(*this, {std::abs(motion.x) + kFloorProbe, std::abs(motion.y) + kFloorProbe});
  // Probed from the starting place, before recovery and sweep shift the offset. A motion into the
  // floor needs no probe, as the sweep meets the floor itself.
  const bool start_on_floor =
      stood && has_floor && motion.dot(up) >= 0.0 && w->motion_collides_at(up * -kFloorProbe);
  w->motion_recover();
  w->motion_sweep(motion, false);
  Vec2 v = velocity;
  for (const PhysicsWorld::Hit& h : w->motion_hits()) record(h, up, has_floor, v);
  w->end_motion();
  // A jump at (0, -300) from a floor still reports the floor here, but leaves floor_touched_
  // false, so the following motion does not probe.
  if (!on_floor_ && start_on_floor) {
    on_floor_ = true;
    floor_normal_ = up;
    // Resting or sliding along the floor keeps standing on it; moving away ends it next motion.
    if (motion.dot(up) <= 0.0) floor_touched_ = true;
  }
  return v;
}

std::optional<KinematicCollision> KinematicBody::move_and_collide(Vec2 displacement) {
  if (!finite(displacement)) {
    log("KinematicBody move_and_collide, {} ignores a motion that is not a number", name());
    return std::nullopt;
  }
  PhysicsWorld* w = world();
  if (!w) {
    set_position(position() + displacement);
    return std::nullopt;
  }
  w->begin_motion(*this, displacement);
  w->motion_recover();
  // Recovery hits come first in the list; skipping them makes the result the sweep's first
  // contact.
  const size_t before = w->motion_hits().size();
  const Vec2 left = w->motion_sweep(displacement, true);
  std::optional<KinematicCollision> result;
  if (w->motion_hits().size() > before) {
    const PhysicsWorld::Hit& h = w->motion_hits()[before];
    result.emplace();
    result->normal = h.normal;
    result->position = h.position;
    result->remainder = left;
    result->collider = h.collider ? h.collider->ref<CollisionObject>() : NodeRef<CollisionObject>{};
  }
  w->end_motion();
  return result;
}

bool KinematicBody::test_move(Vec2 displacement) {
  PhysicsWorld* w = world();
  if (!w || !finite(displacement)) return false;
  w->begin_motion(*this, displacement);
  w->motion_sweep(displacement, true);
  const bool hit = !w->motion_hits().empty();
  // False discards the offset, so the node stays where it was.
  w->end_motion(false);
  return hit;
}

}  // namespace zk
