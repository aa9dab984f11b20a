#pragma once

#include "engine/core/task.h"
#include "scene/level3.h"

namespace zk {

class StoryDirector;

// Story level 3-1 on the snowy valley: its stage, its pre-placed actors and what
// play begins with.
class Level3_1 : public Level3 {
 public:
  Level3_1();

  StoryDirector* director() const { return director_; }

 protected:
  void startUp() override;
  void setupCustomLevelScene() override;

 private:
  Task introduction();

  StoryDirector* director_ = nullptr;
};

}  // namespace zk
