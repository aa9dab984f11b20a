#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zk {

class Context;
class SceneTree;
struct CommandLine;

// `--bench sim`: four bots play the chosen scene headless and never run out of lives. Only frames
// of real play count (not title cards, fades or the completion dialog); a finished level starts
// again. Prints the frames per second in play and the cost per frame for each minute of play.
class SimBench {
 public:
  SimBench(SceneTree& tree, Context& context, const CommandLine& options);

  // Steps until `play_frames` frames of play have run (or the game stops coming back to play).
  void run(int64_t play_frames);
  // The report, one line per minute of play, then the totals.
  void print() const;

  int64_t play_frames() const { return play_frames_; }
  double play_seconds() const { return play_seconds_; }
  const std::vector<double>& minute_seconds() const { return minute_seconds_; }

 private:
  bool playing() const;
  void keep_bots_alive();
  void restart_when_over();

  SceneTree& tree_;
  Context& context_;
  const CommandLine& options_;
  int64_t play_frames_ = 0;
  int64_t other_frames_ = 0;
  int64_t idle_run_ = 0;  // frames since play last ran
  bool played_ = false;   // the level now running has been played
  int restarts_ = 0;
  double play_seconds_ = 0.0;
  std::vector<double> minute_seconds_;  // seconds of wall time per minute (3600 frames) of play
  // At the end of each minute of play: nodes in the tree and objects in the physics world.
  std::vector<size_t> minute_nodes_;
  std::vector<size_t> minute_objects_;
  // Live monsters of a level at the end of each minute, and the props in its field.
  std::vector<size_t> minute_monsters_;
  std::vector<size_t> minute_props_;
};

}  // namespace zk
