#pragma once

#include <cstddef>
#include <atomic>
#include <cstdint>

namespace zk {

// The last stage of the mix: a make-up gain, then a peak limiter that keeps every sample under a
// ceiling below full scale. The attack is instant (the gain drops on the very sample that would
// pass the ceiling), the release smooth, and both channels share one gain so the stereo image
// holds. Works on interleaved 16-bit frames in place.
class Limiter {
 public:
  Limiter(int sample_rate, int channels, double makeup_db, double ceiling_db = -1.0, double release_s = 0.15);

  void process(int16_t* samples, size_t frames);

  // Samples that reached full scale on the way in (summed past full scale inside the mixer).
  uint64_t saturated_in() const { return saturated_in_.load(std::memory_order_relaxed); }
  int channels() const { return channels_; }
  double gain_reduction_db() const;  // the present reduction, 0 when idle
  double ceiling() const { return ceiling_; }

 private:
  int channels_;
  double makeup_;
  double ceiling_;  // linear, of full scale
  double release_;  // envelope factor per frame
  double envelope_ = 0.0;
  std::atomic<uint64_t> saturated_in_{0};  // read by the game while the mixer's thread counts
};

}  // namespace zk
