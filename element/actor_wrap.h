#pragma once

#include "engine/core/math.h"
#include "global/global_struct.h"

namespace zk::actor_wrap {

// The play field wraps around horizontally: every actor has a twin one view width away, and the
// copy whose x lies in [0, 2560) is the one on screen. Positions here are in level coordinates.
inline constexpr double kWrapWidth = kViewSize.x;
inline constexpr double kHalfWidth = kViewSize.x / 2.0;

constexpr bool is_in_screen(double x) { return x >= 0.0 && x < kWrapWidth; }

// Where the twin of a copy at `x` goes: to the right of a copy on the left half, to the left of
// one at 1280 or beyond (1280 -> -1280, 1279.5 -> 3839.5).
constexpr double twin_x(double x) { return x < kHalfWidth ? x + kWrapWidth : x - kWrapWidth; }

// One pass of keeping two copies in step, run before each rendered frame (and before each physics
// frame when nothing is drawn). `Copy` has a public `bool is_in_screen`. `level_x(c)` gives a
// copy's x in the level; `place(from, to, x)` copies the wrapper's shared fields (velocity,
// height, counters) from `from` to `to` and puts `to` at level x `x`.
//
// A copy on screen puts its twin off screen, so at most one copy ends up on screen; when an actor
// crosses an edge its twin, one view width behind, is already moving in and takes over.
template <class Copy, class LevelX, class Place>
void keep_in_step(Copy& body, Copy& twin, LevelX&& level_x, Place&& place) {
  double bx = level_x(body);
  if (is_in_screen(bx)) {
    place(body, twin, twin_x(bx));
    body.is_in_screen = true;
  } else {
    body.is_in_screen = false;
  }
  double tx = level_x(twin);
  if (is_in_screen(tx)) {
    place(twin, body, twin_x(tx));
    twin.is_in_screen = true;
  } else {
    twin.is_in_screen = false;
  }
}

}  // namespace zk::actor_wrap
