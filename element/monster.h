#pragma once

#include <cstdint>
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
class MonsterPivot;
class PhysicsBody;
class SoundPlayer;
class Timer;
class Tween;

// A crab, marmot or penguin floating on one balloon. It patrols at random, chases the latest
// player to come near, and bursts players' balloons with its "AttackArea". A trample or a
// throwable on its balloon bursts it: the monster sinks under a parachute and, left alone for
// about three seconds on the floor, gets a new balloon (but never chases again). A second hit
// kills it; it drops through the floors until the level removes it below 1690.
//
// Lives in a MonsterPivot with its twin ("Monster" and "MonsterGhost"). Only the deciding device
// drives it; elsewhere it is REMOTE and follows the host's snapshots and events.
//
// A monster is one simulation: only the wrapper's lead copy runs the step, the patrol decisions and
// the hits; the other copy mirrors it. A hit, a kill or a push that reaches the mirror is handed to
// the lead.
class Monster : public KinematicBody, public ActorBody {
 public:
  // Weights of the horizontal approach toward the target speed.
  static constexpr double kSlowWeight = 0.005;
  static constexpr double kBriskWeight = 0.02;

  explicit Monster(std::string name = "Monster");

  void setType(MonsterType type);
  void setControlMode(ControlMode mode);
  void appear();
  void patrol();
  void chase();
  void injured();
  void die();
  void recover();
  void bounce(Vec2 collide_location) override;

  void processState(const MonsterStateData& monster_state_data);
  void processInjured(const MonsterInjuredData& monster_injured_data);
  void processRecover() { recover(); }

  // The copy that decides (the wrapper's lead, or this body without a wrapper).
  Monster* actor();
  bool isLead() const;
  // Takes everything the lead decides, but not the place, the id or the control settings.
  void mirrorFrom(const Monster& lead);
  // The wrapper's placing of its mirror: takes the lead's state, stands one view width from it
  // and brings the snapshot up to date.
  void placeAsMirrorOf(const Monster& lead);

  // One patrol decision (the move-adjust timer's tick).
  void on_move_adjust_timeout();

  static int speedOf(MonsterType type);
  static double balloonHeightOf(MonsterType type);
  static std::string kindName(MonsterType type);

  // Position in the level: the wrapper's place plus this copy's offset from it.
  Vec2 levelPosition() const;
  void setLevelPosition(Vec2 p);
  // Where the balloon area sits in the level; hit players bounce away from it.
  Vec2 balloonLevelPosition() const;

  Area* balloonArea() const { return balloon_area_; }
  Area* attackArea() const { return attack_area_; }
  Area* chaseArea() const { return chase_area_; }
  AnimatedSprite* sprite() const { return sprite_; }
  AnimatedSprite* balloonSprite() const { return balloon_sprite_; }
  SoundPlayer* effectSound() const { return effect_sound_; }
  Timer* moveAdjustTimer() const { return move_adjust_timer_; }
  Node2D* chaseTarget() const { return chase_target.get(); }

  // --- ActorBody ---
  std::string actorId() const override { return monster_id; }
  ControlMode actorControlMode() const override { return control_mode; }
  bool actorInScreen() const override { return is_in_screen; }

  std::string monster_id;
  MonsterType monster_type = MonsterType::CRAB;
  ControlMode control_mode = ControlMode::LOCAL;
  MonsterAction action = MonsterAction::PATROL;
  bool is_in_screen = true;
  Vec2 face_direction{-1.0, 0.0};
  Vec2 velocity;
  int speed = 200;
  double land_speed = 80.0;
  double drop_speed = 250.0;
  double bounce_force = 200.0;
  double fly_force = 10.0;
  double gravity = 3.0;
  double die_gravity = 5.0;
  int balloons = 1;
  int lives = 2;
  bool is_moving = false;
  bool is_flying = false;
  // Whole Unix second of the first frame on the floor after a hit; 0 while not counting.
  int64_t latest_land_time = 0;
  // x -1, 0 or 1; y -1 (rise) or 1.
  Vec2 patrol_direction;
  Vec2 chase_direction;
  NodeRef<Node2D> chase_target;
  // The snapshot, kept up to date in place.
  MonsterStateData state;

  void updateState();

 protected:
  void _ready() override;
  void _physics_process(double delta) override;

 private:
  void _entered_tree() override;
  void _exiting_tree() override;
  ActorLevel* level() const { return level_; }
  // The wrapper (known from entering the tree; looked up when out of it).
  MonsterPivot* pivot() const;
  void on_balloon_area_entered(Area* area);
  void on_chase_area_body_entered(PhysicsBody* body);
  void on_chase_area_body_exited(PhysicsBody* body);
  void applyFacing();
  void setBalloonHeight();
  void playKind(const char* what);
  void setAreaOn(Area* area, bool on);
  template <class R>
  void sendEvent(std::string_view method, const R& record);
  // Takes a hit on the balloon unless the same attacker already hit this physics frame (through
  // the other copy); true when it was taken.
  bool injuredBy(const std::string& attacker_id);
  // The place of the chase target's copy nearest to this monster.
  Vec2 chaseTargetPosition(Node2D* target) const;
  // Gives the monster score to the on-screen body of a player when it is driven here.
  void rewardPlayer(const std::string& player_id);

  CollisionShape* shape_ = nullptr;
  Area* balloon_area_ = nullptr;
  AnimatedSprite* balloon_sprite_ = nullptr;
  Area* attack_area_ = nullptr;
  Area* chase_area_ = nullptr;
  AnimatedSprite* sprite_ = nullptr;
  Tween* tween_ = nullptr;
  SoundPlayer* effect_sound_ = nullptr;
  Timer* move_adjust_timer_ = nullptr;
  Connection parachute_;
  bool on_floor_ = false;
  uint64_t last_hit_frame_ = 0;
  std::string last_hit_by_;
  // The wrapper and its level while in the tree.
  MonsterPivot* pivot_ = nullptr;
  ActorLevel* level_ = nullptr;
};

}  // namespace zk
