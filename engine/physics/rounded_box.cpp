/*
 * Tests a pair of rounded boxes by summing their half extents and radii, which leaves one centre
 * as a point against a single larger box. One function answers whether they overlap, the other how
 * far to push along one axis.
 */
#include "engine/physics/rounded_box.h"

#include <cmath>

namespace zk {

bool rounded_boxes_overlap(const RoundedBox& a, const RoundedBox& b) {
  const double hx = a.half.x + b.half.x;
  const double hy = a.half.y + b.half.y;
  const double r = a.radius + b.radius;
  const double qx = std::abs(a.center.x - b.center.x) - hx;
  const double qy = std::abs(a.center.y - b.center.y) - hy;
  if (r <= 0.0) return qx < -kContactEpsilon && qy < -kContactEpsilon;
  const double ox = std::max(qx, 0.0);
  const double oy = std::max(qy, 0.0);
  const double distance = std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - r;
  return distance < -kContactEpsilon;
}

double rounded_box_separation(const RoundedBox& a, const RoundedBox& b, int axis, int dir) {
  const double h[2] = {a.half.x + b.half.x, a.half.y + b.half.y};
  const double p[2] = {a.center.x - b.center.x, a.center.y - b.center.y};
  const double r = a.radius + b.radius;
  const int other = 1 - axis;
  const double gap = std::abs(p[other]) - h[other];  // along the other axis
  if (gap >= r - kContactEpsilon) return 0.0;
  // Past the flat side the rounded corner shortens the reach: half extents 10, radius 5 and gap 3
  // give 10 + sqrt(25 - 9) = 14.
  const double reach = h[axis] + (gap <= 0.0 ? r : std::sqrt(r * r - gap * gap));
  if (std::abs(p[axis]) >= reach - kContactEpsilon) return 0.0;
  return std::max(reach - dir * p[axis], 0.0);
}

}  // namespace zk
