#pragma once

#include <string>

#include "global/global_struct.h"

namespace zk {

class GlobalUtil;

// How far this device's players have come in the story, kept in "game_progress.json". It only
// grows. Only the deciding device raises and saves it.
class GlobalProgress {
 public:
  GlobalProgress(const std::string& data_dir, const GlobalUtil& util);

  Progress progress;

  void loadProgress();
  bool saveProgress();
  // Raises "game_max_level" to a story scene (LEVEL0 ... LEVEL_TAIL) and, with `game_finished`,
  // sets "game_plus". Any other scene (endless, menus) changes nothing.
  void updateProgress(GameScene cur_game_level, bool game_finished = false);

  // What the progress unlocks in the lobby.
  bool isLevelUnlocked(GameScene level) const { return to_int(progress.game_max_level) >= to_int(level); }
  bool isEndlessUnlocked() const { return isLevelUnlocked(GameScene::LEVEL1_3); }
  bool isPigUnlocked() const { return progress.game_plus; }

  std::string filePath() const { return path_; }

 private:
  std::string path_;
  const GlobalUtil& util_;
};

}  // namespace zk
