#pragma once

#include "engine/core/task.h"
#include "scene/base_level.h"

namespace zk {

class StoryDirector;

// Story level 1-3 on the sea island: its stage, its pre-placed actors and what
// play begins with.
class Level1_3 : public BaseLevel {
 public:
  Level1_3();

  StoryDirector* director() const { return director_; }

 protected:
  void startUp() override;
  void setupCustomLevelScene() override;

 private:
  Task introduction();

  StoryDirector* director_ = nullptr;
};

}  // namespace zk
