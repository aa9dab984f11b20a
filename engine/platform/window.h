#pragma once

#include <string>

struct SDL_Window;
struct SDL_Renderer;

namespace zk {

// The game's window and SDL renderer, with the 2560 x 1440 logical field letterboxed into it.
class Window {
 public:
  static constexpr int kLogicalWidth = 2560;
  static constexpr int kLogicalHeight = 1440;

  struct Options {
    std::string title = "Zephyrkin";
    int width = 960;
    int height = 540;
    bool fullscreen = false;
    bool vsync = true;
    bool hidden = false;  // an offscreen window for headless screenshots
  };

  Window() = default;
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Opens the window; logs and returns false on failure.
  bool open(const Options& options);
  bool is_open() const { return window_ != nullptr; }
  // Handles pending window events; returns false once the user asked to quit.
  bool pump_events();
  void set_fullscreen(bool on);
  bool fullscreen() const { return fullscreen_; }

  SDL_Window* sdl_window() const { return window_; }
  SDL_Renderer* sdl_renderer() const { return renderer_; }

 private:
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  bool fullscreen_ = false;
  bool sdl_started_ = false;
};

}  // namespace zk
