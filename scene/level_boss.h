#pragma once

#include "scene/base_level.h"

namespace zk {

// The octopus's lair: the last fight of the story. Its stage holds the boss's place, the three
// places where summoned monsters come in, the five stone places and the two bubble places.
class LevelBoss : public BaseLevel {
 public:
  LevelBoss();

  void checkBossGame() override;

 protected:
  void startUp() override;
  void setupCustomLevelScene() override;
};

}  // namespace zk
