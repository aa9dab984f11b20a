#pragma once

#include <string>

#include "engine/physics/physics_body.h"

namespace zk {

// Level geometry that never moves by itself: platforms, ground, cliffs, the boss's arms. It may be
// placed, shown, hidden or have its shapes disabled at any time; a new place counts from the next
// motion or overlap pass.
class StaticBody : public PhysicsBody {
 public:
  explicit StaticBody(std::string name = "StaticBody") : PhysicsBody(std::move(name), Kind::kStatic) {}
};

}  // namespace zk
