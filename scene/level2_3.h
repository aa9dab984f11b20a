#pragma once

#include "engine/core/task.h"
#include "scene/base_level.h"

namespace zk {

class StoryDirector;

// Story level 2-3 on the maple farm: its stage, its pre-placed actors and what
// play begins with.
class Level2_3 : public BaseLevel {
 public:
  Level2_3();

  StoryDirector* director() const { return director_; }

 protected:
  void startUp() override;
  void setupCustomLevelScene() override;

 private:
  Task introduction();
  Task pigScene();
  Task arrivalStep();

  StoryDirector* director_ = nullptr;
};

}  // namespace zk
