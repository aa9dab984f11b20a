#pragma once

#include "scene/base_level.h"

namespace zk {

// The endless mode: monsters keep coming, a fixed number always present, and the players last as
// long as they can.
class LevelEndless : public BaseLevel {
 public:
  LevelEndless();

  int normal_monster_num = kEndlessInitMonsterNum;

  void watchGameOver() override;
  void complete_endless(bool is_win) override;
  // Tops the monsters up to normal_monster_num, each well away from every player.
  void watchAndGenerateMonster();

 protected:
  void startUp() override;
  void setupCustomLevelScene() override;
  void levelPhysicsStep(double delta) override;
};

}  // namespace zk
