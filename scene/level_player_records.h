#pragma once

#include <functional>
#include <set>
#include <string>

#include "engine/core/math.h"
#include "engine/core/signal.h"
#include "engine/core/task.h"
#include "global/global_struct.h"

namespace zk {

class BaseLevel;
class GameWorkflow;

// What a level keeps of its players: each one's record in the game (lives, score, throwables) as
// they lose and gain, are born again, borrow a life and, in a network game, go away, come back or
// leave; the local game's rules of each frame (borrow keys, the borrow hint, the bots' return) and
// its life boost; the copy a replay restores, the play time and the archive.
class LevelPlayerRecords {
 public:
  explicit LevelPlayerRecords(BaseLevel& level);

  void playerLostLife(const std::string& player_id);
  void playerReborn(const std::string& player_id);
  void playerGainScore(const std::string& player_id, int delta_score);
  void playerGainLife(const std::string& player_id, int delta_life);
  void playerThrewNothing(const std::string& player_id);
  void playerBorrowLife(const std::string& player_id);
  void on_borrow_key_pressed(PlayerType player_type);
  void on_magic_button_pressed();
  // The borrow keys, the borrow hint and the bots' return, once a physics frame of play.
  void step(GameWorkflow& wf);

  void playerAway(const std::string& player_id);
  void playerBack(const PlayerInfo& info);
  void playerGone(const std::string& player_id);
  bool isPlayerAway(const std::string& player_id) const {
    return away_players_.count(player_id) > 0;
  }

  // Play runs (or stands paused) and its time is not counted yet.
  bool playTimeOpen() const { return play_open_; }
  void openPlayTime() { play_open_ = true; }
  // Counts the open stretch of play, which ends here.
  void closePlayTime();
  // Adds the play time since the last count (or since set-up) to the game's total_duration.
  void countPlayTime();
  // Puts the players' records back as they were when the level was set up.
  void revertGameInfo();
  void on_archive_update(bool save_img_flag);

 private:
  // The record of `player_id` in the game, or null (no game, or no such player).
  PlayerInfo* recordOf(const std::string& player_id) const;
  // Saves the current archive's picture from a frame drawn once the players have faded in.
  Task archivePictureTask();

  BaseLevel& level_;
  std::set<std::string, std::less<>> away_players_;
  Connection archive_picture_draw_;
  bool play_open_ = false;
};

}  // namespace zk
