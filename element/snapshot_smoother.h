#pragma once

#include <algorithm>
#include <cmath>

#include "element/actor_wrap.h"
#include "engine/core/math.h"
#include "global/global_struct.h"

namespace zk {

// Where to draw an actor that follows another device's snapshots. The received place stays the
// truth (physics and hits use it); the picture glides from where it was drawn when a snapshot came
// toward that snapshot. The glide lasts the mean time between snapshots or twice the measured
// spread of their arrival times, whichever is longer. Snapshots are taken in as a frame starts,
// so its drawing is a frame into the glide: on a steady network with a snapshot each frame the
// picture is where the snapshot says in the frame it arrives (no delay of its own), with fewer
// snapshots it is drawn between them, and on an uneven network the delay grows with the
// unevenness, so the picture neither steps nor jumps back when a snapshot is late.
class SnapshotSmoother {
 public:
  // Farther than this from the drawn place, a snapshot is a jump (a rebirth, a teleport): shown at once.
  static constexpr double kJump = 400.0;
  static constexpr double kShortestInterval = 1.0 / 240.0;
  static constexpr double kLongestInterval = 0.25;

  // A snapshot put the actor at `at` (level coordinates) at time `now` (seconds).
  void received(Vec2 at, double now) {
    if (!started_) {
      from_ = to_ = at;
      arrived_ = now;
      started_ = true;
      return;
    }
    // The actor may have crossed the edge between two snapshots: the shorter way round.
    Vec2 drawn = drawnAt(now);
    double dx = at.x - drawn.x;
    if (dx > actor_wrap::kHalfWidth) drawn.x += actor_wrap::kWrapWidth;
    if (dx < -actor_wrap::kHalfWidth) drawn.x -= actor_wrap::kWrapWidth;
    const double gap = now - arrived_;
    if (gap > 0.0) {
      // The spread is measured against the mean gap, both as running averages.
      jitter_ = 0.8 * jitter_ + 0.2 * std::abs(gap - mean_gap_);
      mean_gap_ = 0.7 * mean_gap_ + 0.3 * gap;
      interval_ = std::clamp(std::max(mean_gap_, 2.0 * jitter_), kShortestInterval, kLongestInterval);
    }
    from_ = (at - drawn).length() > kJump ? at : drawn;
    to_ = at;
    arrived_ = now;
  }

  // How far from the latest received place to draw the actor at `now`.
  Vec2 offset(double now) const { return started_ ? drawnAt(now) - to_ : Vec2{}; }

  void reset() { started_ = false; }

  // How long the smoothing holds the picture back on top of the network.
  double delay() const { return std::max(0.0, interval_ - kFrame); }

 private:
  static constexpr double kFrame = 1.0 / 60.0;

  Vec2 drawnAt(double now) const {
    const double t = std::clamp((now - arrived_) / interval_, 0.0, 1.0);
    return from_ + (to_ - from_) * t;
  }

  bool started_ = false;
  Vec2 from_, to_;
  double arrived_ = 0.0;
  double mean_gap_ = 1.0 / 60.0;
  double jitter_ = 1.0 / 120.0;
  // How long a glide lasts.
  double interval_ = 1.0 / 60.0;
};

// A wrapper's drawing of a remote actor: just before a frame is drawn its copies move by the
// smoother's offset, and they are put back on the received place before anything else runs (the
// next physics step, a received snapshot). `Pivot` has lead() and placeMirror(); its copies have
// levelPosition(), setLevelPosition() and control_mode.
class SmoothedDrawing {
 public:
  SnapshotSmoother smoother;

  template <class Pivot>
  void draw(Pivot& w, double now) {
    undo(w);
    auto* lead = w.lead();
    if (lead->control_mode != ControlMode::REMOTE) return;
    const Vec2 off = smoother.offset(now);
    if (off.x == 0.0 && off.y == 0.0) return;
    truth_ = lead->levelPosition();
    lead->setLevelPosition(truth_ + off);
    w.placeMirror();
    shifted_ = true;
  }

  template <class Pivot>
  void undo(Pivot& w) {
    if (!shifted_) return;
    shifted_ = false;
    w.lead()->setLevelPosition(truth_);
    w.placeMirror();
  }

 private:
  bool shifted_ = false;
  Vec2 truth_;
};

}  // namespace zk
