#pragma once

#include <cstdio>
#include <string>

#include "engine/core/node.h"

namespace zk {

// Writes where this device shows every player, each frame of a level (`--trace-places FILE`), for
// the soak's lag figures: one line a player, "<ms> <client id> <own> <x> <y>", the time on the
// machine's monotonic clock (the same for every process of the machine, in any network
// namespace), own 1 for this device's own player and 0 for a player another device moves. A
// remote player's line against its own device's lines tells how late it is shown.
class PlaceTrace : public Node {
 public:
  explicit PlaceTrace(std::string path);
  ~PlaceTrace() override;

 protected:
  void _process(double delta) override;

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
};

}  // namespace zk
