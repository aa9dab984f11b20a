#pragma once

#include <string>

#include "engine/core/task.h"
#include "scene/base_level.h"

namespace zk {

class Node2D;
class SoundPlayer;
class Sprite;

// The snowy valley's levels (3-1 to 3-3) share two ice cliffs, "IceCliffLeft" and
// "IceCliffRight", built by the stage. Each carries a slab of ice ("Trap") that breaks under a
// player or a monster: the body is thrown back, the slab shakes for 1.2 s, falls and kills
// whatever it meets on the way down, and grows back 20 s after it broke (3 s of blinking).
//
// Every device runs its slabs by itself from the bodies it sees touching them.
class Level3 : public BaseLevel {
 public:
  Level3(std::string name, GameScene scene, std::string layout_path);

  bool is_left_trap_drop = false;
  bool is_right_trap_drop = false;
  bool is_left_trap_recovered = true;
  bool is_right_trap_recovered = true;
  // Pixels per physics frame.
  Vec2 left_trap_velocity;
  Vec2 right_trap_velocity;
  // Each physics frame a falling slab's speed grows by down_force x the frame's duration.
  double down_force = 15.0;
  double ice_recover_interval = 20.0;

  // Six turns of the slab between -3 and 3 degrees, 0.2 s each.
  static constexpr double kShakeDegrees = 3.0;
  static constexpr double kShakeTurnTime = 0.2;
  static constexpr int kShakeTurns = 6;
  // Six fades of the grown slab's picture, 0.5 s each.
  static constexpr double kBlinkFadeTime = 0.5;
  static constexpr int kBlinkFades = 6;

  static constexpr const char* kIceBreakSound = "sfx/ice_break.wav";
  static constexpr const char* kIceDropSound = "sfx/ice_drop.wav";
  static constexpr const char* kIceRecoverSound = "sfx/ice_recover.wav";

  void on_ice_cliff_left_trap_body_entered(PhysicsBody* body);
  void on_ice_cliff_right_trap_body_entered(PhysicsBody* body);
  void dropLeftTrap();
  void dropRightTrap();
  void recoverLeftTrap();
  void recoverRightTrap();

  // The slab's area ("IceCliffLeft/Trap" or "IceCliffRight/Trap").
  Area* trap(bool left) const { return cliff(left).trap; }
  Timer* recoverTimer(bool left) const { return cliff(left).recover_timer; }
  SoundPlayer* environmentSound() const { return environment_sound_; }

 protected:
  // Level3's part of the start-up; the region levels call it first in theirs.
  void startUp() override;
  void levelPhysicsStep(double delta) override;
  // The slabs, and below a broken one the way it falls.
  void addBotSight(BotSight& sight) const override;

 private:
  struct Cliff {
    Node2D* root = nullptr;
    Node2D* full = nullptr;
    Node2D* base = nullptr;
    Area* trap = nullptr;
    Sprite* trap_sprite = nullptr;
    Tween* tween = nullptr;
    Timer* recover_timer = nullptr;
    Vec2 start;
    bool* drop = nullptr;
    bool* recovered = nullptr;
    Vec2* velocity = nullptr;
    const char* side = "left";
  };
  const Cliff& cliff(bool left) const { return left ? left_ : right_; }
  Cliff& cliff(bool left) { return left ? left_ : right_; }
  void trapBodyEntered(Cliff& c, PhysicsBody* body);
  void dropTrap(Cliff& c);
  void recoverTrap(Cliff& c);
  void fall(Cliff& c, double delta);
  Task shakeThenFall(bool left);
  Task blinkThenWhole(bool left);

  Cliff left_;
  Cliff right_;
  SoundPlayer* environment_sound_ = nullptr;
};

}  // namespace zk
