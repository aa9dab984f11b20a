#pragma once

#include "engine/core/math.h"

namespace zk {

// Every shape seen by the solver: a box of half extents `half` grown by `radius` on all sides.
// A rectangle has radius 0, a circle half extents 0, an upright capsule half.x 0. The sum of two
// rounded boxes is again one, so every pair test is a point against a rounded box.
struct RoundedBox {
  Vec2 center;
  Vec2 half;
  double radius = 0.0;

  Rect bounds() const {
    return {center.x - half.x - radius, center.y - half.y - radius, 2 * (half.x + radius),
            2 * (half.y + radius)};
  }
};

// Overlaps deeper than this count; shallower ones are a touch.
inline constexpr double kContactEpsilon = 1e-6;

// Whether the two overlap by more than a touch.
bool rounded_boxes_overlap(const RoundedBox& a, const RoundedBox& b);

// How far `a` must move along the axis (0 = x, 1 = y) in direction `dir` (+1 or -1) to stop
// overlapping `b`, the other coordinate kept; 0 if they do not overlap.
double rounded_box_separation(const RoundedBox& a, const RoundedBox& b, int axis, int dir);

}  // namespace zk
