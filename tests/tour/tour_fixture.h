#pragma once

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/input/input_map.h"
#include "engine/render/renderer.h"
#include "engine/ui/focus_manager.h"
#include "tests/workflow/game_fixture.h"

namespace zk::test {

// A headless game whose frames can be written as PNG pictures at the sizes of a 960 x 540 and a
// 1920 x 1080 window, for looking at screens by eye. Runs only with ZK_TOUR_DIR set (where the
// pictures go).
struct TourGame {
  struct Quiet {
    Quiet() { Log::set_stdout_enabled(false); }
    ~Quiet() { Log::set_stdout_enabled(true); }
  } quiet;
  GameFixture game;
  std::string language;

  static CommandLine options(const std::string& scene, const std::string& language, bool cutscene, int players,
                             int bots) {
    CommandLine o;
    o.scene = scene;
    o.language = language;
    o.cutscene = cutscene;
    if (players > 0) o.players = players;
    if (bots > 0) o.bots = bots;
    return o;
  }
  TourGame(const std::string& scene, const std::string& lang, bool cutscene = false, int players = 0, int bots = 0)
      : game(options(scene, lang, cutscene, players, bots)), language(lang) {}

  static const char* dir() { return std::getenv("ZK_TOUR_DIR"); }
  InputMap& input() { return game.context.get<InputMap>(); }
  Control* focused() { return game.context.get<FocusManager>().focused(); }
  void seconds(double s) { game.tree.step_frames(static_cast<int>(s * 60.0 + 0.5)); }
  void tap(std::string_view action) {
    input().action_press(action);
    game.tree.step();
    input().action_release(action);
    game.tree.step();
  }
  void accept(Control* c) {
    ASSERT_NE(c, nullptr);
    c->grab_focus();
    tap("ui_accept");
  }
  // Writes "<name>_<language>_960.png" and "..._1920.png".
  void shot(const std::string& name) {
    for (int w : {960, 1920}) {
      int h = w * 9 / 16;
      SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
      SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
      {
        Renderer renderer(sdl, game.context);
        renderer.set_render_scale(static_cast<double>(w) / 2560.0);
        renderer.draw_tree(game.tree);
        std::string path = (std::filesystem::path(dir()) / (name + "_" + language + "_" + std::to_string(w) + ".png"))
                               .string();
        EXPECT_TRUE(renderer.save_png(path, w, h)) << path;
      }
      SDL_DestroyRenderer(sdl);
      SDL_FreeSurface(surface);
    }
  }
};

#define ZK_TOUR_ONLY() \
  if (!::zk::test::TourGame::dir()) GTEST_SKIP() << "set ZK_TOUR_DIR to write the tour's pictures"

}  // namespace zk::test
