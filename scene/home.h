#pragma once

#include "engine/core/node2d.h"

namespace zk {

class Button;

// The home screen: where the game opens, and where every game ends.
class Home : public Node2D {
 public:
  Home();

 protected:
  void _ready() override;

 private:
  void on_local_game_button_pressed();

  Button* local_game_button_ = nullptr;
};

}  // namespace zk
