#pragma once

#include "scene/base_level.h"

namespace zk {

// The prologue on the home meadow: its stage, its pre-placed actors and what
// play begins with.
class Level0 : public BaseLevel {
 public:
  Level0();

 protected:
  void startUp() override;
  void setupCustomLevelScene() override;
};

}  // namespace zk
