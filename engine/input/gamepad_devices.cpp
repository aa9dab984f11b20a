#include "engine/input/gamepad_devices.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <filesystem>

#include "engine/core/log.h"

namespace zk {

GamepadDevices::~GamepadDevices() {
  for (auto& [id, gc] : controllers_) SDL_GameControllerClose(gc);
  controllers_.clear();
  if (open_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool GamepadDevices::open(const std::string& db_dir) {
  if (open_) return true;
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    log("InputMap open_gamepads, failed: {}", SDL_GetError());
    return false;
  }
  open_ = true;
  if (!db_dir.empty()) {
    std::string db = (std::filesystem::path(db_dir) / "gamecontrollerdb.txt").string();
    std::error_code ec;
    if (std::filesystem::exists(db, ec)) {
      int n = SDL_GameControllerAddMappingsFromFile(db.c_str());
      if (n < 0)
        log("InputMap open_gamepads, controller database unreadable: {}", SDL_GetError());
      else
        log("InputMap open_gamepads, controller mappings: {}", n);
    }
  }
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_IsGameController(i)) open_controller(i);
  return true;
}

int GamepadDevices::open_controller(int device_index) {
  SDL_GameController* gc = SDL_GameControllerOpen(device_index);
  if (!gc) {
    log("InputMap gamepad, cannot open {}: {}", device_index, SDL_GetError());
    return -1;
  }
  int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(gc));
  if (controllers_.count(id)) {
    SDL_GameControllerClose(gc);  // opened twice: SDL counts references
  } else {
    controllers_[id] = gc;
  }
  return id;
}

std::vector<int> GamepadDevices::connected() const {
  std::vector<int> ids;
  for (auto& [id, gc] : controllers_) ids.push_back(id);
  std::sort(ids.begin(), ids.end());
  return ids;
}

std::string GamepadDevices::name(int device) const {
  auto it = controllers_.find(device);
  if (it == controllers_.end()) return {};
  const char* n = SDL_GameControllerName(it->second);
  return n ? n : "gamepad";
}

std::optional<InputEvent> GamepadDevices::translate(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      return InputEvent::key(e.key.keysym.sym, e.type == SDL_KEYDOWN, e.key.repeat != 0);
    case SDL_TEXTINPUT:
      return InputEvent::typed(e.text.text);
    case SDL_MOUSEMOTION:
      return InputEvent::mouse_motion({static_cast<double>(e.motion.x), static_cast<double>(e.motion.y)});
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      return InputEvent::mouse_button({static_cast<double>(e.button.x), static_cast<double>(e.button.y)},
                                      e.type == SDL_MOUSEBUTTONDOWN, e.button.button);
    case SDL_MOUSEWHEEL:  // the map puts it where the pointer is
      return InputEvent::mouse_wheel({}, static_cast<double>(e.wheel.y));
    case SDL_CONTROLLERDEVICEADDED: {
      if (!open_) return std::nullopt;
      int id = open_controller(e.cdevice.which);
      if (id < 0) return std::nullopt;
      return InputEvent::pad_added(id);
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      auto it = controllers_.find(e.cdevice.which);
      if (it != controllers_.end()) {
        SDL_GameControllerClose(it->second);
        controllers_.erase(it);
      }
      return InputEvent::pad_removed(e.cdevice.which);
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      return InputEvent::pad_button(e.cbutton.which, e.cbutton.button,
                                    e.type == SDL_CONTROLLERBUTTONDOWN);
    case SDL_CONTROLLERAXISMOTION:
      return InputEvent::pad_axis(e.caxis.which, e.caxis.axis,
                                  std::clamp(e.caxis.value / 32767.0, -1.0, 1.0));
    default:
      return std::nullopt;
  }
}

}  // namespace zk
