#include "app/game_app.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>

#include "engine/core/clock.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/node2d.h"
#include "engine/core/scene_tree.h"
#include "engine/platform/window.h"
#include "scene/dev_scenes.h"

namespace zk {

GameApp::GameApp(CommandLine options) : options_(std::move(options)) {}

GameApp::~GameApp() {
  tree_.reset();
  context_.reset();
  window_.reset();
}

void GameApp::boot() {
  context_ = std::make_unique<Context>();
  std::unique_ptr<Clock> clock;
  if (options_.headless)
    clock = std::make_unique<SimulatedClock>(wall_unix_seconds());
  else
    clock = std::make_unique<RealClock>();
  uint64_t seed = options_.seed ? *options_.seed
                                : static_cast<uint64_t>(
                                      std::chrono::steady_clock::now().time_since_epoch().count());
  tree_ = std::make_unique<SceneTree>(*context_, std::move(clock), seed);
  log("GameApp boot, seed: {}, headless: {}", seed, options_.headless);
  tree_->change_scene(make_first_scene());
}

std::unique_ptr<Node> GameApp::make_first_scene() {
  const std::string& s = options_.scene;
  if (s == "render_test") return make_render_test_scene();
  if (s == "ui_test") return make_ui_test_scene();
  if (s == "gallery") return make_gallery_scene();
  if (s == "sandbox") return make_sandbox_scene();
  if (!s.empty()) log("GameApp boot, unknown scene: {}", s);
  return std::make_unique<Node2D>("EmptyScene");
}

int GameApp::run() {
  boot();
  return options_.headless ? run_headless() : run_windowed();
}

int GameApp::run_headless() {
  int64_t frames = options_.frames.value_or(600);
  for (int64_t i = 0; i < frames; ++i) tree_->step();
  log("GameApp quit, frames: {}", tree_->frame_count());
  return 0;
}

int GameApp::run_windowed() {
  window_ = std::make_unique<Window>();
  Window::Options wo;
  wo.fullscreen = options_.fullscreen;
  if (!window_->open(wo)) return 1;
  using clock = std::chrono::steady_clock;
  auto last = clock::now();
  double accumulator = 0.0;
  while (window_->pump_events()) {
    auto now = clock::now();
    double dt = std::chrono::duration<double>(now - last).count();
    last = now;
    dt = std::min(dt, 0.25);  // a stall (debugger, drag) must not make the game race
    accumulator += dt;
    int steps = 0;
    while (accumulator >= SceneTree::kPhysicsDelta && steps < 5) {
      accumulator -= SceneTree::kPhysicsDelta;
      ++steps;
    }
    if (steps == 5) accumulator = 0.0;
    tree_->frame(dt, steps);
    tree_->pre_draw.emit();
    SDL_Renderer* r = window_->sdl_renderer();
    SDL_SetRenderDrawColor(r, 120, 190, 235, 255);
    SDL_RenderClear(r);
    SDL_RenderPresent(r);
    if (options_.frames && static_cast<int64_t>(tree_->frame_count()) >= *options_.frames) break;
  }
  log("GameApp quit, frames: {}", tree_->frame_count());
  return 0;
}

}  // namespace zk
