#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/input/input_event.h"

union SDL_Event;
struct _SDL_GameController;

namespace zk {

// The SDL side of input: opens game controllers as they are plugged in and closes them when they
// go, loads the controller database, and turns SDL events into InputEvents.
class GamepadDevices {
 public:
  GamepadDevices() = default;
  ~GamepadDevices();
  GamepadDevices(const GamepadDevices&) = delete;
  GamepadDevices& operator=(const GamepadDevices&) = delete;

  // Starts SDL's game controller subsystem; loads `db_dir`/gamecontrollerdb.txt when present.
  bool open(const std::string& db_dir);
  bool is_open() const { return open_; }
  // Ids of controllers already connected when opened (their added events follow too).
  std::vector<int> connected() const;
  std::string name(int device) const;

  // The event an SDL event stands for, or nothing. Opens and closes controllers on hot-plug.
  std::optional<InputEvent> translate(const SDL_Event& e);

 private:
  int open_controller(int device_index);

  bool open_ = false;
  std::unordered_map<int, _SDL_GameController*> controllers_;
};

}  // namespace zk
