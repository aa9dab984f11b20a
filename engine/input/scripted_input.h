#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node.h"

namespace zk {

class InputMap;

// Plays a timed script of action presses and releases into the context's InputMap, as a player
// would: for tests, demos and attract modes. Frame 0 is the first frame after the node entered the
// tree; a step at frame N takes effect before anything reads input in that frame.
class ScriptedInput : public Node {
 public:
  explicit ScriptedInput(std::string name = "ScriptedInput") : Node(std::move(name)) {}

  ScriptedInput& press(std::string_view action, uint64_t frame, double strength = 1.0);
  ScriptedInput& release(std::string_view action, uint64_t frame);
  // Pressed at `frame`, released `hold_frames` frames later.
  ScriptedInput& tap(std::string_view action, uint64_t frame, uint64_t hold_frames = 1);

  // Frames played so far (0 before the first).
  uint64_t frames_played() const { return played_; }
  bool finished() const { return next_ >= steps_.size(); }

  // Releases what the script still holds when it leaves the tree, so nothing stays stuck.
 protected:
  void _enter_tree() override;
  void _exit_tree() override;

 private:
  struct Step {
    uint64_t frame;
    std::string action;
    bool down;
    double strength;
  };
  void on_frame();
  void insert(Step s);

  std::vector<Step> steps_;
  std::vector<std::string> held_;
  size_t next_ = 0;
  uint64_t played_ = 0;
  InputMap* map_ = nullptr;
  Connection conn_;
};

}  // namespace zk
