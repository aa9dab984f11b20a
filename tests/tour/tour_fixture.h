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
#include "element/UI/hud.h"
#include "element/player.h"
#include "element/player_pivot.h"
#include "engine/ui/base_button.h"
#include "engine/ui/focus_manager.h"
#include "scene/base_level.h"
#include "tests/tour/layout_check.h"
#include "tests/workflow/game_fixture.h"

namespace zk::test {

// A headless game driven through its screens. Each stop checks the screen's layout from the scene
// tree (LayoutCheck) and, with ZK_TOUR_DIR set, also writes it as PNG pictures at the sizes of a
// 960 x 540, a 1440 x 810 and a 1920 x 1080 window there, for looking at by eye.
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
  LayoutCheck layout() { return LayoutCheck(game.tree, game.context); }
  BaseLevel* level() { return dynamic_cast<BaseLevel*>(game.tree.current_scene()); }
  // Where a player's animal and balloons are on the field.
  static Rect playerRect(const PlayerPivot& p) {
    Vec2 at = p.lead() ? p.lead()->global_position() : p.global_position();
    return {at.x - 90.0, at.y - 200.0, 180.0, 290.0};
  }
  // A shown hint banner must leave the players in sight.
  std::vector<std::string> hintFaults() {
    std::vector<std::string> out;
    BaseLevel* lv = level();
    if (!lv || !lv->hud() || !lv->hud()->controlHint()->is_visible_in_tree() ||
        lv->hud()->controlHint()->opacity() <= 0.05 || lv->hud()->completeDialog()->visible() ||
        lv->hud()->pauseDialog()->visible())
      return out;
    auto* plate = lv->hud()->controlHint()->find_as<Control>("Plate");
    Rect banner = plate->global_rect();
    for (const auto& [id, ref] : lv->player_node_map) {
      PlayerPivot* p = ref.get();
      if (!p || !p->is_visible_in_tree()) continue;
      if (LayoutCheck::overlaps(banner, playerRect(*p), 0.0))
        out.push_back("the hint banner " + describe(banner) + " hides player " + id + " at " + describe(playerRect(*p)));
    }
    return out;
  }
  // One highlight at a time: a button the mouse left behind shows none while another has the focus.
  std::vector<std::string> highlightFaults() {
    auto& fm = game.context.get<FocusManager>();
    Control* h = fm.hovered();
    Control* f = fm.focused();
    if (h && f && h != f && h->is_visible_in_tree() && h->is_hovered() && dynamic_cast<BaseButton*>(h) &&
        fm.in_input_scope(h))
      return {h->name() + " still shows the hover highlight while " + f->name() + " has the focus"};
    return {};
  }
  // Checks the screen's layout; with ZK_TOUR_DIR writes "<name>_<language>_960.png",
  // "..._1440.png" and "..._1920.png".
  void shot(const std::string& name) {
    std::vector<std::string> faults = layout().faults();
    for (auto more : {hintFaults(), highlightFaults()}) faults.insert(faults.end(), more.begin(), more.end());
    for (const std::string& fault : faults) ADD_FAILURE() << name << " (" << language << "): " << fault;
    if (!dir()) return;
    for (int w : {960, 1440, 1920}) {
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
