#pragma once

#include "scene/level3.h"

namespace zk {

// Story level 3-1 on the snowy valley: its stage, its pre-placed actors and what
// play begins with.
class Level3_1 : public Level3 {
 public:
  Level3_1();

 protected:
  void startUp() override;
  void setupCustomLevelScene() override;
};

}  // namespace zk
