#pragma once

#include "engine/ui/control.h"

namespace zk {

// A small padlock over something not yet unlocked (the endless mode, a level, the pig).
class LobbyLockMark : public Control {
 public:
  explicit LobbyLockMark(std::string name = "LockMark");

  void draw(Canvas& canvas) override;
};

}  // namespace zk
