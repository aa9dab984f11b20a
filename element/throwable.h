#pragma once

#include <string>

#include "element/actor_level.h"
#include "engine/core/math.h"
#include "engine/physics/area.h"
#include "global/global_struct.h"
#include "network/net_message.h"

namespace zk {

class AnimatedSprite;

// A banana, persimmon or snowball in flight: an overlap area in group "Throwable" that flies
// sideways at 700 px/s on a falling curve. It decides no hits itself; balloon areas of players,
// monsters and the boss react when it enters them. Lives in a ThrowablePivot with its twin; only
// the wrapper's lead copy flies, the other mirrors it.
class Throwable : public Area, public ActorBody {
 public:
  explicit Throwable(std::string name = "Throwable");

  void setType(ThrowableType type);
  // x below 0 throws to the left, anything else to the right.
  void setDirection(Vec2 throw_direction);
  // Takes velocity, location and direction from a received snapshot.
  void processState(const ThrowableStateData& throwable_state_data);

  // Position in the level: the wrapper's place plus this copy's offset from it.
  Vec2 levelPosition() const;
  void setLevelPosition(Vec2 p);
  AnimatedSprite* sprite() const { return sprite_; }

  // --- ActorBody ---
  std::string actorId() const override { return throwable_id; }
  std::string actorOwnerId() const override { return player_id; }
  ControlMode actorControlMode() const override { return control_mode; }
  bool actorInScreen() const override { return is_in_screen; }

  ControlMode control_mode = ControlMode::LOCAL;
  bool is_in_screen = true;
  std::string player_id;
  std::string throwable_id;
  ThrowableType throwable_type = ThrowableType::BANANA;
  Vec2 direction{-1.0, 0.0};
  // This physics frame's displacement, in pixels per frame.
  Vec2 velocity;
  double speed = 700.0;
  // Growth of the downward step per second of flight.
  double down_force = 20.0;
  // The snapshot, kept up to date in place.
  ThrowableStateData state;

  void updateState();

 protected:
  void _physics_process(double delta) override;
  void _entered_tree() override;
  void _exiting_tree() override;

 private:
  AnimatedSprite* sprite_ = nullptr;
  // The wrapper while in the tree.
  const Node2D* pivot_ = nullptr;
};

}  // namespace zk
