#pragma once

#include <string>

#include "engine/core/math.h"
#include "engine/physics/area.h"

namespace zk {

class AnimatedSprite;

// A soap bubble the octopus sprays in its second phase: it flies straight left or right at a
// steady speed and bursts the balloons it touches (group "BossAttack"). Gone once it leaves the
// field. Every device makes its own bubbles; they are never sent.
class Bubble : public Area {
 public:
  static constexpr double kRadius = 40.0;

  explicit Bubble(std::string name = "Bubble");

  // x below 0 flies left, anything else right.
  void setDirection(Vec2 spray_direction);

  double speed = 400.0;
  Vec2 direction{-1.0, 0.0};

  AnimatedSprite* sprite() const { return sprite_; }

 protected:
  void _physics_process(double delta) override;

 private:
  AnimatedSprite* sprite_ = nullptr;
  bool gone_ = false;
};

}  // namespace zk
