/*
 * Measures what stepping the scene tree costs with nothing drawn: the tree is built on a simulated
 * clock while the timer is paused, then stepped in bulk.
 */
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/clock.h"
#include "engine/core/context.h"
#include "engine/core/node2d.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"

namespace zk {
namespace {

// A tree of 1,000 nodes with 100 tweens that keep running, stepped 10,000 headless frames.
void BM_TreeStep10kFrames(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Context ctx;
    SceneTree tree(ctx, std::make_unique<SimulatedClock>(), 1);
    auto scene = std::make_unique<Node2D>("Scene");
    // Taken before the move below empties `scene`; the groups are added through it.
    Node2D* s = scene.get();
    tree.change_scene(std::move(scene));
    tree.step();
    // Each group brings itself, 8 nodes and a tween: 100 * 10, plus the scene, is 1,001.
    for (int g = 0; g < 100; ++g) {
      auto* group = s->add<Node2D>("G");
      for (int i = 0; i < 8; ++i) group->add<Node2D>("N");
      auto* tween = group->add<Tween>();
      tween->interpolate([group](double v) { group->set_opacity(v); }, 0.0, 1.0, 1e6);
    }
    state.ResumeTiming();
    for (int f = 0; f < 10000; ++f) tree.step();
    benchmark::DoNotOptimize(tree.frame_count());
  }
  // Divided by the measured time: 3 iterations in 2 s give 15,000.
  state.counters["frames_per_s"] =
      benchmark::Counter(10000.0 * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TreeStep10kFrames)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zk
