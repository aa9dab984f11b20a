#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "element/bot_sight.h"
#include "engine/core/math.h"

namespace zk {

class Random;

// The partner bot's mind: each physics frame it looks at what its level shows (a BotSight) and
// chooses the keys to hold, as a person would. It plays for the team: it comes down on monsters'
// balloons and the boss's weak points from above and throws when one is in line, never lets its
// feet or a throw reach a teammate's balloons, takes the props that help (a life prop only when
// no person is in play), keeps clear of spikes, the guard, breaking ice, the boss's attacks and
// what the boss warns of, stays inside the field and out of the water, and leaves the clue to the
// people for a while unless none of them is near it.
class PartnerBrain {
 public:
  // What the bot knows of its own body.
  struct Self {
    Vec2 position;  // level coordinates
    Vec2 velocity;
    Vec2 face_direction{-1.0, 0.0};
    double speed = 250.0;
    int throwables = 0;
  };

  // The body's reach around its origin: balloons above, feet below.
  static constexpr Rect kReach{-101.0, -185.0, 202.0, 252.0};
  // Where the feet trample, below the origin.
  static constexpr double kFeet = 60.0;
  // Where the two balloons hang from the origin, and their radius.
  static constexpr Vec2 kLeftBalloon{-65.0, -149.0};
  static constexpr Vec2 kRightBalloon{63.0, -149.0};
  static constexpr double kBalloonRadius = 36.0;
  // The people have this long to catch a clue near them before a partner goes for it.
  static constexpr double kClueWait = 6.0;
  static constexpr double kClueNear = 700.0;
  // A throw falls x^2 / kThrowFall pixels after travelling x (700 px/s, its fall growing 20 px/s
  // each second, per frame).
  static constexpr double kThrowFall = 816.7;
  static constexpr double kThrowReach = 650.0;
  // A throw's speed and radius, and how long it flies on (through what it bursts) before it is gone.
  static constexpr double kThrowSpeed = 700.0;
  static constexpr double kThrowRadius = 24.0;
  static constexpr double kThrowLife = 1.05;
  // How fast a mate can change its course: steering sideways, flapping or falling.
  static constexpr double kMateSteer = 300.0;
  static constexpr double kMateFlap = 480.0;

  BotPresses decide(const Self& self, const BotSight& sight, Random& rng);

  // What holding `keys` for `horizon` seconds leads to, the bodies moving as they do: in how many
  // seconds a monster's body (flying up toward a bot above it, sinking toward one below), an
  // attack or a danger first touches a balloon, in how many my feet and a mate's balloons (or its
  // feet and mine) first meet, and whether my feet come down on a monster's balloon before that
  // monster can reach mine. kNever where nothing happens.
  static constexpr double kNever = 1e9;
  static constexpr double kForesight = 0.75;
  struct Outlook {
    double harm = kNever;
    double mate = kNever;
    bool tramples = false;
  };
  static Outlook foresee(const Self& self, const BotSight& sight, BotPresses keys, double horizon);

  // What the last decision aimed at (tests and the log read it).
  enum class Aim { kPatrol, kTarget, kDive, kProp, kClue };
  Aim aim() const { return aim_; }
  Vec2 goal() const { return goal_; }

  // Whether a throw from `from` toward `side` (-1 or 1) could meet a mate's reach anywhere along
  // its flight (it flies on through a target), where the mate may be by then, or a place where a
  // mate comes back.
  static bool throwCrossesMate(Vec2 from, double side, const BotSight& sight);
  // The drop of a throw after `distance` pixels.
  static double throwDrop(double distance) { return distance * distance / kThrowFall; }

 private:
  void chooseGoal(const Self& self, const BotSight& sight, Random& rng);
  bool wantsThrow(const Self& self, const BotSight& sight) const;
  static bool inDanger(Vec2 point, const BotSight& sight, double margin);
  // The mates' velocities as their bodies were seen to move since the last frame.
  void followMates(const Self& self, BotSight& sight);
  // The intended keys, or, when within kForesight they bring my feet and a mate's balloons
  // together (or theirs and mine), or lead a monster or an attack into my balloons while no mate
  // near steers (`mates_rule`), the keys that keep clear of mates longest, then of harm.
  static BotPresses safer(const Self& self, const BotSight& sight, BotPresses intent, bool mates_rule);

  Aim aim_ = Aim::kPatrol;
  Vec2 goal_;
  Vec2 patrol_;
  int patrol_frames_ = 0;
  bool threw_last_ = false;
  int stuck_frames_ = 0;
  int detour_frames_ = 0;
  double detour_y_ = 0.0;
  bool detour_down_ = false;
  std::vector<std::pair<std::string, Vec2>> last_mates_;
  std::optional<Vec2> last_me_;
};

}  // namespace zk
