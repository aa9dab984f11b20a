/*
 * Measures drawing on the CPU, once with warm caches and once from cold ones. Both cases fill a
 * scene with sprites of the actor pictures, step the tree once, then draw it through a Renderer
 * into an SDL surface in memory. The warm case builds all this before its loop and times drawing
 * and presenting; the cold case builds it anew inside the loop.
 */
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/node2d.h"
#include "engine/core/scene_tree.h"
#include "engine/render/asset_locator.h"
#include "engine/render/presentation.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite.h"
#include "engine/text/label.h"

namespace zk {
namespace {

// A software renderer drawing into a window-sized surface, as under the dummy video driver.
struct SoftwareTarget {
  // Declared before `sdl` because members are initialised in this order and the renderer is
  // created from the surface.
  SDL_Surface* surface;
  SDL_Renderer* sdl;
  SoftwareTarget(int w, int h)
      : surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)),
        sdl(SDL_CreateSoftwareRenderer(surface)) {}
  ~SoftwareTarget() {
    // The renderer goes first, as it still refers to the surface it draws into.
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(surface);
  }
};

// Up to `count` SVG paths, relative to the asset root. A folder that cannot be opened sets `ec`
// and gives an empty list.
std::vector<std::string> actor_pictures(const AssetLocator& assets, size_t count) {
  std::vector<std::string> out;
  namespace fs = std::filesystem;
  std::error_code ec;
  for (auto& e : fs::recursive_directory_iterator(assets.path("actor"), ec))
    if (e.path().extension() == ".svg")
      out.push_back(fs::relative(e.path(), assets.root()).string());
  // Directory order is unspecified, so sorting before the cut keeps the same pictures from run to
  // run.
  std::sort(out.begin(), out.end());
  if (out.size() > count) out.resize(count);
  return out;
}

// Silences the log on stdout for a scope; the destructor turns it on again however the scope is
// left.
struct QuietLog {
  QuietLog() { Log::set_stdout_enabled(false); }
  ~QuietLog() { Log::set_stdout_enabled(true); }
};

// One windowed frame at 1920 x 1080: 200 sprites and 50 labels, pictures and text cached.
void BM_Frame200Sprites50Labels(benchmark::State& state) {
  QuietLog quiet;
  Context context;
  install_presentation(context, compiled_asset_dir(), "en");
  SceneTree tree(context, std::make_unique<SimulatedClock>(), 1);
  auto scene = std::make_unique<Node2D>("Bench");
  auto pictures = actor_pictures(context.get<AssetLocator>(), 20);
  for (int i = 0; i < 200; ++i) {
    // With 20 pictures for 200 sprites, each is shared by ten, so most draws reuse a picture.
    auto* s = scene->add<Sprite>("S", pictures[static_cast<size_t>(i) % pictures.size()]);
    // Rows of 20: i = 45 is column 5, row 2, at (680, 320).
    s->set_position({60.0 + (i % 20) * 124.0, 100.0 + (i / 20) * 110.0});
    s->set_flip_h(i % 3 == 0);
    if (i % 10 == 0) s->set_rotation(0.2);
  }
  for (int i = 0; i < 50; ++i) {
    auto* l = scene->add<Label>("L", i % 2 ? "Score 12345" : "气球升起来");
    l->set_position({40.0 + (i % 5) * 500.0, 1200.0 + (i / 5) * 20.0});
    l->set_font_size(i % 2 ? 40 : 50);
  }
  tree.change_scene(std::move(scene));
  tree.step();
  // Declared before the renderer, so it is destroyed after it.
  SoftwareTarget target(1920, 1080);
  Renderer renderer(target.sdl, context);
  renderer.fit_output(1920, 1080);
  renderer.draw_tree(tree);  // warm the caches
  for (auto _ : state) {
    renderer.draw_tree(tree);
    renderer.present();
  }
  state.counters["draw_calls"] = static_cast<double>(renderer.stats().draw_calls);
}
BENCHMARK(BM_Frame200Sprites50Labels)->Unit(benchmark::kMillisecond);

// From an empty cache to the first frame showing 100 different SVG pictures. With arg 1 the
// scene's pictures are rasterised on workers before drawing (as draw_tree does on a new scene);
// with 0 each one is rasterised when first drawn.
void BM_ColdStart100Svgs(benchmark::State& state) {
  QuietLog quiet;
  bool parallel = state.range(0) == 1;
  // Context, tree and renderer are rebuilt on each pass so that no picture carries over; building
  // the scene is therefore timed too.
  for (auto _ : state) {
    Context context;
    install_presentation(context, compiled_asset_dir(), "en");
    SceneTree tree(context, std::make_unique<SimulatedClock>(), 1);
    auto scene = std::make_unique<Node2D>("Bench");
    auto pictures = actor_pictures(context.get<AssetLocator>(), 100);
    for (size_t i = 0; i < pictures.size(); ++i) {
      auto* s = scene->add<Sprite>("S", pictures[i]);
      // Rows of 10: i = 99 lands at (2240, 1250).
      s->set_position({80.0 + (i % 10) * 240.0, 80.0 + (i / 10) * 130.0});
    }
    tree.change_scene(std::move(scene));
    tree.step();
    SoftwareTarget target(1920, 1080);
    Renderer renderer(target.sdl, context);
    renderer.fit_output(1920, 1080);
    if (parallel)
      renderer.draw_tree(tree);
    else
      renderer.draw_nodes(tree.root());
    renderer.present();
    state.counters["pictures"] = static_cast<double>(renderer.stats().pictures_rasterised);
  }
}
BENCHMARK(BM_ColdStart100Svgs)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zk
