#pragma once

#include <string>

#include "engine/core/math.h"
#include "engine/physics/area.h"
#include "global/global_struct.h"
#include "network/net_message.h"

namespace zk {

class ActorLevel;
class AnimatedSprite;
class PhysicsBody;

// A pick-up that zigzags along diagonals across the whole view, bouncing off its edges, until a
// player takes it. It offers itself only to a player body driven on this device; that body
// decides whether to take it. Props have no wrap-around twin: they never leave the view.
class Prop : public Area {
 public:
  explicit Prop(std::string name = "Prop");

  // Sets the kind, its speed and its animation; a throw prop shows the scene's throwable kind.
  void setType(PropType type, ThrowableType throwable_type = ThrowableType::BANANA);
  // Takes velocity, location and direction from a received snapshot.
  void processPropState(const PropStateData& prop_state_data);

  // Blinks for a moment and leaves the field (a level that keeps few props sends its oldest off).
  void leave();
  bool leaving() const { return leave_left_ > 0.0; }
  static constexpr double kLeaveSeconds = 1.0;

  static double speedOf(PropType type);
  static std::string animationOf(PropType type, ThrowableType throwable_type);

  AnimatedSprite* sprite() const { return sprite_; }

  ControlMode control_mode = ControlMode::LOCAL;
  std::string prop_id;
  PropType prop_type = PropType::BONUS;
  // This physics frame's displacement, in pixels per frame.
  Vec2 velocity;
  Vec2 direction = Vec2{1.0, -1.0}.normalized();
  double speed = 150.0;
  // The snapshot, kept up to date in place.
  PropStateData state;

  void updateState();

 protected:
  void _ready() override;
  void _physics_process(double delta) override;
  void _entered_tree() override;
  void _exiting_tree() override;

 private:
  void on_body_entered(PhysicsBody* body);

  AnimatedSprite* sprite_ = nullptr;
  // Time left of the blink before it leaves; 0 while it stays.
  double leave_left_ = 0.0;
  // The level while in the tree.
  ActorLevel* level_ = nullptr;
};

}  // namespace zk
