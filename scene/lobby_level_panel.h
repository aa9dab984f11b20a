#pragma once

#include <string>
#include <utility>
#include <vector>

#include "global/global_struct.h"

namespace zk {

class BaseButton;
class Control;
class GameWorkflow;
class Label;
class Lobby;
class LobbyButton;
class LobbyPlate;
class Sprite;

// The level grid: a button for each story level (the prologue, the three regions' three levels,
// the boss), a lock on those not yet reached, the caption naming the level in focus, and the
// marker with player 1's animal over the chosen one.
class LobbyLevelPanel {
 public:
  // How far above its button the marker floats.
  static constexpr double kMarkMargin = 10.0;

  explicit LobbyLevelPanel(Lobby& lobby) : lobby_(lobby) {}

  void build(LobbyPlate* panel);
  void connect(GameWorkflow* wf);
  // The panel is shown: the prologue takes the focus and is chosen.
  void arrive();
  // Levels beyond `max_level` are locked.
  void updateLocks(GameScene max_level);

  // "0", "1-1" ... "3-3", "Boss"; "" for any other scene.
  static std::string levelCode(GameScene level);
  // "level_title_0" ... "level_title_boss", "level_title_endless"; "" for any other scene.
  static std::string levelTitleKey(GameScene level);

 private:
  void select(GameScene level, BaseButton* button);

  Lobby& lobby_;
  GameWorkflow* wf_ = nullptr;
  std::vector<std::pair<GameScene, LobbyButton*>> buttons_;
  Control* mark_ = nullptr;
  Sprite* mark_avatar_ = nullptr;
  Label* title_label_ = nullptr;
};

}  // namespace zk
