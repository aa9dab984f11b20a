#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/signal.h"
#include "engine/platform/native_window_size.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace zk {

// The game's window and SDL renderer. The 2560 x 1440 logical field is shown letterboxed
// (centred, aspect kept, black bars) in whatever size the window has.
class Window {
 public:
  static constexpr int kLogicalWidth = 2560;
  static constexpr int kLogicalHeight = 1440;
  // A window never shrinks below this size.
  static constexpr int kMinWidth = 640;
  static constexpr int kMinHeight = 360;

  struct Options {
    std::string title = "Zephyrkin";
    int width = 960;
    int height = 540;
    bool fullscreen = false;
    bool vsync = true;
    bool hidden = false;    // an offscreen window for headless screenshots
    bool software = false;  // the software renderer only (byte-identical screenshots)
  };

  Window() = default;
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Opens the window; logs and returns false on failure. A visible window on SDL's offscreen or
  // dummy driver (no display found, none asked for) fails with no_display() set.
  bool open(const Options& options);
  bool no_display() const { return no_display_; }
  // Whether the environment names a display (DISPLAY, WAYLAND_DISPLAY) or a video driver
  // (SDL_VIDEODRIVER) to use.
  static bool display_named();
  bool is_open() const { return window_ != nullptr; }
  // Handles pending window events, emitting `event` for each; returns false once the user asked
  // to quit. Alt+Enter and F11 emit fullscreen_toggle_requested, or toggle full screen themselves
  // when nobody listens.
  bool pump_events();
  // Gives a windowed (not full-screen) window this size and centres it on its display.
  void set_windowed_size(int width, int height);
  // The size of the display the window is on ({0, 0} when unknown).
  void display_size(int& w, int& h) const;
  // Asks the loop to end after this frame, as closing the window does.
  void request_quit() { quit_requested_ = true; }
  void set_fullscreen(bool on);
  void toggle_fullscreen() { set_fullscreen(!fullscreen_); }
  bool fullscreen() const { return fullscreen_; }

  // Every SDL event pumped by pump_events(), in order, before the window handles it itself.
  // The input layer connects here for keys, gamepads and the mouse.
  Signal<const SDL_Event&> event;
  // F11 or Alt+Enter was pressed.
  Signal<> fullscreen_toggle_requested;
  // The player gave the window (not full screen, not maximised) a new size, w x h, which has
  // held for half a second.
  Signal<int, int> windowed_size_chosen;

  // Maps a point in window coordinates (as in SDL mouse events) to the logical field; points on
  // the black bars map outside 0..2560 x 0..1440.
  Vec2 to_logical(int window_x, int window_y) const;
  // The letterboxed area of the field in window coordinates.
  Rect viewport() const;
  // Window size in window coordinates, and the drawable size in pixels (larger on HiDPI): what
  // the window really shows, also when SDL believes it full screen and it is not.
  void size(int& w, int& h) const;
  void drawable_size(int& w, int& h) const;
  // The part of the renderer's output that the window shows, in output pixels: all of it, or
  // (after a full-screen request nobody carried out) the corner that the window's real size
  // covers, the top-left one, or the bottom-left one where OpenGL draws bottom-up.
  Rect shown_area() const;
  // Where a window of SDL's `output` size that is really `real` large shows its pixels.
  static Rect shown_area(int output_w, int output_h, int real_w, int real_h, bool bottom_up);

  // Call once a frame is presented. With vsync the present has waited for the display already;
  // without it (the software renderer, or a driver that ignores it) this sleeps to the next
  // 1/60 s tick instead of letting the loop spin a core.
  void pace_frame();
  // Whether presenting is seen to wait for the display (checked every half second).
  bool presents_in_step() const { return vsync_ == Vsync::kWorks; }

  SDL_Window* sdl_window() const { return window_; }
  SDL_Renderer* sdl_renderer() const { return renderer_; }

 private:
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  // Asks the windowing system for the window's real size (now, and then every half second
  // while SDL takes the window for full screen).
  void ask_native_size();
  void note_windowed_resize(int w, int h);

#ifdef __EMSCRIPTEN__
  bool shown_ = false;  // a frame has been shown (a page goes full screen only after)
#endif
  bool fullscreen_ = false;
  NativeWindowSize native_;
  int native_w_ = 0, native_h_ = 0;  // 0: SDL's own size is the window's
  std::chrono::steady_clock::time_point next_native_ask_{};
  std::chrono::steady_clock::time_point quiet_until_{};  // size changes of our own settle until then
  int chosen_w_ = 0, chosen_h_ = 0;
  std::chrono::steady_clock::time_point chosen_at_{};
  bool chosen_pending_ = false;
  bool quit_requested_ = false;
  bool sdl_started_ = false;
  bool no_display_ = false;
  enum class Vsync { kUnknown, kWorks, kAbsent };
  Vsync vsync_ = Vsync::kAbsent;
  std::vector<double> present_gaps_;  // seconds from the end of one wait to the next present
  std::chrono::steady_clock::time_point last_present_{};  // the end of the last wait
  std::chrono::steady_clock::time_point next_tick_{};
};

// The letterboxed rectangle of a w x h field inside an out_w x out_h area.
Rect letterbox(double field_w, double field_h, double out_w, double out_h);

}  // namespace zk
