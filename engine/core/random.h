#pragma once

#include <cstdint>

namespace zk {

// Seedable uniform random numbers (xoshiro256**). One per tree; reseeding makes runs repeatable.
class Random {
 public:
  explicit Random(uint64_t seed = 0x5eed);
  void seed(uint64_t seed);
  uint64_t seed_value() const { return seed_; }

  uint64_t next_u64();
  // Uniform in [0, 1).
  double randf();
  double randf_range(double lo, double hi);
  // Uniform whole number in [lo, hi], both ends included.
  int64_t randi_range(int64_t lo, int64_t hi);
  // A non-negative 32-bit value, as engines' randi() gives.
  uint32_t randi();
  bool chance(double p) { return randf() < p; }

 private:
  uint64_t s_[4];
  uint64_t seed_ = 0;
};

}  // namespace zk
