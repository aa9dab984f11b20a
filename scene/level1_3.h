#pragma once

#include "scene/base_level.h"

namespace zk {

// Story level 1-3 on the sea island: its stage, its pre-placed actors and what
// play begins with.
class Level1_3 : public BaseLevel {
 public:
  Level1_3();

 protected:
  void startUp() override;
  void setupCustomLevelScene() override;
};

}  // namespace zk
