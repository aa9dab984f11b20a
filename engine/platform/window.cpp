#include "engine/platform/window.h"

#include <SDL2/SDL.h>

#include "engine/core/log.h"

namespace zk {

Window::~Window() {
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (sdl_started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Window::open(const Options& o) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    log("Window open, failed: {}", SDL_GetError());
    return false;
  }
  sdl_started_ = true;
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (o.hidden) flags |= SDL_WINDOW_HIDDEN;
  if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             o.width, o.height, flags);
  if (!window_) {
    log("Window open, failed: {}", SDL_GetError());
    return false;
  }
  fullscreen_ = o.fullscreen;
  Uint32 rflags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;
  if (o.vsync) rflags |= SDL_RENDERER_PRESENTVSYNC;
  renderer_ = SDL_CreateRenderer(window_, -1, rflags);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) {
    log("Window open, failed to create a renderer: {}", SDL_GetError());
    return false;
  }
  SDL_RenderSetLogicalSize(renderer_, kLogicalWidth, kLogicalHeight);
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  log("Window open, {}x{}, renderer: {}", o.width, o.height, info.name ? info.name : "?");
  return true;
}

bool Window::pump_events() {
  SDL_Event e;
  bool keep = true;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT) keep = false;
  }
  return keep;
}

void Window::set_fullscreen(bool on) {
  if (!window_) return;
  SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  fullscreen_ = on;
}

}  // namespace zk
