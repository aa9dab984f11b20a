#pragma once

#include <string>

#include "engine/physics/collision_object.h"

namespace zk {

// A solid object: kinematic bodies stop against it and areas report it with body_entered.
class PhysicsBody : public CollisionObject {
 public:
  PhysicsBody(std::string name, Kind kind) : CollisionObject(std::move(name), kind) {}
};

}  // namespace zk
