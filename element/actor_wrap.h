#pragma once

#include <utility>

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

// The lead copy of an actor decides; its mirror, kept one view width away, only copies it. When
// the lead has crossed an edge the mirror is on screen and takes the lead. Afterwards at most the
// lead is on screen. `level_x(c)` gives a copy's x in the level; returns whether the lead changed.
template <class Copy, class LevelX>
bool take_lead(Copy*& lead, Copy* mirror, LevelX&& level_x) {
  bool handed_over = !is_in_screen(level_x(*lead)) && is_in_screen(level_x(*mirror));
  if (handed_over) std::swap(lead, mirror);
  lead->is_in_screen = is_in_screen(level_x(*lead));
  mirror->is_in_screen = false;
  return handed_over;
}

}  // namespace zk::actor_wrap
