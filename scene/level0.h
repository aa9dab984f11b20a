#pragma once

#include "engine/core/task.h"
#include "scene/base_level.h"

namespace zk {

class Camera;
class Player;
class Sprite;
class StoryDirector;

// The prologue on the home meadow: the family's hot-air balloon stands in the meadow until a
// purple hand takes it; bear and fox find the thief's first clue, and catching it wins the level.
// The scene's own camera starts close on the two friends and widens after their first talk.
class Level0 : public BaseLevel {
 public:
  static constexpr double kCameraStartZoom = 1.25;
  static constexpr double kZoomTime = 3.0;
  static constexpr Vec2 kHotBalloonPlace{2250.0, 1010.0};
  static constexpr Vec2 kHandStart{3500.0, 990.0};
  static constexpr Vec2 kHandReach{2600.0, 990.0};
  static constexpr double kBalloonTaken = 900.0;
  static constexpr const char* kHotBalloonPicture = "background/meadow/hot_air_balloon.svg";
  static constexpr const char* kBossHandPicture = "background/meadow/boss_hand.svg";
  static constexpr const char* kBalloonStolenSound = "sfx/balloon_stolen.wav";

  Level0();

  StoryDirector* director() const { return director_; }
  Camera* camera() const { return camera_; }
  Sprite* hotBalloon() const { return hot_balloon_; }
  Sprite* bossHand() const { return boss_hand_; }

  // Widens the camera to the whole meadow.
  void zoomCamera();

 protected:
  void startUp() override;
  void setupCustomLevelScene() override;

 private:
  Task introduction();
  Task welcomeStep();
  Task theftStep();
  Task followStep();
  Task clueStep();
  Task takeOffStep();
  Task flyUp(Player* who);
  void revealClue();

  StoryDirector* director_ = nullptr;
  Camera* camera_ = nullptr;
  Sprite* hot_balloon_ = nullptr;
  Sprite* boss_hand_ = nullptr;
  Tween* tween_ = nullptr;
};

}  // namespace zk
