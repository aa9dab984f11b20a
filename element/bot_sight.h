#pragma once

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "global/global_struct.h"

namespace zk {

// What a partner bot sees of its level in one step, in level coordinates (the field wraps
// around horizontally, so distances along x are taken the short way round). The level fills it
// from what this device shows; the bot decides from nothing else.
struct BotSight {
  // Something to burst: a monster's balloon or one of the boss's weak points.
  struct Target {
    Vec2 point;
    double radius = 32.0;
  };
  // Another player: where its body is and where its balloons hang.
  struct Mate {
    Vec2 body;
    Vec2 velocity;
    std::array<Vec2, 2> balloons{};
    bool is_person = false;
    bool alive = true;
    // Its player id: the bot follows each mate's motion from frame to frame (a body carried by
    // something under it moves while its own velocity says it stands).
    std::string id;
  };
  // A monster: its body bursts the balloons it touches; its balloon is a target.
  struct Attacker {
    Vec2 body;
    Vec2 velocity;
    // Its balloon (or parachute) while it can be trampled.
    std::optional<Vec2> balloon;
    int speed = 200;
    // Steering toward this bot: it flies up while the bot is above it and sinks while below.
    bool chases_me = false;
    // Rising on its own, flapping.
    bool flying = false;
    // Its balloon burst: it sinks slowly under the parachute and chases nobody.
    bool injured = false;
  };
  struct Pickup {
    Vec2 point;
    PropType type = PropType::BONUS;
  };

  std::vector<Target> targets;
  std::vector<Attacker> attackers;
  std::vector<Mate> mates;
  std::vector<Pickup> props;
  // Places that kill or burst: the guard's reach, ice slabs about to fall, the boss's attacks and
  // what it has warned of.
  std::vector<Rect> dangers;
  // Places that throw a body touching them away from their middle at a bounce's speed, as the
  // snow cliffs' slabs do while whole (they are dangers as well).
  std::vector<Rect> bouncers;
  // Where teammates who are gone will come back: their balloons appear there at once.
  std::vector<Vec2> births;
  // The places of the other seats whose teammate is gone and may come back, whether or not it is
  // due yet: no feet linger where its balloons may appear at any moment. A seat whose teammate is
  // in play, or out for good, is no such place.
  std::vector<Vec2> spawns;
  // The clue is caught and the level only waits for the medal: nothing is left to do.
  bool settled = false;
  // What bodies cannot pass: the floor, the platforms (their tops to stand on, their undersides
  // stopping a climb), walls and the sky's lid, each box as it stands now, with its copies one
  // view width to each side where the field wraps.
  std::vector<Rect> solids;
  // The stretches of the bottom floor; elsewhere below lies water or nothing.
  std::vector<std::pair<double, double>> ground;
  double ground_top = kViewSize.y;
  // The clue while it can be caught, and how long it has been out (seconds).
  std::optional<Vec2> clue;
  double clue_out_for = 0.0;
  // Whether any person has lives left in the level (a life prop is theirs).
  bool person_in_play = false;

  // The x distance from `from` to `to`, the short way round the field.
  static double dx(double from, double to) {
    double d = std::fmod(to - from, kViewSize.x);
    if (d > kViewSize.x / 2.0) d -= kViewSize.x;
    if (d < -kViewSize.x / 2.0) d += kViewSize.x;
    return std::isfinite(d) ? d : 0.0;
  }
  static Vec2 delta(Vec2 from, Vec2 to) { return {dx(from.x, to.x), to.y - from.y}; }
};

// The keys a bot holds in one physics frame: the same ones a person presses.
struct BotPresses {
  bool left = false;
  bool right = false;
  bool fly = false;
  bool throw_ = false;  // pressed this frame
};

}  // namespace zk
