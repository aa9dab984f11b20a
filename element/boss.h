#pragma once

#include <string>

#include "element/actor_level.h"
#include "engine/core/math.h"
#include "engine/core/task.h"
#include "engine/physics/static_body.h"
#include "global/global_struct.h"
#include "network/net_message.h"

namespace zk {

class AnimatedSprite;
class AnimationPlayer;
class Area;
class CollisionShape;
class SoundPlayer;
class Sprite;
class Timer;
class Tween;

// What the octopus asks of the level it lives in; the boss level implements it.
class BossLevel {
 public:
  virtual ~BossLevel() = default;
  // After every hit, twice: before and after the lives are updated.
  virtual void updateBossBar(int health, int lives) = 0;
  // The boss has entered phase 2 or 3.
  virtual void changeLevelPhase() = 0;
  // The boss has started an attack; the level carries out its effect.
  virtual void bossSummonMonsters() = 0;
  virtual void bossTwistHands() = 0;
  virtual void bossRoarStones() = 0;
  virtual void bossSprayBubbles() = 0;
};

// The octopus of the last level. It never moves. It has two lives of 100 health; every hit on a
// weak point takes 10. In phase 1 its two hands (with a weak point each) lie out on the field and
// it alternately summons monsters and twists its hands across the level; in phase 2 the hands are
// gone, the top of its head opens, and it alternately roars (stones fall) and sprays bubbles.
// Phase 3 is its defeat. The level decides the phases; the boss keeps the rhythm of its attacks.
//
// Built from: the solid body shape "BodyShape"; "AnimatedSprite" (idle, angry, angry2, summon,
// roar, spray); "Body" with "WeakArea" and "AttackArea"; "LeftHand" and "RightHand", each with
// the arm picture "Arm", its solid "ArmShape", the twisting hand "Twist" ("stretch"), "WeakArea"
// and "AttackArea"; "AnimationPlayer" ("arm_motion", "body_weak"); "Tween"; "EffectSound";
// "ActionTimer". Attack areas are in group "BossAttack"; weak areas detect trample areas and
// throwables.
//
// Only the deciding device runs the rhythm and judges hits; on the other devices of a network
// game the boss is REMOTE and follows the host's events.
class Boss : public StaticBody {
 public:
  static constexpr const char* kBossId = "boss_octopus";
  static constexpr int kInitHealth = 100;
  static constexpr int kInitLives = 2;
  static constexpr double kFadeTime = 2.0;
  static constexpr double kTwistTime = 2.5;
  static constexpr double kSummonTime = 3.5;
  static constexpr double kRoarTime = 2.0;
  static constexpr double kSprayTime = 1.0;

  // Where the parts sit around the boss's centre.
  static constexpr Vec2 kBodyShapeSize{540.0, 400.0};
  static constexpr Vec2 kBodyShapeOffset{0.0, 10.0};
  static constexpr Vec2 kBodyWeakOffset{0.0, -215.0};
  static constexpr double kWeakRadius = 50.0;
  static constexpr Vec2 kBodyAttackSize{560.0, 120.0};
  static constexpr Vec2 kBodyAttackOffset{0.0, 250.0};
  // The left hand's root on the body; the right hand is its mirror image.
  static constexpr Vec2 kHandRoot{-250.0, 80.0};
  // Within a hand (the left one; the right is mirrored), from its root.
  static constexpr Vec2 kArmOffset{-250.0, 0.0};
  static constexpr Vec2 kArmShapeSize{480.0, 70.0};
  static constexpr Vec2 kArmShapeOffset{-250.0, 10.0};
  static constexpr Vec2 kHandWeakOffset{-470.0, -40.0};
  static constexpr Vec2 kHandAttackSize{120.0, 44.0};
  static constexpr Vec2 kHandAttackOffset{-470.0, 48.0};
  static constexpr Vec2 kTwistOffset{-480.0, 0.0};

  explicit Boss(std::string name = "Boss");

  // --- Fields ---------------------------------------------------------------------------------
  std::string boss_id = kBossId;
  ControlMode control_mode = ControlMode::LOCAL;
  // The last attack started; going back to rest leaves it.
  BossActioon action = BossActioon::IDLE;
  int health = kInitHealth;
  int lives = kInitLives;
  int phase = 0;
  // Which of the phase's two attacks comes next; flips after every cycle, kept across phases.
  bool attack_flag = true;

  // --- Operations -----------------------------------------------------------------------------
  void setControlMode(ControlMode mode);
  void appear();
  void disappear();
  void changePhase(int new_phase);

  void idle();
  void twist();
  void summon();
  void roar();
  void spray();
  void die();

  void showBody();
  void hideBody();
  void showArms();
  void hideArms();
  void showTwistHands();
  void hideTwistHands();
  void showBodyWeak();
  void hideBodyWeak();

  // A hit on a weak point: health, lives, the bar and the reward.
  void weak_injured(BossWeakPoint weak_point, const std::string& player_id,
                    const std::string& throwable_id);
  // One tick of the attack rhythm (the action timer's timeout).
  void on_action_cycle();

  // The host's events, on the other devices of a network game.
  void processWeakInjured(const BossWeakInjuredData& boss_weak_injured_data);
  void processChangePhase(const BossChangePhaseData& change_phase_data);
  void processAction(const BossActionData& boss_action_data);

  // --- Parts ----------------------------------------------------------------------------------
  Area* weakArea(BossWeakPoint point) const;
  Area* bodyAttackArea() const { return body_attack_; }
  Area* handAttackArea(bool left) const { return left ? left_.attack : right_.attack; }
  CollisionShape* bodyShape() const { return body_shape_; }
  CollisionShape* armShape(bool left) const { return left ? left_.arm_shape : right_.arm_shape; }
  Sprite* arm(bool left) const { return left ? left_.arm : right_.arm; }
  AnimatedSprite* twistHand(bool left) const { return left ? left_.twist : right_.twist; }
  AnimatedSprite* sprite() const { return sprite_; }
  AnimationPlayer* animationPlayer() const { return anim_player_; }
  Timer* actionTimer() const { return action_timer_; }
  SoundPlayer* effectSound() const { return effect_sound_; }

  // Sounds by role, under asset/.
  static constexpr const char* kHurtSound = "sfx/boss_hurt.wav";
  static constexpr const char* kDieSound = "sfx/boss_die.wav";
  static constexpr const char* kSummonSound = "sfx/boss_summon.wav";
  static constexpr const char* kTwistSound = "sfx/boss_twist.wav";
  static constexpr const char* kRoarSound = "sfx/boss_roar.wav";
  static constexpr const char* kSpraySound = "sfx/boss_spray.wav";

 protected:
  void _ready() override;

 private:
  struct Hand {
    Node2D* root = nullptr;
    Sprite* arm = nullptr;
    CollisionShape* arm_shape = nullptr;
    AnimatedSprite* twist = nullptr;
    Area* weak = nullptr;
    Sprite* weak_mark = nullptr;
    Area* attack = nullptr;
  };
  Hand buildHand(const char* name, bool left);
  void buildAnimations();
  void setAreaOn(Area* area, bool on, bool detects);
  void on_weak_area_entered(BossWeakPoint point, Area* area);
  void rewardPlayer(BossWeakPoint point, const std::string& player_id,
                    const std::string& throwable_id);
  void flashHit(BossWeakPoint point);
  template <class R>
  void sendEvent(std::string_view method, const R& record);
  ActorLevel* actorLevel() const;
  BossLevel* bossLevel() const;
  bool isDecidingDevice() const;
  bool isNetworkHost() const;
  // The end of an attack, `seconds` after its start, unless the phase has moved on.
  Task attackEnd(double seconds, int started_in_phase, BossActioon what);

  CollisionShape* body_shape_ = nullptr;
  AnimatedSprite* sprite_ = nullptr;
  Node2D* body_ = nullptr;
  Area* body_weak_ = nullptr;
  Sprite* body_weak_mark_ = nullptr;
  Area* body_attack_ = nullptr;
  Hand left_;
  Hand right_;
  AnimationPlayer* anim_player_ = nullptr;
  Tween* tween_ = nullptr;
  Tween* flash_tween_ = nullptr;
  SoundPlayer* effect_sound_ = nullptr;
  Timer* action_timer_ = nullptr;
  // Counts attacks so that an ending attack knows whether a newer one has begun.
  int attack_serial_ = 0;
};

}  // namespace zk
