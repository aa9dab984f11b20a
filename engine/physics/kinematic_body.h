#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/physics/kinematic_collision.h"
#include "engine/physics/physics_body.h"
#include "engine/physics/physics_world.h"

namespace zk {

// A body moved by code: characters, monsters, guards. It stops against bodies in its mask, slides
// along them and is itself solid for other bodies whose mask holds its layer. It pushes nothing.
class KinematicBody : public PhysicsBody {
 public:
  explicit KinematicBody(std::string name = "KinematicBody")
      : PhysicsBody(std::move(name), Kind::kKinematic) {}

  // Moves by velocity x one physics frame (1/60 s), sliding along what it meets, and returns the
  // velocity without its part into a wall, floor or ceiling. A hit whose normal is within 45
  // degrees of `floor_normal` is a floor, of its opposite a ceiling, anything else a wall; a zero
  // `floor_normal` makes every hit a wall. A body that was standing on a floor and moves away from
  // it (or not at all) still counts as on the floor after this motion.
  Vec2 move_and_slide(Vec2 velocity, Vec2 floor_normal = {0.0, -1.0});
  // Moves by `displacement` and stops at the first contact, which it returns. Leaves the floor,
  // wall and ceiling flags alone.
  std::optional<KinematicCollision> move_and_collide(Vec2 displacement);
  // Whether moving by `displacement` from here would hit something; does not move.
  bool test_move(Vec2 displacement);

  // Contacts of the last move_and_slide.
  bool is_on_floor() const { return on_floor_; }
  bool is_on_wall() const { return on_wall_; }
  bool is_on_ceiling() const { return on_ceiling_; }
  Vec2 get_floor_normal() const { return floor_normal_; }
  size_t get_slide_count() const { return collisions_.size(); }
  const KinematicCollision& get_slide_collision(size_t i) const { return collisions_.at(i); }
  const std::vector<KinematicCollision>& slide_collisions() const { return collisions_; }

 private:
  friend class PhysicsWorld;
  void record(const PhysicsWorld::Hit& hit, Vec2 up, bool has_floor, Vec2& velocity);

  bool on_floor_ = false;
  bool on_wall_ = false;
  bool on_ceiling_ = false;
  bool floor_touched_ = false;  // a floor was actually hit during the last move_and_slide
  Vec2 floor_normal_;
  std::vector<KinematicCollision> collisions_;
  // Kept by the physics world: where its shapes are filed, and whether they must be filed again.
  std::vector<uint32_t> moving_ids_;
  bool stale_ = false;
};

}  // namespace zk
