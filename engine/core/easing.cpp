/*
 * Builds every curve from one ease-in shape per transition: ease-out mirrors it, and in-out joins
 * two half-size copies at the middle.
 */
#include "engine/core/easing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zk {
namespace {

double ease_in(double t, Trans trans) {
  switch (trans) {
    case Trans::kLinear:
      return t;
    case Trans::kSine:
      return 1.0 - std::cos(t * std::numbers::pi / 2.0);
    case Trans::kQuad:
      return t * t;
    case Trans::kCubic:
      return t * t * t;
    case Trans::kBack: {
      constexpr double s = 1.70158;
      // Dips below zero before rising: at t = 0.5 the result is about -0.088, so callers must
      // accept values outside 0 to 1.
      return t * t * ((s + 1.0) * t - s);
    }
  }
  return t;
}

}  // namespace

double ease(double t, Trans trans, Ease e) {
  t = std::clamp(t, 0.0, 1.0);
  if (t == 0.0 || t == 1.0) return t;
  switch (e) {
    case Ease::kIn:
      return ease_in(t, trans);
    case Ease::kOut:
      return 1.0 - ease_in(1.0 - t, trans);
    case Ease::kInOut:
      // Quad at t = 0.75 takes the second half: ease_in(0.5) is 0.25, so the result is 1 - 0.125 =
      // 0.875.
      return t < 0.5 ? ease_in(2.0 * t, trans) / 2.0 : 1.0 - ease_in(2.0 - 2.0 * t, trans) / 2.0;
  }
  return t;
}

}  // namespace zk
