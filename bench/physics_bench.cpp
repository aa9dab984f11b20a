#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/clock.h"
#include "engine/core/context.h"
#include "engine/core/node2d.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/area.h"
#include "engine/physics/collision_shape.h"
#include "engine/physics/kinematic_body.h"
#include "engine/physics/static_body.h"

namespace zk {
namespace {

// A flapping, gliding, walking body like a player: gravity, random flaps and turns, wrap-around.
class Flyer : public KinematicBody {
 public:
  Flyer(uint64_t seed, bool physics) : KinematicBody("Flyer"), seed_(seed), physics_(physics) {}
  int hits = 0;

 protected:
  void _physics_process(double) override {
    seed_ = seed_ * 6364136223846793005ull + 1442695040888963407ull;
    const uint64_t r = seed_ >> 33;
    if (r % 90 == 0) dir_ = -dir_;
    velocity_.x += (dir_ * 250 - velocity_.x) * 0.02;
    velocity_.y += 10;
    if (position().y > 900 || r % 3 == 0) velocity_.y -= 18;
    if (physics_)
      velocity_ = move_and_slide(velocity_);
    else
      set_position(position() + velocity_ * SceneTree::kPhysicsDelta);
    if (is_on_floor() || is_on_wall()) ++hits;
    Vec2 p = position();
    if (p.x < 0) p.x += 2560;
    if (p.x >= 2560) p.x -= 2560;
    if (p.y > 1500 || p.y < -200) p.y = 100;
    set_position(p);
  }

 private:
  uint64_t seed_;
  bool physics_;
  double dir_ = 1;
  Vec2 velocity_;
};

// 8 kinematic bodies, 40 static shapes and 200 areas, stepped 10,000 headless frames. With
// range 0 the same tree is built of plain nodes and bodies that do not collide: the tree's own
// share of the cost.
void BM_Physics10kFrames(benchmark::State& state) {
  const bool physics = state.range(0) != 0;
  int64_t notifications = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Context ctx;
    SceneTree tree(ctx, std::make_unique<SimulatedClock>(), 1);
    auto scene = std::make_unique<Node2D>("Level");
    Node2D* level = scene.get();
    tree.change_scene(std::move(scene));
    tree.step();
    // Ground, ledges and cliffs: 40 static shapes in 10 bodies.
    for (int b = 0; b < 10; ++b) {
      Node2D* s = physics ? level->add<StaticBody>("Platform") : level->add<Node2D>("Platform");
      s->set_position({128.0 + 256.0 * b, 300.0 + 100.0 * (b % 9)});
      for (int k = 0; k < 4; ++k)
        s->add_child(CollisionShape::rect({60, 20}, {-90.0 + 60.0 * k, 0}));
    }
    int64_t count = 0;
    auto on_area = [&count](Area*) { ++count; };
    auto on_body = [&count](PhysicsBody*) { ++count; };
    // Each body carries two balloons and a trample area, like a player: 24 areas.
    for (int i = 0; i < 8; ++i) {
      auto* f = level->add<Flyer>(static_cast<uint64_t>(i + 1), physics);
      f->set_position({320.0 * i + 40, 100});
      f->add_rect_shape({50, 70});
      if (!physics) f->set_collision_mask(0);
      for (int k = 0; k < 3; ++k) {
        auto* a = f->add<Area>(k == 2 ? "TrampleArea" : "BalloonArea");
        if (!physics) a->set_monitoring(false), a->set_monitorable(false);
        a->add_circle_shape(k == 2 ? 20 : 28, {k == 2 ? 0.0 : (k == 0 ? -30.0 : 30.0),
                                               k == 2 ? 40.0 : -80.0});
        a->area_entered.connect(on_area);
        a->area_exited.connect(on_area);
      }
    }
    // 176 more: monster areas, chase areas, props and slabs, half of them detecting bodies.
    for (int i = 0; i < 176; ++i) {
      auto* a = level->add<Area>("Area");
      a->set_position({(i * 733) % 2560 * 1.0, 80.0 + (i * 397) % 1200});
      if (i % 4 == 0)
        a->add_rect_shape({160, 120});
      else
        a->add_circle_shape(24);
      a->set_monitoring(physics && i % 2 == 0);
      a->set_monitorable(physics);
      a->body_entered.connect(on_body);
      a->body_exited.connect(on_body);
      a->area_entered.connect(on_area);
    }
    tree.step();
    state.ResumeTiming();
    for (int f = 0; f < 10000; ++f) tree.step();
    notifications += count;
    benchmark::DoNotOptimize(count);
  }
  const double frames = 10000.0 * static_cast<double>(state.iterations());
  state.counters["us_per_frame"] = benchmark::Counter(
      frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
  state.counters["notifications_per_frame"] = static_cast<double>(notifications) / frames;
}
BENCHMARK(BM_Physics10kFrames)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zk
