#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/task.h"
#include "global/global_struct.h"

namespace zk {

class BaseLevel;
class PhysicsBody;

// A level's flow from play to its end: deciding the end each frame (losing, winning, bringing the
// clue out), the pause dialog and its confirmation, the clue and its medal, the completion dialog
// and what its buttons lead to (a replay, the next scene, home, a rebirth after an advert), and
// leaving the level. A change for every device goes through BaseLevel::actHereOrSend; the actions
// themselves are BaseLevel's virtual hooks, whose base forms are here.
class LevelFlow {
 public:
  explicit LevelFlow(BaseLevel& level);

  void checkGame();
  bool conditionLose() const;
  bool conditionWin() const;

  void on_pause_button_pressed();
  void on_pause_continue_button_pressed();
  void on_pause_replay_button_pressed();
  void on_pause_setting_button_pressed();
  void on_pause_home_button_pressed();
  void on_confirm_yes_button_pressed();
  void on_confirm_no_button_pressed();
  void on_clue_medal_button_pressed();
  void on_complete_replay_button_pressed();
  void on_complete_next_button_pressed();
  void on_complete_home_button_pressed();
  void on_complete_reborn_button_pressed();
  void onRewardVideoADrResult(const std::string& type);

  void pause();
  void pause_continue();
  void pause_replay();
  void showClue();
  void networkShowClue();
  void hideClueMedal();
  void complete(bool is_win);
  void complete_replay();
  void complete_next();
  void complete_reborn();
  void on_clue_body_entered(PhysicsBody* body);
  void displayClueMedal();
  void showCompleteDialog(bool is_win);

  bool isPaused() const;
  bool isLeaving() const { return leaving_; }
  bool leaveTo(GameScene scene);
  const std::vector<bool>& completions() const { return completions_; }
  // The clock's time when the clue came out.
  double clueShownAt() const { return clue_shown_at_; }

 private:
  Task clueMedalTask(double delay);
  Task hideClueMedalTask();
  Task pauseContinueTask();
  Task confirmNoTask();
  void openConfirmDialog();
  // The same level again, with the records it started with (`action` names the button's action).
  void replay(std::string_view action);
  // This device goes home, the tree running again.
  void leaveForHome();

  BaseLevel& level_;
  std::vector<bool> completions_;
  bool leaving_ = false;
  double clue_shown_at_ = 0.0;
  bool pause_closing_ = false;
  bool confirm_closing_ = false;
  bool medal_hiding_ = false;
};

}  // namespace zk
