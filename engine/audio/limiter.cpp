/*
 * Applies a make-up gain to 16-bit audio in place and turns it down while a decaying peak envelope
 * is over the ceiling. The envelope carries over between calls, so one stream must pass through
 * one instance in order.
 */
#include "engine/audio/limiter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zk {

// The ceiling is held to -0.1 dB or lower, about 32393 of 32768, so a rounded sample in process()
// still fits in int16_t.
Limiter::Limiter(int sample_rate, int channels, double makeup_db, double ceiling_db, double release_s)
    : channels_(std::max(1, channels)),
      makeup_(std::pow(10.0, makeup_db / 20.0)),
      ceiling_(std::pow(10.0, std::min(ceiling_db, -0.1) / 20.0)),
      release_(std::exp(-1.0 / (std::max(1e-3, release_s) * std::max(1, sample_rate)))) {}

void Limiter::process(int16_t* samples, size_t frames) {
  constexpr double kFull = 32768.0;
  uint64_t saturated = 0;
  for (size_t f = 0; f < frames; ++f) {
    int16_t* frame = samples + f * static_cast<size_t>(channels_);
    double peak = 0.0;
    for (int c = 0; c < channels_; ++c) {
      if (frame[c] == INT16_MAX || frame[c] == INT16_MIN) ++saturated;
      peak = std::max(peak, std::abs(frame[c] / kFull) * makeup_);
    }
    envelope_ = std::max(peak, envelope_ * release_);
    // With a make-up of 2 and a ceiling of 0.89, a frame peaking at 0.6 gives an envelope of 1.2
    // and a gain of about 1.48, so the peak leaves at 0.89.
    double gain = makeup_ * (envelope_ > ceiling_ ? ceiling_ / envelope_ : 1.0);
    for (int c = 0; c < channels_; ++c) {
      double v = std::clamp(frame[c] * gain, -kFull * ceiling_, kFull * ceiling_);
      frame[c] = static_cast<int16_t>(std::lround(v));
    }
  }
  if (saturated) saturated_in_.fetch_add(saturated, std::memory_order_relaxed);
}

double Limiter::gain_reduction_db() const {
  return envelope_ > ceiling_ ? 20.0 * std::log10(ceiling_ / envelope_) : 0.0;
}

}  // namespace zk
