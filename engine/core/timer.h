#pragma once

#include "engine/core/node.h"
#include "engine/core/signal.h"

namespace zk {

// Counts down and emits timeout; one-shot or repeating. Stops while paused unless its pause mode
// (or an ancestor's) keeps it running. Counts in physics steps by default, so repeating game
// timers stay in step with the simulation.
class Timer : public Node {
 public:
  enum class Callback { kPhysics, kIdle };

  explicit Timer(std::string name = "Timer") : Node(std::move(name)) { rest(); }

  double wait_time() const { return wait_time_; }
  void set_wait_time(double s) { wait_time_ = s; }
  bool one_shot() const { return one_shot_; }
  void set_one_shot(bool o) { one_shot_ = o; }
  bool autostart() const { return autostart_; }
  void set_autostart(bool a) { autostart_ = a; }
  Callback callback() const { return callback_; }
  void set_callback(Callback c) {
    callback_ = c;
    rest();
  }

  // Starts (or restarts) with `seconds`, or with wait_time when not given.
  void start(double seconds = -1.0);
  void stop() {
    running_ = false;
    time_left_ = 0.0;
    rest();
  }
  bool is_stopped() const { return !running_; }
  double time_left() const { return running_ ? time_left_ : 0.0; }

  Signal<> timeout;

 protected:
  void _ready() override;
  // A timer counts in one kind of step and only while it runs.
  void _process(double delta) override {
    if (running_ && callback_ == Callback::kIdle) tick(delta);
  }
  void _physics_process(double delta) override {
    if (running_ && callback_ == Callback::kPhysics) tick(delta);
  }

 private:
  void tick(double delta);
  // A timer counts in one kind of step only, and only while it runs: the tree's passes step over
  // it otherwise.
  void rest() {
    set_hook_asleep(false, !running_ || callback_ != Callback::kIdle);
    set_hook_asleep(true, !running_ || callback_ != Callback::kPhysics);
  }

  double wait_time_ = 1.0;
  double time_left_ = 0.0;
  bool one_shot_ = false;
  bool autostart_ = false;
  bool running_ = false;
  Callback callback_ = Callback::kPhysics;
};

}  // namespace zk
