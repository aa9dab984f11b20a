#pragma once

#include <string>

#include "engine/physics/area.h"

namespace zk {

class AnimatedSprite;

// A rock shaken loose by the octopus's roar: it drops straight down, faster every frame, and
// bursts the balloons it touches (group "BossAttack"). Gone once below the field. Every device
// makes its own stones; they are never sent.
class Stone : public Area {
 public:
  static constexpr double kStartSpeed = 100.0;
  // Added to the speed in every physics frame (600 px/s² at 60 frames a second).
  static constexpr double kDownForce = 10.0;

  explicit Stone(std::string name = "Stone");

  double speed = kStartSpeed;
  double down_force = kDownForce;

  AnimatedSprite* sprite() const { return sprite_; }

 protected:
  void _physics_process(double delta) override;

 private:
  AnimatedSprite* sprite_ = nullptr;
  bool gone_ = false;
};

}  // namespace zk
