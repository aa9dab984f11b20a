#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <vector>

#include "element/boss.h"
#include "scene/base_level.h"

namespace zk {

class AnimatedSprite;
class Area;
class CanvasLayer;
class Camera;
class Label;
class StoryDirector;

// One life's bar of the boss: its health in front and, behind it, a pale "slice" that catches up
// half a second later, so each hit shows how much it took. Holds health values from 0 to 100.
class BossLifeBar : public Node2D {
 public:
  static constexpr Vec2 kSize{640.0, 40.0};

  BossLifeBar(std::string name, Color fill);

  double value() const { return value_; }
  void setValue(double v);
  double sliceValue() const { return slice_; }
  void setSliceValue(double v);

  void draw(Canvas& canvas) override;

 private:
  Color fill_;
  double value_ = 100.0;
  double slice_ = 100.0;
};

// The octopus's lair: the last fight of the story. Its stage holds the boss, the three places
// where summoned monsters come in, the five stone places and the two bubble places. The level
// turns the boss to its second phase when its first life is gone and to its defeat when the
// second is; then the clue comes out and finding it wins the level.
class LevelBoss : public BaseLevel, public BossLevel {
 public:
  // Every attack warns for this long before it has an effect.
  static constexpr double kAttackWarning = 0.5;
  // Partner bots keep clear of the next attack's places this long before it starts, and of a
  // bubble's way this far ahead.
  static constexpr double kBotForewarning = 1.0;
  static constexpr double kTwistAreaTime = 2.0;
  static constexpr double kBarFadeTime = 1.5;
  static constexpr double kSliceDelay = 0.5;
  // Play resumes this long after the boss's defeat.
  static constexpr double kDefeatPause = 3.5;
  // The two bands the twisting hands sweep, left and right of the body.
  static constexpr Rect kTwistAreaLeft{0.0, 575.0, 1040.0, 130.0};
  static constexpr Rect kTwistAreaRight{1520.0, 575.0, 1040.0, 130.0};
  static constexpr Vec2 kBossBarPlace{960.0, 176.0};
  static constexpr const char* kAppearSound = "sfx/boss_appear.wav";
  // The introduction starts close on the lair and widens before the fight.
  static constexpr double kIntroZoom = 1.25;

  LevelBoss();

  int dialogue_phase = 0;
  double boss_speed = 300.0;

  void checkBossGame() override;

  // --- What the boss asks of the level ---
  void updateBossBar(int health, int lives) override;
  void changeLevelPhase() override;
  void bossSummonMonsters() override;
  void bossTwistHands() override;
  void bossRoarStones() override;
  void bossSprayBubbles() override;

  void displayBossBar();
  void showPlayerIndicator();
  void hidePlayerIndicator();
  // Every player back at its born place, shown, and play resumed.
  void bringPlayersBack();

  // --- The scene ---
  Boss* boss() const { return boss_; }
  StoryDirector* director() const { return director_; }
  // The camera of the introduction (none without cut-scenes).
  Camera* camera() const { return camera_; }
  Area* twistArea(int index) const { return twist_areas_[static_cast<size_t>(index)]; }
  Node2D* bossBar() const { return boss_bar_; }
  BossLifeBar* lifeBar(int index) const { return life_bars_[static_cast<size_t>(index)]; }
  Label* bossLivesLabel() const { return lives_label_; }
  AnimatedSprite* bossMini() const { return boss_mini_; }
  const std::vector<Node2D*>& monsterPlaces() const { return monster_places_; }
  const std::vector<Node2D*>& stonePlaces() const { return stone_places_; }
  const std::vector<Node2D*>& bubblePlaces() const { return bubble_places_; }

 protected:
  void startUp() override;
  void setupCustomLevelScene() override;

 private:
  std::vector<Node2D*> markers(const char* prefix, const std::vector<Vec2>& places,
                               const std::vector<Vec2>& fallback);
  // Adds an actor of the fight to the level, beneath the HUD.
  template <class T>
  T* addFieldNode(const std::string& name);
  void setTwistAreasOn(bool on);
  Task twistTask();
  Task summonTask();
  Task roarTask();
  Task sprayTask();
  Task resumeAfterDefeat();
  Task openingTask();
  // The story told around the fight, with cut-scenes on.
  Task introduction();
  Task phaseChangeStory();
  Task storyPhase(int n);
  Task cutScene(int n);
  Task miniEscape();
  void showWarnings(const std::vector<Rect>& boxes);
  // The weak points to go for, the attacks under way and what is warned of.
  void addBotSight(BotSight& sight) const override;
  void clearWarnings();

  Boss* boss_ = nullptr;
  std::array<Area*, 2> twist_areas_{};
  CanvasLayer* bar_layer_ = nullptr;
  Node2D* boss_bar_ = nullptr;
  std::array<BossLifeBar*, 2> life_bars_{};
  Label* lives_label_ = nullptr;
  Tween* bar_tween_ = nullptr;
  Tween* warning_tween_ = nullptr;
  Node2D* warnings_ = nullptr;
  AnimatedSprite* boss_mini_ = nullptr;
  std::vector<Node2D*> monster_places_;
  std::vector<Node2D*> stone_places_;
  // What the warnings shown stand for, as places to keep out of (a stone's whole way down).
  std::vector<Rect> warned_;
  std::vector<Node2D*> bubble_places_;
  bool defeat_handled_ = false;
  StoryDirector* director_ = nullptr;
  Camera* camera_ = nullptr;
};

}  // namespace zk
