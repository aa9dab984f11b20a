#pragma once

#include "engine/core/math.h"
#include "engine/core/node.h"

namespace zk {

class CollisionObject;

// One contact of a kinematic motion.
struct KinematicCollision {
  Vec2 normal;     // points away from what was hit, toward the moving body
  Vec2 position;   // the moving body's position when it touched
  Vec2 remainder;  // the part of the motion left when it touched (move_and_collide)
  NodeRef<CollisionObject> collider;
  CollisionObject* get_collider() const { return collider.get(); }
};

}  // namespace zk
