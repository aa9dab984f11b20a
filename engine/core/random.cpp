/*
 * A xoshiro256** generator whose four state words are filled by splitmix64, so equal seeds give
 * equal sequences.
 */
#include "engine/core/random.h"

namespace zk {
namespace {

uint64_t splitmix(uint64_t& x) {
  uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

}  // namespace

Random::Random(uint64_t s) { seed(s); }

void Random::seed(uint64_t s) {
  seed_ = s;
  uint64_t x = s;
  for (auto& v : s_) v = splitmix(x);
}

uint64_t Random::next_u64() {
  uint64_t result = rotl(s_[1] * 5, 7) * 9;
  uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = rotl(s_[3], 45);
  return result;
}

// Keeps the top 53 bits, as many as a double holds exactly, so the result is at least 0 and below
// 1.
double Random::randf() { return static_cast<double>(next_u64() >> 11) * 0x1.0p-53; }

double Random::randf_range(double lo, double hi) { return lo + (hi - lo) * randf(); }

// Both ends are included, and swapped bounds are accepted.
int64_t Random::randi_range(int64_t lo, int64_t hi) {
  if (hi < lo) {
    int64_t t = lo;
    lo = hi;
    hi = t;
  }
  uint64_t span = static_cast<uint64_t>(hi - lo) + 1;
  if (span == 0) return static_cast<int64_t>(next_u64());
  // Rejection sampling keeps the distribution uniform.
  uint64_t limit = UINT64_MAX - UINT64_MAX % span;
  uint64_t v;
  // `limit` is a multiple of `span`; draws at or above it would favour low remainders, so they are
  // drawn again.
  do {
    v = next_u64();
  } while (v >= limit);
  return lo + static_cast<int64_t>(v % span);
}

uint32_t Random::randi() { return static_cast<uint32_t>(next_u64() >> 32); }

}  // namespace zk
