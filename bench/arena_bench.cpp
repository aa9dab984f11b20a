#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "engine/core/clock.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/render/asset_locator.h"
#include "engine/render/presentation.h"
#include "scene/dev_arena.h"

namespace zk {
namespace {

// Steps `frames` physics frames; the wall time per frame in microseconds.
double step_frames_us(SceneTree& tree, int frames) {
  auto start = std::chrono::steady_clock::now();
  for (int f = 0; f < frames; ++f) tree.step();
  benchmark::DoNotOptimize(tree.frame_count());
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
             .count() /
         frames;
}

// A fresh game of the arena with four bots, stepped once so it is in play.
struct ArenaGame {
  Context ctx;
  SceneTree tree{ctx, std::make_unique<SimulatedClock>(), 7};
  explicit ArenaGame(ArenaLevel::Options o) {
    install_presentation(ctx, compiled_asset_dir(), "en");
    o.humans = 0;
    o.bots = 4;
    tree.change_scene(std::make_unique<ArenaLevel>(o));
    tree.step();
  }
  ArenaLevel* arena() { return static_cast<ArenaLevel*>(tree.current_scene()); }
};

// The arena headless with 4 bot players, 12 monsters (replaced when killed), 10 props and 12
// throwables kept in flight, stepped 10,000 physics frames.
void BM_ArenaStep10kFrames(benchmark::State& state) {
  Log::set_stdout_enabled(false);
  double per_frame_us = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    ArenaLevel::Options o;
    o.monsters = 12;
    o.props = 10;
    o.keep_props = true;
    o.keep_monsters = true;
    o.keep_throwables = 12;
    o.prop_timer = false;
    ArenaGame game(o);
    state.ResumeTiming();
    per_frame_us = step_frames_us(game.tree, 10000);
    state.PauseTiming();
    ArenaLevel* arena = game.arena();
    state.counters["monsters_killed"] = arena->monstersKilled();
    state.counters["throwables_in_flight"] = static_cast<double>(arena->throwable_node_map.size());
    state.ResumeTiming();
  }
  state.counters["us_per_frame"] = per_frame_us;
  Log::set_stdout_enabled(true);
}
BENCHMARK(BM_ArenaStep10kFrames)->Unit(benchmark::kMillisecond)->Iterations(3);

// The arena headless with four bots and a crowd of N monsters (replaced when killed), stepped
// 3,000 physics frames: the cost per frame should grow with the crowd, not with its square.
void BM_ArenaCrowd(benchmark::State& state) {
  Log::set_stdout_enabled(false);
  const int monsters = static_cast<int>(state.range(0));
  double per_frame_us = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    ArenaLevel::Options o;
    o.monsters = monsters;
    o.prop_timer = false;
    ArenaGame game(o);
    state.ResumeTiming();
    per_frame_us = step_frames_us(game.tree, 3000);
  }
  state.counters["us_per_frame"] = per_frame_us;
  Log::set_stdout_enabled(true);
}
BENCHMARK(BM_ArenaCrowd)->Arg(12)->Arg(24)->Arg(48)->Arg(96)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace zk
