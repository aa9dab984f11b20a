/*
 * Answers overlap queries from overlaps_, the list last resolved by the world, and tells the world
 * when a detection switch really changes.
 */
#include "engine/physics/area.h"

#include <algorithm>

#include "engine/physics/physics_body.h"
#include "engine/physics/physics_world.h"

namespace zk {

Area::~Area() = default;

// Leaves overlaps_ alone, so the queries keep their answers until the world resolves a step.
void Area::set_monitoring(bool on) {
  if (monitoring_ == on) return;
  monitoring_ = on;
  if (world()) world()->area_flags_changed();
}

void Area::set_monitorable(bool on) {
  if (monitorable_ == on) return;
  monitorable_ = on;
  if (world()) world()->area_flags_changed();
}

// The kind test makes the downcast valid. The list returned is a copy and does not follow later
// steps.
std::vector<Area*> Area::get_overlapping_areas() const {
  std::vector<Area*> out;
  for (CollisionObject* o : overlaps_)
    if (o->is_area()) out.push_back(static_cast<Area*>(o));
  return out;
}

std::vector<PhysicsBody*> Area::get_overlapping_bodies() const {
  std::vector<PhysicsBody*> out;
  for (CollisionObject* o : overlaps_)
    if (o->is_body()) out.push_back(static_cast<PhysicsBody*>(o));
  return out;
}

// Compares addresses without reading through `other`, so null gives false.
bool Area::overlaps_area(const Area* other) const {
  return std::find(overlaps_.begin(), overlaps_.end(), other) != overlaps_.end();
}

bool Area::overlaps_body(const PhysicsBody* body) const {
  return std::find(overlaps_.begin(), overlaps_.end(), body) != overlaps_.end();
}

}  // namespace zk
