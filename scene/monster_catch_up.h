#pragma once

#include <map>
#include <string>

#include "network/net_message.h"

namespace zk {

class BaseLevel;

// A guest back in a level under way missed the host's word on the monsters born and beaten while
// it was away. For a few seconds after its return it compares the host's monsters in the merged
// level states with its own level's, and mends what stays different: a monster the host goes on
// sharing that the level lacks is born at its place, one the level has that the host has not
// shared for a while is beaten. A state may come in parts that each carry some of the monsters, so
// what counts is when each monster was last shared, not whether one state holds it. A difference
// must last before it is mended, so that an event still on its way (a birth that arrives after the
// state showing the monster, a defeat after the state without it) and a monster the host leaves
// out for a moment (out of view in both its copies) change nothing.
class MonsterCatchUp {
 public:
  // The device is back: the comparison runs for kWindowSeconds from `now`.
  void begin(double now);
  bool active() const { return until_ >= 0.0; }

  // Compares the host's monsters in `state` with `level`'s and mends what has stayed different.
  void apply(BaseLevel& level, const LevelStateData& state, double now);

  static constexpr double kWindowSeconds = 6.0;
  // How long the host must go on sharing a monster missing here before it is born here.
  static constexpr double kBornAfterSeconds = 0.3;
  // How long the host must not have shared a monster of this level before it is beaten here.
  static constexpr double kGoneAfterSeconds = 1.5;

 private:
  double begun_ = 0.0;
  double until_ = -1.0;
  std::map<std::string, double, std::less<>> last_shared_;    // when the host last shared it
  std::map<std::string, double, std::less<>> missing_since_;  // shared by the host, not here
};

}  // namespace zk
