#pragma once

#include <string>

#include "element/actor_level.h"
#include "engine/core/math.h"
#include "engine/core/signal.h"
#include "engine/physics/kinematic_body.h"
#include "global/global_struct.h"
#include "network/net_message.h"

namespace zk {

class AnimatedSprite;
class Area;
class CollisionShape;
class Node;
class PhysicsBody;
class SoundPlayer;
class Tween;

// The big animal of a story level: a shark, a cow or a seal that walks back and forth across the
// middle of the field and kills whatever comes into its "MonitorArea": a player loses both
// balloons and dies, a monster dies. Nothing can hurt it and nothing stands on it or bumps into
// it: it is out of the first collision layer.
//
// A direct child of its level, which it reaches as its parent. Only the deciding device drives it;
// elsewhere it is REMOTE, follows the host's snapshots and attacks only when the host says so.
class Guard : public KinematicBody {
 public:
  static constexpr double kSpeed = 70.0;
  static constexpr double kLeftBound = kViewSize.x * 0.5 - 300.0;   // 980
  static constexpr double kRightBound = kViewSize.x * 0.5 + 300.0;  // 1580
  // The shark's leap: the sprite shoots up from below its place to above it and drops back.
  static constexpr double kLeapLow = 150.0;
  static constexpr double kLeapHigh = -80.0;
  static constexpr double kLeapHalfTime = 0.5;

  explicit Guard(std::string name = "Guard");

  // Adds a guard of `type` at `place` to `level` the way a story level sets its guard up: named
  // "Guard", remote on a network device that is not the host, patrolling, hidden until play.
  static Guard* addTo(Node& level, GuardType type, Vec2 place, ControlMode control_mode);

  void setType(GuardType type);
  void setControlMode(ControlMode mode);
  void patrol();
  // Kills `body`: a Player when `is_player`, else a Monster; anything else is ignored.
  void attack(PhysicsBody* body, bool is_player = true);
  void updateAction();
  // Applies the host's GuardStateData snapshot and GuardAttackData event.
  void processState(const GuardStateData& guard_state_data);
  void processAttack(const GuardAttackData& guard_attack_data);
  void updateState();

  static std::string kindName(GuardType type);
  static std::string attackSound(GuardType type);

  AnimatedSprite* sprite() const { return sprite_; }
  Area* monitorArea() const { return monitor_area_; }
  CollisionShape* bodyShape() const { return shape_; }
  Tween* tween() const { return tween_; }
  SoundPlayer* effectSound() const { return effect_sound_; }

  std::string guard_id;
  GuardType guard_type = GuardType::SHARK;
  ControlMode control_mode = ControlMode::LOCAL;
  GuardAction action = GuardAction::PATROL;
  Vec2 face_direction{-1.0, 0.0};
  Vec2 velocity;
  double speed = kSpeed;
  double left_bound = kLeftBound;
  double right_bound = kRightBound;
  // The snapshot, kept up to date in place in every physics frame while the game is played.
  GuardStateData state;

 protected:
  void _physics_process(double delta) override;

 private:
  void _entered_tree() override;
  void _exiting_tree() override;
  void on_monitor_checker_body_entered(PhysicsBody* body);
  void applyFacing();
  void leap();
  void sendAttack(const std::string& player_id, const std::string& monster_id);

  CollisionShape* shape_ = nullptr;
  CollisionShape* monitor_shape_ = nullptr;
  AnimatedSprite* sprite_ = nullptr;
  Area* monitor_area_ = nullptr;
  Tween* tween_ = nullptr;
  SoundPlayer* effect_sound_ = nullptr;
  // Back to patrol when the attack animation ends (one pending at a time).
  Connection attack_end_;
  ActorLevel* level_ = nullptr;
};

}  // namespace zk
