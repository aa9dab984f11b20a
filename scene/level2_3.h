#pragma once

#include "scene/base_level.h"

namespace zk {

// Story level 2-3 on the maple farm: its stage, its pre-placed actors and what
// play begins with.
class Level2_3 : public BaseLevel {
 public:
  Level2_3();

 protected:
  void startUp() override;
  void setupCustomLevelScene() override;
};

}  // namespace zk
