#pragma once

#include <array>
#include <string_view>

namespace zk::actions {

// The input actions of the game's input configuration (asset/input/bindings.json).
// Seat 1 (and every player of a network game) moves with the ui_left / ui_right actions.
inline constexpr std::string_view kUiLeft = "ui_left";
inline constexpr std::string_view kUiRight = "ui_right";
inline constexpr std::string_view kUiUp = "ui_up";
inline constexpr std::string_view kUiDown = "ui_down";
inline constexpr std::string_view kUiAccept = "ui_accept";
inline constexpr std::string_view kUiCancel = "ui_cancel";
inline constexpr std::string_view kUiPause = "ui_pause";
// Held to skip a scripted scene.
inline constexpr std::string_view kUiSkip = "ui_skip";
// Menu-only left/right from every gamepad, also the ones steering seats 3 and 4 (their sticks
// must not press ui_left / ui_right, which steer seat 1). Only the focus manager reads these.
inline constexpr std::string_view kUiFocusLeft = "ui_focus_left";
inline constexpr std::string_view kUiFocusRight = "ui_focus_right";

inline constexpr std::string_view kFlyJ = "fly_j";
inline constexpr std::string_view kThrowK = "throw_k";
inline constexpr std::string_view kBorrowL = "borrow_l";

inline constexpr std::string_view kMoveLeft = "move_left";
inline constexpr std::string_view kMoveRight = "move_right";
inline constexpr std::string_view kFlyF = "fly_f";
inline constexpr std::string_view kThrowG = "throw_g";
inline constexpr std::string_view kBorrowH = "borrow_h";

inline constexpr std::string_view kMoveLeft3 = "move_left3";
inline constexpr std::string_view kMoveRight3 = "move_right3";
inline constexpr std::string_view kFly3 = "fly3";
inline constexpr std::string_view kThrow3 = "throw3";
inline constexpr std::string_view kBorrow3 = "borrow3";

inline constexpr std::string_view kMoveLeft4 = "move_left4";
inline constexpr std::string_view kMoveRight4 = "move_right4";
inline constexpr std::string_view kFly4 = "fly4";
inline constexpr std::string_view kThrow4 = "throw4";
inline constexpr std::string_view kBorrow4 = "borrow4";

// The actions that steer one seat, index 0 = P1 ... 3 = P4.
struct SeatActions {
  std::string_view move_left, move_right, fly, throw_, borrow;
};
inline constexpr std::array<SeatActions, 4> kSeatActions{{
    {kUiLeft, kUiRight, kFlyJ, kThrowK, kBorrowL},
    {kMoveLeft, kMoveRight, kFlyF, kThrowG, kBorrowH},
    {kMoveLeft3, kMoveRight3, kFly3, kThrow3, kBorrow3},
    {kMoveLeft4, kMoveRight4, kFly4, kThrow4, kBorrow4},
}};

}  // namespace zk::actions
