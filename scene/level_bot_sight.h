#pragma once

#include <string>

#include "element/bot_sight.h"

namespace zk {

class BaseLevel;

// What a level shows a partner bot: the monsters' balloons and bodies, the other players, the
// props, the guard's reach, the bottom floor and the clue, as this device sees them. Levels with
// dangers of their own add them in BaseLevel::addBotSight.
class LevelBotSight {
 public:
  // The guard's reach grows by this much around its body, more above it (a shark leaps).
  static constexpr double kGuardMargin = 70.0;
  static constexpr double kGuardLeap = 220.0;
  // A spike prop's reach around its centre.
  static constexpr double kSpikeReach = 70.0;
  // Seconds of a spike's flight its reach covers ahead.
  static constexpr double kSpikeLookAhead = 0.25;

  static void fill(const BaseLevel& level, const std::string& player_id, double clue_out_for, BotSight& sight);
};

}  // namespace zk
