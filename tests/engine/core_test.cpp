/*
 * Checks the engine's core without a window: easing, tweens, coroutine scripts, timers, signals,
 * node lifetimes, scene changes, random numbers and per-context services. Tests that need time or
 * a tree build a TreeFixture, hang nodes under its scene and advance it by hand, so nothing moves
 * between calls to step or step_frames. A step is 1/60 s of simulated time, and durations are
 * checked by counting frames, for example 45 frames for 0.75 s. Small node types and coroutines
 * record what happened in counters or string logs, which the test then compares.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/context.h"
#include "engine/core/easing.h"
#include "engine/core/node2d.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/core/tween.h"
#include "tests/engine/tree_fixture.h"

namespace zk {
namespace {

using test::TreeFixture;

TEST(Easing, EndsAndMidpointsOfEveryCurve) {
  struct Case {
    Trans trans;
    Ease ease;
    double mid;
  };
  // Expected values at t = 0.5. Quad in gives 0.5² = 0.25 and cubic in 0.5³ = 0.125; the out
  // curves mirror them, 1 - 0.25 = 0.75 and 1 - 0.125 = 0.875. In-and-out curves are symmetric, so
  // their midpoint is 0.5 whatever the transition.
  const Case cases[] = {
      {Trans::kLinear, Ease::kIn, 0.5},     {Trans::kLinear, Ease::kOut, 0.5},
      {Trans::kLinear, Ease::kInOut, 0.5},  {Trans::kSine, Ease::kIn, 1 - std::cos(M_PI / 4)},
      {Trans::kSine, Ease::kOut, std::sin(M_PI / 4)}, {Trans::kSine, Ease::kInOut, 0.5},
      {Trans::kQuad, Ease::kIn, 0.25},      {Trans::kQuad, Ease::kOut, 0.75},
      {Trans::kQuad, Ease::kInOut, 0.5},    {Trans::kCubic, Ease::kIn, 0.125},
      {Trans::kCubic, Ease::kOut, 0.875},   {Trans::kCubic, Ease::kInOut, 0.5},
  };
  for (const Case& c : cases) {
    // The expectations are shared by the whole table, so a failure needs the two enum values to
    // tell which curve broke.
    SCOPED_TRACE(testing::Message() << int(c.trans) << "/" << int(c.ease));
    EXPECT_DOUBLE_EQ(ease(0.0, c.trans, c.ease), 0.0);
    EXPECT_DOUBLE_EQ(ease(1.0, c.trans, c.ease), 1.0);
    EXPECT_NEAR(ease(0.5, c.trans, c.ease), c.mid, 1e-12);
  }
  // In-and-out curves are slow at both ends: a quarter of the way is less than a quarter done.
  EXPECT_NEAR(ease(0.25, Trans::kQuad, Ease::kInOut), 0.125, 1e-12);
  // The first half of cubic in-and-out is 4t³: 4 × 0.25³ = 0.0625. For quad it is 2t², which gives
  // the 0.125 above.
  EXPECT_NEAR(ease(0.25, Trans::kCubic, Ease::kInOut), 0.0625, 1e-12);
}

TEST(TweenTest, DelayThenInterpolationThenCompletionSignals) {
  TreeFixture f;
  auto* tween = f.scene()->add<Tween>();
  // A value outside the 0 to 100 range, so the test can tell "setter not called yet" from "setter
  // called with the start value".
  double value = -1;
  std::vector<Tween::Id> completed;
  int all = 0;
  tween->tween_completed.connect([&](Tween::Id id) { completed.push_back(id); });
  tween->tween_all_completed.connect([&] { ++all; });
  // Half a second of delay plus one second of motion ends at 1.5 s, which is the 15 + 30 + 45 = 90
  // frames stepped below. The delay comes on top of the duration and is not part of it.
  auto a = tween->interpolate([&](double v) { value = v; }, 0, 100, 1.0, Trans::kLinear,
                              Ease::kIn, 0.5);
  double other = 0;
  auto b = tween->interpolate([&](double v) { other = v; }, 0, 10, 0.5);
  f.tree.step_frames(15);  // 0.25 s: a is still in its delay
  EXPECT_EQ(value, -1);
  f.tree.step_frames(30);  // 0.75 s: b finished, a a quarter of the way
  EXPECT_EQ(completed, std::vector<Tween::Id>{b});
  EXPECT_DOUBLE_EQ(other, 10);
  EXPECT_NEAR(value, 25, 1e-6);
  // One interpolation ending is not enough: the all-completed signal waits until the last one is
  // done, and then comes once.
  EXPECT_EQ(all, 0);
  f.tree.step_frames(45);
  EXPECT_DOUBLE_EQ(value, 100);
  EXPECT_EQ(completed, (std::vector<Tween::Id>{b, a}));
  EXPECT_EQ(all, 1);
  EXPECT_FALSE(tween->is_active());
}

struct Scripted : Node2D {
  using Node2D::Node2D;
  std::vector<std::string> trace;
};

// Runs as a coroutine: the part before the first co_await executes inside run() itself, which is
// why "start" is in the trace before any frame. The two interpolations run side by side, so
// all_finished() resumes after the longer one, at 1.0 s, not after their sum of 1.5 s.
Task fade_script(Scripted* self, Tween* tween) {
  self->trace.push_back("start");
  tween->interpolate([self](double v) { self->set_opacity(v); }, 0, 1, 0.5);
  tween->interpolate([self](double v) { self->set_position({v, 0}); }, 0, 100, 1.0);
  co_await tween->all_finished();
  self->trace.push_back("faded");
  co_await self->wait(1.0);
  self->trace.push_back("waited");
}

TEST(Script, WaitsForEveryInterpolationThenForTime) {
  TreeFixture f;
  auto* s = f.scene()->add<Scripted>("S");
  auto* tween = s->add<Tween>();
  s->run(fade_script(s, tween));
  EXPECT_EQ(s->trace, std::vector<std::string>{"start"});
  f.tree.step_frames(59);
  EXPECT_EQ(s->trace.size(), 1u);
  f.tree.step();  // 1.0 s: the longer interpolation ends
  EXPECT_EQ(s->trace.back(), "faded");
  EXPECT_DOUBLE_EQ(s->position().x, 100);
  // The script's wait starts counting at the frame that resumed it, so it needs a full 60 frames
  // from here: 59 leave it pending and one more ends it.
  f.tree.step_frames(59);
  EXPECT_EQ(s->trace.back(), "faded");
  f.tree.step();
  EXPECT_EQ(s->trace.back(), "waited");
  EXPECT_EQ(s->running_task_count(), 0u);
}

Task long_wait(Scripted* self, bool* resumed) {
  co_await self->wait(2.0);
  *resumed = true;
}

// A task belongs to the node that runs it. Freeing the node halfway through the 2 s wait must also
// drop the tree's pending wait; otherwise the tree would later resume a coroutine whose node is
// gone. The 120 frames afterwards go well past the original deadline.
TEST(Script, FreedOwnerDestroysTaskWithoutResuming) {
  TreeFixture f;
  auto* s = f.scene()->add<Scripted>("S");
  bool resumed = false;
  s->run(long_wait(s, &resumed));
  EXPECT_EQ(f.tree.pending_wait_count(), 1u);
  f.tree.step_frames(60);
  s->queue_free();
  f.tree.step();
  EXPECT_EQ(f.tree.pending_wait_count(), 0u);
  f.tree.step_frames(120);
  EXPECT_FALSE(resumed);
}

Task paused_wait(Scripted* self, int* stage, bool always) {
  if (always)
    co_await self->wait_always(1.0);
  else
    co_await self->wait(1.0);
  *stage = 1;
}

TEST(Script, WaitsHonourPauseUnlessAskedNotTo) {
  TreeFixture f;
  auto* s = f.scene()->add<Scripted>("S");
  int normal = 0, always = 0;
  s->run(paused_wait(s, &normal, false));
  s->run(paused_wait(s, &always, true));
  f.tree.set_paused(true);
  // Frames still run while the tree is paused. Only wait_always() counts them; the plain wait
  // makes no progress and needs its whole second after the pause.
  f.tree.step_frames(61);
  EXPECT_EQ(normal, 0);
  EXPECT_EQ(always, 1);
  f.tree.set_paused(false);
  f.tree.step_frames(61);
  EXPECT_EQ(normal, 1);
}

// Adds 1, 10 and 100 at successive stages across this task and its caller, so the digits of the
// total show which stages ran and that none ran twice.
Task wait_signal(Scripted* self, Signal<int>* sig, int* got) {
  co_await Node::until(*sig);
  *got += 1;
  co_await self->wait(0.1);
  *got += 10;
}

Task outer_script(Scripted* self, Signal<int>* sig, int* got) {
  co_await wait_signal(self, sig, got);
  *got += 100;
}

TEST(Script, AwaitsSignalsAndSubScripts) {
  TreeFixture f;
  auto* s = f.scene()->add<Scripted>("S");
  Signal<int> sig;
  int got = 0;
  s->run(outer_script(s, &sig, &got));
  f.tree.step_frames(10);
  EXPECT_EQ(got, 0);
  // Emitting resumes the waiting coroutine inside emit(), so the count changes without a frame
  // passing. The 0.1 s wait then takes 6 frames, and the outer script continues in the same frame
  // in which the inner one ends: 1 + 10 + 100 = 111.
  sig.emit(3);
  EXPECT_EQ(got, 1);
  sig.emit(3);  // the awaiter was one-shot
  EXPECT_EQ(got, 1);
  f.tree.step_frames(6);
  EXPECT_EQ(got, 111);
}

TEST(TimerTest, RepeatsAndStopsWhilePausedUnlessAlways) {
  TreeFixture f;
  auto* t = f.scene()->add<Timer>();
  auto* keep = f.scene()->add<Timer>();
  keep->set_pause_mode(PauseMode::kAlways);
  int fired = 0, kept = 0;
  t->timeout.connect([&] { ++fired; });
  keep->timeout.connect([&] { ++kept; });
  t->start(0.5);
  keep->start(0.5);
  f.tree.step_frames(60);
  EXPECT_EQ(fired, 2);
  f.tree.set_paused(true);
  f.tree.step_frames(60);
  EXPECT_EQ(fired, 2);
  EXPECT_EQ(kept, 4);
  f.tree.set_paused(false);
  t->set_one_shot(true);
  // Starting again with one-shot set replaces the repeating half-second period: in the next 60
  // frames a repeating 0.25 s timer would fire four times, this one fires once and stops.
  t->start(0.25);
  f.tree.step_frames(60);
  EXPECT_EQ(fired, 3);
  EXPECT_TRUE(t->is_stopped());
}

TEST(SignalTest, FreedListenerIsSkippedAndDisconnectDuringEmitIsSafe) {
  TreeFixture f;
  Signal<int> sig;
  auto* listener = f.scene()->add<Node>("L");
  int a = 0, b = 0, c = 0;
  sig.connect(listener, [&](int v) { a += v; });
  // Declared before the connect call because the listener captures it by reference and disconnects
  // through it while the signal is being emitted.
  Connection cb;
  cb = sig.connect([&](int v) {
    b += v;
    cb.disconnect();  // disconnects itself mid-emit
  });
  sig.connect([&](int v) { c += v; });
  sig.emit(1);
  EXPECT_EQ(a + b + c, 3);
  listener->queue_free();
  f.tree.step();
  sig.emit(1);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(c, 2);
  // Of three connections only the last survives: the second disconnected itself, and the one tied
  // to the freed node is dropped as well as skipped.
  EXPECT_EQ(sig.connection_count(), 1u);
}

TEST(SignalTest, EmitterDestroyedByItsListener) {
  auto sig = std::make_unique<Signal<>>();
  int after = 0;
  // Destroys the signal while its emit() is still on the stack. The emission has to stop there
  // without touching the dead object, so the second listener is not reached.
  sig->connect([&] { sig.reset(); });
  sig->connect([&] { ++after; });
  sig->emit();
  EXPECT_EQ(after, 0);
}

struct Counter : Node {
  using Node::Node;
  // Must point at a counter before the first step, since each physics pass increments through it.
  int* frames;
  std::vector<Node*> to_free;
  void _physics_process(double) override {
    ++*frames;
    for (Node* n : to_free) n->queue_free();
  }
};

TEST(NodeTest, DeferredFreeDuringIterationAndHandles) {
  TreeFixture f;
  int a = 0, b = 0;
  auto* first = f.scene()->add<Counter>("A");
  auto* second = f.scene()->add<Counter>("B");
  first->frames = &a;
  second->frames = &b;
  // The first node asks for both itself and its later sibling to be freed from inside the pass.
  // The request only takes effect at the frame's end, so neither the running method nor the
  // sibling's turn is cut short.
  first->to_free = {second, first};
  NodeRef<Counter> ref_b = second->ref<Counter>();
  f.tree.step();
  // Freed at the end of the frame: B still ran this frame.
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  EXPECT_FALSE(ref_b);
  EXPECT_EQ(f.scene()->child_count(), 0u);
  f.tree.step();
  EXPECT_EQ(a, 1);
}

struct Destroyer : Node {
  using Node::Node;
  Node* victim = nullptr;
  void _physics_process(double) override {
    // remove_child() hands back ownership, and resetting that pointer destroys the node
    // immediately, unlike queue_free(). The victim must be a sibling; clearing the pointer
    // afterwards keeps later frames from using it.
    if (victim) parent()->remove_child(victim).reset();  // destroyed at once, mid-pass
    victim = nullptr;
  }
};

TEST(NodeTest, NodeDestroyedDuringThePassIsNotVisited) {
  TreeFixture f;
  // Added before its victim so that it is processed first. The pass must then skip the node that
  // vanished, leaving its counter at 0.
  auto* d = f.scene()->add<Destroyer>("D");
  int frames = 0;
  auto* c = f.scene()->add<Counter>("C");
  c->frames = &frames;
  d->victim = c;
  f.tree.step();
  EXPECT_EQ(frames, 0);
  EXPECT_EQ(f.scene()->child_count(), 1u);
}

TEST(NodeTest, PathLookupAndUniqueNames) {
  TreeFixture f;
  auto* ui = f.scene()->add<Node>("UI");
  auto* menu = ui->add<Node>("MainMenu");
  auto* button = menu->add<Node2D>("LocalGameButton");
  auto* dup = menu->add<Node2D>("LocalGameButton");
  EXPECT_EQ(f.scene()->find("UI/MainMenu/LocalGameButton"), button);
  EXPECT_EQ(button->find("../.."), ui);
  EXPECT_EQ(f.scene()->find("UI/Missing/X"), nullptr);
  // A second sibling with the same name is renamed on being added, so paths stay unambiguous; the
  // first keeps its name.
  EXPECT_NE(dup->name(), button->name());
  EXPECT_EQ(f.scene()->find_as<Node2D>("UI/MainMenu/" + dup->name()), dup);
}

TEST(NodeTest, GlobalTransformMirrorsAndModulates) {
  Node2D parent;
  parent.set_position({100, 50});
  parent.set_flip_h(true);
  parent.set_opacity(0.5);
  auto* child = parent.add<Node2D>("C");
  child->set_position({10, 5});
  child->set_opacity(0.5);
  // The flipped parent mirrors the child's x offset but not y: 100 - 10 = 90 and 50 + 5 = 55.
  // Opacities multiply, 0.5 × 0.5 = 0.25. Setting a global position inverts this: 100 - 80 = 20
  // and 60 - 50 = 10.
  EXPECT_EQ(child->global_position(), Vec2(90, 55));
  EXPECT_TRUE(child->global_flip_h());
  EXPECT_DOUBLE_EQ(child->global_modulate().a, 0.25);
  child->set_global_position({80, 60});
  EXPECT_EQ(child->position(), Vec2(20, 10));
}

struct Lifecycle : Node {
  Lifecycle(std::string n, std::vector<std::string>* log) : Node(std::move(n)), log_(log) {}
  ~Lifecycle() override { log_->push_back("free " + name()); }
  void _enter_tree() override { log_->push_back("enter " + name()); }
  void _ready() override { log_->push_back("ready " + name()); }
  void _exit_tree() override { log_->push_back("exit " + name()); }
  std::vector<std::string>* log_;
};

TEST(SceneTreeTest, SceneChangeIsDeferredAndFreesTheOldScene) {
  std::vector<std::string> log;  // outlives the tree, whose nodes write to it
  TreeFixture f;
  auto first = std::make_unique<Lifecycle>("One", &log);
  first->add<Lifecycle>("Child", &log);
  f.tree.change_scene(std::move(first));
  f.tree.step();
  // Parents enter before their children but become ready after them, so _ready() can rely on the
  // children being ready.
  EXPECT_EQ(log, (std::vector<std::string>{"enter One", "enter Child", "ready Child", "ready One"}));
  log.clear();
  NodeRef<Node> old = f.tree.current_scene()->ref();
  f.tree.change_scene([&] { return std::make_unique<Lifecycle>("Two", &log); });
  EXPECT_TRUE(old);  // nothing changes until the end of the frame
  f.tree.step();
  EXPECT_FALSE(old);
  // Leaving runs children first, while destruction logs the parent first, because a node's
  // children are released only after its own destructor body. The old scene is gone entirely
  // before the new one enters.
  EXPECT_EQ(log, (std::vector<std::string>{"exit Child", "exit One", "free One", "free Child",
                                           "enter Two", "ready Two"}));
  EXPECT_EQ(f.tree.current_scene()->name(), "Two");
}

TEST(SceneTreeTest, PersistentNodesSurviveSceneChanges) {
  TreeFixture f;
  auto* overlay = f.tree.add_persistent_node<Node>("Overlay");
  f.scene();
  f.tree.change_scene(std::make_unique<Node>("Next"));
  f.tree.step();
  EXPECT_EQ(f.tree.root()->find("Overlay"), overlay);
  EXPECT_EQ(f.tree.root()->child(0), overlay);
}

TEST(SceneTreeTest, TwoGamesSideBySideKeepTheirOwnState) {
  struct Score {
    int value = 0;
  };
  TreeFixture host, guest;
  host.context.emplace<Score>().value = 1;
  guest.context.emplace<Score>().value = 2;
  auto* a = host.scene()->add<Node>("A");
  auto* b = guest.scene()->add<Node>("B");
  EXPECT_EQ(a->context()->get<Score>().value, 1);
  EXPECT_EQ(b->context()->get<Score>().value, 2);
  host.tree.set_paused(true);
  EXPECT_FALSE(a->can_process());
  EXPECT_TRUE(b->can_process());
  host.tree.step_frames(30);
  // A paused tree still advances its clock: 30 frames give 0.5 s, on top of the one frame already
  // spent by the time the fixture's scene is in place. The guest shows that single frame alone.
  EXPECT_NEAR(host.tree.time(), 0.5 + 1.0 / 60, 1e-9);
  EXPECT_NEAR(guest.tree.time(), 1.0 / 60, 1e-9);
}

TEST(RandomTest, ReseedRepeatsAndRangesHoldTheirEnds) {
  Random r(7);
  std::vector<int64_t> first;
  for (int i = 0; i < 5; ++i) first.push_back(r.randi_range(1, 6));
  r.seed(7);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(r.randi_range(1, 6), first[i]);
  bool lo = false, hi = false;
  // Integer ranges include both ends, while randf() excludes 1.0. With four possible values, 2000
  // draws make missing an end practically impossible, and the fixed seed makes the outcome
  // repeatable.
  for (int i = 0; i < 2000; ++i) {
    int64_t v = r.randi_range(0, 3);
    ASSERT_GE(v, 0);
    ASSERT_LE(v, 3);
    lo |= v == 0;
    hi |= v == 3;
    double d = r.randf();
    ASSERT_GE(d, 0.0);
    ASSERT_LT(d, 1.0);
  }
  EXPECT_TRUE(lo && hi);
}

// Services by type: each context holds its own, a removed one is gone, and a type nobody has
// registered anywhere is simply not found.
TEST(ContextTest, ServicesByTypePerContext) {
  struct Service {
    int value = 0;
  };
  struct Unregistered {};
  Context a, b;
  Service& in_a = a.emplace<Service>(Service{1});
  Service elsewhere{2};
  // Registers the caller's own object, not a copy, as the address check below shows, so it has to
  // outlive its use through the context. Providing a null pointer takes it out again without
  // affecting the other context.
  b.provide(&elsewhere);
  EXPECT_EQ(a.find<Service>(), &in_a);
  EXPECT_EQ(b.find<Service>(), &elsewhere);
  EXPECT_EQ(a.find<Unregistered>(), nullptr);
  b.provide<Service>(nullptr);
  EXPECT_EQ(b.find<Service>(), nullptr);
  EXPECT_EQ(a.get<Service>().value, 1);
}

}  // namespace
}  // namespace zk
