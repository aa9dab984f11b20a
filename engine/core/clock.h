#pragma once

#include <chrono>
#include <cstdint>

namespace zk {

// Where the tree's time comes from. The tree advances a simulated clock by each step's delta;
// a real clock reads the wall time. Unix seconds are derived from the same source, so timestamps
// follow simulated time in tests and headless runs.
class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since the clock started.
  virtual double now() const = 0;
  // Called by the tree once per frame with the frame's delta.
  virtual void advance(double delta) = 0;
  // Whole Unix seconds now.
  int64_t unix_seconds() const { return start_unix_ + static_cast<int64_t>(now()); }
  double unix_time() const { return static_cast<double>(start_unix_) + now(); }
  int64_t start_unix() const { return start_unix_; }

 protected:
  explicit Clock(int64_t start_unix) : start_unix_(start_unix) {}
  int64_t start_unix_;
};

class SimulatedClock final : public Clock {
 public:
  // A fixed start keeps runs repeatable; pass the wall time for a live game.
  explicit SimulatedClock(int64_t start_unix = 1767225600) : Clock(start_unix) {}
  double now() const override { return elapsed_; }
  void advance(double delta) override { elapsed_ += delta; }

 private:
  double elapsed_ = 0.0;
};

class RealClock final : public Clock {
 public:
  RealClock();
  double now() const override;
  void advance(double) override {}

 private:
  std::chrono::steady_clock::time_point start_;
};

int64_t wall_unix_seconds();

}  // namespace zk
