/*
 * Keeps a frame-ordered list of presses and releases and feeds the due ones to the InputMap each
 * time it emits frame_begun. Entering the tree finds the map and connects; leaving disconnects and
 * releases what is still held. next_ parts the played steps from the pending ones, so more can be
 * added while the script runs.
 */
#include "engine/input/scripted_input.h"

#include <algorithm>

#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/input/input_map.h"

namespace zk {

ScriptedInput& ScriptedInput::press(std::string_view action, uint64_t frame, double strength) {
  insert(Step{frame, std::string(action), true, strength});
  return *this;
}

ScriptedInput& ScriptedInput::release(std::string_view action, uint64_t frame) {
  insert(Step{frame, std::string(action), false, 0.0});
  return *this;
}

// The release comes at least one frame after the press: a tap at 10 held for 3 releases at 13,
// held for 0 at 11.
ScriptedInput& ScriptedInput::tap(std::string_view action, uint64_t frame, uint64_t hold_frames) {
  press(action, frame);
  return release(action, frame + std::max<uint64_t>(hold_frames, 1));
}

// The search starts at next_, so a step for a frame already past still plays, at the next frame.
void ScriptedInput::insert(Step s) {
  // Keep steps ordered by frame; steps of one frame keep the order they were given in.
  auto it = std::upper_bound(steps_.begin() + static_cast<std::ptrdiff_t>(next_), steps_.end(), s.frame,
                             [](uint64_t f, const Step& x) { return f < x.frame; });
  steps_.insert(it, std::move(s));
}

void ScriptedInput::_enter_tree() {
  map_ = context() ? context()->find<InputMap>() : nullptr;
  if (!map_) {
    log("ScriptedInput enter, no InputMap in the context: the script does nothing");
    return;
  }
  conn_ = map_->frame_begun.connect(this, [this](uint64_t) { on_frame(); });
}

void ScriptedInput::_exit_tree() {
  conn_.disconnect();
  if (map_)
    for (auto& a : held_) map_->action_release(a);
  held_.clear();
  map_ = nullptr;
}

void ScriptedInput::on_frame() {
  uint64_t frame = played_++;
  while (next_ < steps_.size() && steps_[next_].frame <= frame) {
    const Step& s = steps_[next_++];
    if (s.down) {
      map_->action_press(s.action, s.strength);
      // Listed once however often it is pressed, because a single release drops it.
      if (std::find(held_.begin(), held_.end(), s.action) == held_.end()) held_.push_back(s.action);
    } else {
      map_->action_release(s.action);
      std::erase(held_, s.action);
    }
  }
}

}  // namespace zk
