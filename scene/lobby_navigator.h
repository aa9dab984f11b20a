#pragma once

#include <functional>
#include <vector>

#include "engine/core/task.h"
#include "global/global_struct.h"

namespace zk {

class LobbyView;
class Node2D;
class SoundPlayer;
class Tween;

// The lobby's panel steps: the stack of panels walked through (next pushes, back pops), and the
// slide between two panels, the old one out to one side while the new one comes in from the
// other. Input waits while the panels slide; once a panel has arrived, `arrived` is called.
class LobbyNavigator {
 public:
  LobbyPanelStage init_stage = LobbyPanelStage::GAME_ENTRY;
  LobbyPanelStage cur_stage = LobbyPanelStage::GAME_ENTRY;
  std::vector<LobbyPanelStage> stack;

  void attach(Node2D& scene, LobbyView& view, Tween* tween, SoundPlayer* effects, std::function<void()> arrived);
  // The first panel rests in the middle; the others wait hidden.
  void start(LobbyPanelStage first);
  void next(LobbyPanelStage stage);
  void back();
  // Slides to `stage` without touching the stack.
  void go(LobbyPanelStage stage, bool go_back = false);
  bool sliding() const { return sliding_; }

 private:
  Task slide(LobbyPanelStage old_stage, bool go_back);

  Node2D* scene_ = nullptr;
  LobbyView* view_ = nullptr;
  Tween* tween_ = nullptr;
  SoundPlayer* effects_ = nullptr;
  std::function<void()> arrived_;
  bool sliding_ = false;
};

}  // namespace zk
