#pragma once

#include "engine/core/math.h"
#include "engine/core/task.h"
#include "scene/base_level.h"

namespace zk {

class AnimatedSprite;
class Credits;
class KinematicBody;
class Player;
class StoryBoard;

// The end of the story. Nobody plays: after the closing storyboard the regained hot-air balloon
// carries the bear and the fox from left to right over five meadow panels that slide by, picks
// the pig up on the way and stops over the home meadow; then the credits roll, the story is marked
// finished (which unlocks the pig) and the credits end on the home screen.
//
// The scene transition never reports the end of its fade for this scene, so the base set-up
// never runs: no player is spawned, play never starts and the pause button stays hidden.
class LevelTail : public BaseLevel {
 public:
  static constexpr double speed = 350.0;
  static constexpr double fly_force = 3.0;
  static constexpr double gravity = 3.0;
  static constexpr double edge_margin = 360.0;
  static constexpr double top_limit = 640.0;
  static constexpr double bottom_limit = 650.0;
  // The fastest the balloon drifts up or down: each crossing of the band would otherwise add to
  // the swing (the push keeps its sense through the band), so that it widened every cycle.
  static constexpr double max_drift_speed = 80.0;

  static constexpr int kPanelCount = 5;
  static constexpr double kPanelWidth = 2560.0;
  static constexpr double kSlideSeconds = 1.5;
  // Where the balloon comes to rest over the home meadow.
  static constexpr Vec2 kRestPlace{2161.0, 540.0};
  // Where it is when the storyboard lifts.
  static constexpr Vec2 kStartPlace{560.0, 645.0};
  // The pig's place in its panel (its feet on a little meadow ledge).
  static constexpr Vec2 kPigPlace{1700.0, 868.0};
  // When the balloon is this far before the pig: the friends cheer, the pig cheers, it boards.
  static constexpr double kCheerDistance = 600.0;
  static constexpr double kPigCheerDistance = 200.0;
  static constexpr double kBoardDistance = 50.0;
  static constexpr double kCreditsDelay = 1.0;
  static constexpr double kUnlockDelay = 15.0;
  static constexpr double kFoxEmojiDelay = 0.5;
  static constexpr double kEmojiSeconds = 4.0;

  LevelTail();

  // --- State --------------------------------------------------------------------------------
  Vec2 velocity{speed, 0.0};
  bool balloon_moving = false;
  // Background panels still to come: 4 at the start, 0 on the home meadow.
  int scene_index = kPanelCount - 1;
  // The vertical sense of the balloon's drift: -1 up (the start), +1 down.
  int wander_direction = -1;

  void on_story_almost_finished();
  void on_story_finished();

  // --- Elements, by the names they carry ----------------------------------------------------
  Node2D* backgroundSeries() const { return background_series_; }
  Player* pigNpc() const { return pig_; }
  KinematicBody* hotAirBalloon() const { return balloon_; }
  Node2D* balloonSprite() const { return balloon_sprite_; }
  AnimatedSprite* bearEmoji() const { return bear_emoji_; }
  AnimatedSprite* foxEmoji() const { return fox_emoji_; }
  StoryBoard* storyBoard() const { return storyboard_; }
  Credits* credits() const { return credits_; }
  // Whether the balloon carries the pig too.
  bool hasThreePassengers() const;
  // Whether the credits have started.
  bool creditsStarted() const { return credits_started_; }

 protected:
  void startUp() override;
  void levelPhysicsStep(double delta) override;

 private:
  void buildBackgroundSeries();
  void buildHotAirBalloon();
  void showThreePassengers();
  void showBothEmoji();
  void meetPig();
  void stopBalloon();
  bool isDecidingDevice() const;
  Task bothEmojiTask();
  Task slideStrip();
  Task creditsEnding(double delay);

  Node2D* background_series_ = nullptr;
  Player* pig_ = nullptr;
  KinematicBody* balloon_ = nullptr;
  Node2D* balloon_sprite_ = nullptr;
  Node2D* pig_passenger_ = nullptr;
  AnimatedSprite* bear_emoji_ = nullptr;
  AnimatedSprite* fox_emoji_ = nullptr;
  StoryBoard* storyboard_ = nullptr;
  Credits* credits_ = nullptr;
  bool sliding_ = false;
  bool credits_started_ = false;
};

}  // namespace zk
