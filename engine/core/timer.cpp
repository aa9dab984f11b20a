/*
 * Counts down by step deltas, settling all state before timeout is emitted.
 */
#include "engine/core/timer.h"

namespace zk {

void Timer::_ready() {
  if (autostart_) start();
}

void Timer::start(double seconds) {
  if (seconds > 0.0) wait_time_ = seconds;
  time_left_ = wait_time_;
  running_ = true;
  rest();
}

void Timer::tick(double delta) {
  time_left_ -= delta;
  if (time_left_ > 1e-6) return;
  if (one_shot_) {
    running_ = false;
    time_left_ = 0.0;
    rest();
  } else {
    // Overshoot carries over: wait 1.0 with 0.25 left, ticked by 0.5, leaves 0.75.
    time_left_ += wait_time_;
    if (time_left_ <= 1e-6) time_left_ = wait_time_;
  }
  timeout.emit();
}

}  // namespace zk
