#include "engine/platform/window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <thread>
#include <cstdlib>
#include <cstring>

#include "engine/core/log.h"
#include "engine/platform/gpu_probe.h"

namespace zk {

Rect letterbox(double field_w, double field_h, double out_w, double out_h) {
  if (field_w <= 0.0 || field_h <= 0.0 || out_w <= 0.0 || out_h <= 0.0) return {};
  double s = std::min(out_w / field_w, out_h / field_h);
  double w = field_w * s, h = field_h * s;
  return {(out_w - w) * 0.5, (out_h - h) * 0.5, w, h};
}

Window::~Window() {
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (sdl_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Window::open(const Options& o) {
  if (!o.hidden && !display_named()) {
    no_display_ = true;
    log("Window open, failed: no display named (DISPLAY, WAYLAND_DISPLAY, SDL_VIDEODRIVER)");
    return false;
  }
  // With no renderer named, ask (from a child process, while this one opens its window) what
  // OpenGL would draw with: where that is a rasteriser on the CPU, the software renderer is
  // both faster and smaller, and none of that rasteriser is loaded here.
  const char* named = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  const char* video = std::getenv("SDL_VIDEODRIVER");
  bool no_gl = video && (std::strcmp(video, "dummy") == 0 || std::strcmp(video, "offscreen") == 0);
  GlProbe probe;
  bool probing = !o.hidden && !o.software && !(named && named[0]) && !no_gl &&
                 !SDL_WasInit(SDL_INIT_VIDEO) && probe.start();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    no_display_ = !o.hidden && !display_named();
    log("Window open, failed: {}", SDL_GetError());
    return false;
  }
  sdl_started_ = true;
  const char* driver = SDL_GetCurrentVideoDriver();
  bool blind = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
  if (!o.hidden && blind && !display_named()) {
    no_display_ = true;
    log("Window open, failed: no display (video driver {})", driver);
    return false;
  }
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (o.hidden) flags |= SDL_WINDOW_HIDDEN;
  if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             std::max(1, o.width), std::max(1, o.height), flags);
  if (!window_) {
    log("Window open, failed: {}", SDL_GetError());
    return false;
  }
  fullscreen_ = o.fullscreen;
  SDL_SetWindowMinimumSize(window_, kMinWidth, kMinHeight);
  ask_native_size();
  // The software renderer presents through the window's surface: shared memory on X11, not a
  // second, OpenGL renderer that would load a software rasteriser of its own.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  bool software = o.software;
  // Why this renderer draws, for the log.
  std::string why = o.software ? "software asked for"
                    : (named && named[0]) ? fmt::format("SDL_RENDER_DRIVER={}", named)
                    : no_gl || blind ? std::string("no OpenGL on this video driver")
                                     : std::string("OpenGL not asked (no answer)");
  if (probing && !blind) {
    auto asked = std::chrono::steady_clock::now();
    std::string gl = probe.answer(3000);
    double waited = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count();
    if (software_gl_renderer(gl)) {
      log("Window open, OpenGL draws on the CPU here ({}, waited {:.0f} ms): the software renderer "
          "draws instead (SDL_RENDER_DRIVER names another)", gl, waited);
      software = true;
      why = fmt::format("OpenGL would draw on the CPU ({})", gl);
    } else {
      log("Window open, OpenGL renderer: {} (waited {:.0f} ms)", gl.empty() ? "unknown" : gl, waited);
      why = gl.empty() ? std::string("OpenGL renderer unknown") : fmt::format("OpenGL draws on {}", gl);
    }
  }
  if (software) {
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  } else {
    Uint32 rflags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;
    if (o.vsync) rflags |= SDL_RENDERER_PRESENTVSYNC;
    renderer_ = SDL_CreateRenderer(window_, -1, rflags);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  }
  if (!renderer_) {
    log("Window open, failed to create a renderer: {}", SDL_GetError());
    return false;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  log("Window open, {}x{}, driver: {}, renderer: {}, because: {}", o.width, o.height,
      SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "?", info.name ? info.name : "?", why);
  // Unknown: paced by sleeping until presents are seen to wait for the display.
  vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) ? Vsync::kUnknown : Vsync::kAbsent;
  return true;
}

void Window::pace_frame() {
#ifdef __EMSCRIPTEN__
  shown_ = true;
  return;  // the browser calls each frame at the display's pace
#endif
  using clock = std::chrono::steady_clock;
  auto now = clock::now();
  constexpr auto kTick = std::chrono::nanoseconds(16'666'667);
  // A driver may accept vsync and still present at once (a virtual display, a software
  // renderer). Presenting that waits for the display makes each frame, from the end of the last
  // wait to the end of this present, last a whole refresh however little there was to draw:
  // the median over the last frames tells, and is measured again all the time.
  if (vsync_ != Vsync::kAbsent && last_present_ != clock::time_point{}) {
    present_gaps_.push_back(std::chrono::duration<double>(now - last_present_).count());
    if (present_gaps_.size() >= 30) {
      std::nth_element(present_gaps_.begin(), present_gaps_.begin() + 15, present_gaps_.end());
      bool works = present_gaps_[15] >= 0.006;
      if (works != (vsync_ == Vsync::kWorks))
        log("Window pace_frame, presents wait for the display: {}", works);
      vsync_ = works ? Vsync::kWorks : Vsync::kUnknown;
      present_gaps_.clear();
    }
  }
  if (vsync_ == Vsync::kWorks) {
    last_present_ = next_tick_ = clock::now();
    return;
  }
  next_tick_ += kTick;
  // Running late (a slow frame, a stall): start counting again from now, owing nothing.
  if (next_tick_ < now - kTick) next_tick_ = now;
  if (next_tick_ > now) std::this_thread::sleep_until(next_tick_);
  last_present_ = clock::now();
}

bool Window::pump_events() {
  SDL_Event e;
  bool keep = !quit_requested_;
  bool window_changed = false;
  while (SDL_PollEvent(&e)) {
    event.emit(e);
    if (e.type == SDL_QUIT) keep = false;
    if (e.type == SDL_WINDOWEVENT) {
      window_changed = true;
      if (e.window.event == SDL_WINDOWEVENT_RESIZED) note_windowed_resize(e.window.data1, e.window.data2);
    }
    if (e.type == SDL_KEYDOWN && !e.key.repeat) {
      bool alt_enter = e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT);
      if (alt_enter || e.key.keysym.sym == SDLK_F11) {
        if (fullscreen_toggle_requested.connection_count() > 0)
          fullscreen_toggle_requested.emit();
        else
          toggle_fullscreen();
      }
    }
  }
  auto now = std::chrono::steady_clock::now();
  if (window_changed || ((fullscreen_ || native_w_ > 0) && now >= next_native_ask_)) ask_native_size();
  if (chosen_pending_ && now - chosen_at_ >= std::chrono::milliseconds(500)) {
    chosen_pending_ = false;
    if (!fullscreen_) {
      log("Window windowed_size_chosen, {}x{}", chosen_w_, chosen_h_);
      windowed_size_chosen.emit(chosen_w_, chosen_h_);
    }
  }
  return keep;
}

void Window::ask_native_size() {
  native_w_ = native_h_ = 0;
  next_native_ask_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  if (!window_) return;
  int w = 0, h = 0, sw = 0, sh = 0;
  if (!native_.query(window_, w, h)) return;
  SDL_GetWindowSize(window_, &sw, &sh);
  if (w == sw && h == sh) return;
  native_w_ = w;
  native_h_ = h;
}

void Window::note_windowed_resize(int w, int h) {
  // Sizes of our own making (entering or leaving full screen, set_windowed_size) and of the
  // window manager's (maximised) are not the player's choice.
  if (fullscreen_ || w <= 0 || h <= 0 || std::chrono::steady_clock::now() < quiet_until_) return;
  if (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MAXIMIZED | SDL_WINDOW_FULLSCREEN)) return;
  chosen_w_ = w;
  chosen_h_ = h;
  chosen_at_ = std::chrono::steady_clock::now();
  chosen_pending_ = true;
}

bool Window::display_named() {
#ifdef __EMSCRIPTEN__
  return true;  // the page's canvas
#endif
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    const char* value = std::getenv(name);
    if (value && value[0]) return true;
  }
  return false;
}

void Window::set_fullscreen(bool on) {
  if (!window_) return;
#ifdef __EMSCRIPTEN__
  // A page may only go full screen from a person's input: the saved setting is not applied at
  // start-up (the browser would do it at the next click); F11 and the settings still toggle it.
  if (!shown_) return;
#endif
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    log("Window set_fullscreen, failed: {}", SDL_GetError());
    return;
  }
  fullscreen_ = on;
  chosen_pending_ = false;
  quiet_until_ = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  ask_native_size();
  log("Window set_fullscreen, {}", on);
}

void Window::size(int& w, int& h) const {
  w = h = 0;
  if (window_) SDL_GetWindowSize(window_, &w, &h);
}

void Window::drawable_size(int& w, int& h) const {
  Rect shown = shown_area();
  w = static_cast<int>(shown.w);
  h = static_cast<int>(shown.h);
}

Rect Window::shown_area(int output_w, int output_h, int real_w, int real_h, bool bottom_up) {
  if (output_w <= 0 || output_h <= 0) return {};
  if (real_w <= 0 || real_h <= 0) return {0.0, 0.0, static_cast<double>(output_w), static_cast<double>(output_h)};
  int w = std::min(output_w, real_w), h = std::min(output_h, real_h);
  return {0.0, bottom_up ? static_cast<double>(output_h - h) : 0.0, static_cast<double>(w), static_cast<double>(h)};
}

Rect Window::shown_area() const {
  int w = 0, h = 0;
  if (renderer_)
    SDL_GetRendererOutputSize(renderer_, &w, &h);
  else if (window_)
    SDL_GetWindowSize(window_, &w, &h);
  bool bottom_up = false;
  if (renderer_ && native_w_ > 0) {
    SDL_RendererInfo info{};
    bottom_up = SDL_GetRendererInfo(renderer_, &info) == 0 && info.name && std::strncmp(info.name, "opengl", 6) == 0;
  }
  return shown_area(w, h, native_w_, native_h_, bottom_up);
}

Rect Window::viewport() const {
  int w, h;
  size(w, h);
  if (native_w_ > 0) {
    w = native_w_;
    h = native_h_;
  }
  return letterbox(kLogicalWidth, kLogicalHeight, w, h);
}

Vec2 Window::to_logical(int window_x, int window_y) const {
  Rect v = viewport();
  if (v.w <= 0.0 || v.h <= 0.0) return {};
  return {(window_x - v.x) * kLogicalWidth / v.w, (window_y - v.y) * kLogicalHeight / v.h};
}

void Window::set_windowed_size(int width, int height) {
  if (!window_ || fullscreen_ || width <= 0 || height <= 0) return;
  quiet_until_ = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  chosen_pending_ = false;
  SDL_SetWindowSize(window_, width, height);
  SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void Window::display_size(int& w, int& h) const {
  w = h = 0;
  if (!window_) return;
  SDL_DisplayMode mode;
  int index = SDL_GetWindowDisplayIndex(window_);
  if (index >= 0 && SDL_GetDesktopDisplayMode(index, &mode) == 0) {
    w = mode.w;
    h = mode.h;
  }
}

}  // namespace zk
