#pragma once

namespace zk {

enum class Trans { kLinear, kSine, kQuad, kCubic, kBack };
enum class Ease { kIn, kOut, kInOut };

// Maps progress t in [0, 1] through the curve; 0 -> 0 and 1 -> 1 for every curve.
double ease(double t, Trans trans, Ease ease);

}  // namespace zk
