#pragma once

#include <string>
#include <vector>

#include "engine/core/signal.h"
#include "engine/physics/collision_object.h"

namespace zk {

class PhysicsBody;

// A region that reports what enters and leaves it: other areas and bodies whose layer shares a
// bit with its mask. Overlaps are worked out at the end of each physics step; so are the effects
// of switching `monitoring` (it detects) or `monitorable` (others detect it), even when switched
// from inside a notification. Each pair is reported once on entering and once on leaving, in the
// order the objects entered the tree; an object freed, removed or hidden mid-overlap reports its
// exits. Group membership (Node::is_in_group) is for the handlers to test.
class Area : public CollisionObject {
 public:
  explicit Area(std::string name = "Area") : CollisionObject(std::move(name), Kind::kArea) {}
  ~Area() override;

  bool monitoring() const { return monitoring_; }
  void set_monitoring(bool on);
  bool monitorable() const { return monitorable_; }
  void set_monitorable(bool on);

  // What the last resolved step found inside this area, in registration order.
  std::vector<Area*> get_overlapping_areas() const;
  std::vector<PhysicsBody*> get_overlapping_bodies() const;
  bool overlaps_area(const Area* other) const;
  bool overlaps_body(const PhysicsBody* body) const;

  Signal<Area*> area_entered;
  Signal<Area*> area_exited;
  Signal<PhysicsBody*> body_entered;
  Signal<PhysicsBody*> body_exited;

 private:
  friend class PhysicsWorld;
  bool monitoring_ = true;
  bool monitorable_ = true;
  std::vector<CollisionObject*> overlaps_;  // sorted by physics_order()
  std::vector<CollisionObject*> next_;      // scratch of the step being resolved
};

}  // namespace zk
