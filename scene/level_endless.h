#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/core/task.h"
#include "scene/base_level.h"

namespace zk {

class AnimationPlayer;
class Sprite;
class StaticBody;
class Timer;

// The endless mode: monsters keep coming, a fixed number always present and one more every
// minute; four bars the players can stand on sweep across the field without end. The players
// last as long as they can; at game over the survival time and the team's score enter the rank
// table, and the completion dialog lists the table.
class LevelEndless : public BaseLevel {
 public:
  // A solid bar sweeping across the field, fading out at its turning edge and back in on the
  // other side. "SpaceBarN" holds "Sprite" and its own "AnimationPlayer" with
  // "space_barN_appear" and "space_barN_disappear".
  struct SpaceBar {
    StaticBody* body = nullptr;
    Sprite* sprite = nullptr;
    AnimationPlayer* animation_player = nullptr;
    Vec2 velocity;
    bool disappearing = false;
  };

  static constexpr double kSlowBarSpeed = 70.0;   // bars 1 and 2, up and down
  static constexpr double kFastBarSpeed = 170.0;  // bars 3 and 4, right and left
  static constexpr double kBarFadeTime = 1.0;
  static constexpr Vec2 kBarSize{520.0, 56.0};
  // The bars' solid part, a little inside the drawn rim.
  static constexpr Vec2 kBarSolidSize{500.0, 40.0};
  static constexpr const char* kClockPicture = "ui/hud/clock.svg";

  LevelEndless();

  int normal_monster_num = kEndlessInitMonsterNum;
  // Survival seconds of this game, counted by the level's own one-second timer.
  int64_t total_duration = 0;
  Timer* monster_timer = nullptr;
  Timer* duration_timer = nullptr;
  double vertical_margin = 200.0;

  void watchGameOver() override;
  void complete_endless(bool is_win) override;
  // A long game's field does not fill up: past this many props the oldest leaves.
  static constexpr size_t kMaxFieldProps = 8;
  size_t maxFieldProps() const override { return kMaxFieldProps; }
  // Tops the monsters up to normal_monster_num, each well away from every player.
  void watchAndGenerateMonster();
  void on_complete_rank_button_pressed();
  // Refills the rank list from the rank table, longest time first.
  void refreshRankItemList();
  // "Duration 1m15s" / "时长 1分15秒" by the language setting; empty in any other language.
  std::string formatDurationText(int64_t duration) const;
  static std::string formatDurationText(int64_t duration, const std::string& language);

  const SpaceBar& spaceBar(int i) const { return bars_[static_cast<size_t>(i)]; }
  // The rank record the last game over entered (what its badge was decided on).
  const RankRecord& lastRankRecord() const { return last_record_; }

 protected:
  void startUp() override;
  void setupCustomLevelScene() override;
  void levelPhysicsStep(double delta) override;

 private:
  void buildSpaceBars();
  void moveSpaceBars(double delta);
  void on_animation_finished(int bar, const std::string& anim_name);
  void on_duration_timer_callback();
  void on_monster_timer_callback();
  Task endlessHints();
  std::string language() const;

  std::array<SpaceBar, 4> bars_{};
  Vec2 rank_panel_place_;
  RankRecord last_record_;
};

}  // namespace zk
