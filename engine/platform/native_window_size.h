#pragma once

struct SDL_Window;

namespace zk {

// Asks the windowing system itself how large a window is. SDL takes a full-screen request as
// done at once; where no window manager carries it out (a bare X server), the window keeps its
// size while SDL reports the screen's. Only X11 is asked; elsewhere SDL's own size is the truth.
class NativeWindowSize {
 public:
  // The window's size in pixels as the windowing system has it; false when it cannot be asked.
  bool query(SDL_Window* window, int& w, int& h);

 private:
  [[maybe_unused]] void* get_attributes_ = nullptr;  // XGetWindowAttributes of the libX11 SDL has loaded
  [[maybe_unused]] bool looked_up_ = false;
};

}  // namespace zk
