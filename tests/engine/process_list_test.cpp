#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/node2d.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/core/tween.h"
#include "tests/engine/tree_fixture.h"

namespace zk {
namespace {

using test::TreeFixture;

// Writes "name:p" for each physics step and "name:f" for each process step it runs, and runs
// a hook (once) in its physics step.
struct Logger : Node {
  Logger(std::string name, std::vector<std::string>* out) : Node(std::move(name)), out(out) {}
  std::vector<std::string>* out;
  std::function<void()> hook;
  void _physics_process(double) override {
    out->push_back(name() + ":p");
    if (auto h = std::move(hook)) {
      hook = nullptr;
      h();
    }
  }
  void _process(double) override { out->push_back(name() + ":f"); }
};

TEST(ProcessListTest, PassesFollowTheTreeAsNodesComeGoMoveAndSwitch) {
  TreeFixture f;
  std::vector<std::string> log;
  Node* scene = f.scene();
  auto* a = scene->add<Logger>("A", &log);
  auto* b = scene->add<Logger>("B", &log);
  auto step = [&] {
    log.clear();
    f.tree.step();
    std::string s;
    for (auto& e : log) s += e + " ";
    return s;
  };
  EXPECT_EQ(step(), "A:p B:p A:f B:f ");
  // Came during the physics pass: waits for the process pass; a child runs after its parent.
  a->hook = [&] { a->add<Logger>("C", &log); };
  EXPECT_EQ(step(), "A:p B:p A:f C:f B:f ");
  // Switched off during a pass: that pass had it already; the next ones skip it.
  a->hook = [&] { b->set_physics_process(false); };
  EXPECT_EQ(step(), "A:p C:p B:p A:f C:f B:f ");
  EXPECT_EQ(step(), "A:p C:p A:f C:f B:f ");
  b->set_physics_process(true);
  b->set_process(false);
  EXPECT_EQ(step(), "A:p C:p B:p A:f C:f ");
  b->set_process(true);
  // Reordered, then taken out and put back elsewhere.
  scene->move_child(b, 0);
  EXPECT_EQ(step(), "B:p A:p C:p B:f A:f C:f ");
  auto owned = scene->remove_child(b);
  EXPECT_EQ(step(), "A:p C:p A:f C:f ");
  a->add_child(std::move(owned));
  EXPECT_EQ(step(), "A:p C:p B:p A:f C:f B:f ");
  // Queued for freeing during the physics pass: runs out this pass, its process pass skips it.
  a->hook = [&] { a->find("C")->queue_free(); };
  EXPECT_EQ(step(), "A:p C:p B:p A:f B:f ");
  EXPECT_EQ(step(), "A:p B:p A:f B:f ");
}

TEST(ProcessListTest, WatchedNodesReportTheirMovesOnceUntilTaken) {
  TreeFixture f;
  Node* scene = f.scene();
  auto* watched = scene->add<Node2D>("Watched");
  auto* other = scene->add<Node2D>("Other");
  watched->add_transform_watch();
  std::vector<Node2D*> moved;
  f.tree.take_moved_nodes(moved);
  EXPECT_TRUE(moved.empty());
  watched->set_position({1, 2});
  watched->set_scale({2, 2});
  watched->set_rotation(0.5);
  watched->set_flip_h(true);
  other->set_position({3, 4});
  f.tree.take_moved_nodes(moved);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0], watched);
  f.tree.take_moved_nodes(moved);
  EXPECT_TRUE(moved.empty());
  // A node that moved and then left the tree is not reported; released watches stop reporting.
  watched->set_global_position({5, 6});
  auto owned = scene->remove_child(watched);
  f.tree.take_moved_nodes(moved);
  EXPECT_TRUE(moved.empty());
  scene->add_child(std::move(owned));
  watched->remove_transform_watch();
  watched->set_position({7, 8});
  f.tree.take_moved_nodes(moved);
  EXPECT_TRUE(moved.empty());
  // Setting what it already has is no move.
  watched->add_transform_watch();
  watched->set_position({7, 8});
  watched->set_scale({2, 2});
  watched->set_rotation(0.5);
  watched->set_flip_h(true);
  f.tree.take_moved_nodes(moved);
  EXPECT_TRUE(moved.empty());
  watched->set_flip_h(false);
  f.tree.take_moved_nodes(moved);
  EXPECT_EQ(moved.size(), 1u);
}

// Nodes whose class keeps the empty hooks cost nothing per frame, but their children still run
// and a class that has its own hook is called as before.
TEST(ProcessListTest, PlainNodesAreLeftOutAndTheirChildrenStillRun) {
  TreeFixture f;
  std::vector<std::string> log;
  Node* scene = f.scene();
  auto* plain = scene->add<Node2D>("Plain");
  plain->add<Logger>("Under", &log);
  scene->add<Logger>("After", &log);
  for (int i = 0; i < 3; ++i) {
    log.clear();
    f.tree.step();
    std::string s;
    for (auto& e : log) s += e + " ";
    EXPECT_EQ(s, "Under:p After:p Under:f After:f ") << i;
  }
  // A plain node moved or switched keeps being left out; the others keep their order.
  plain->set_process(false);
  plain->set_process(true);
  scene->move_child(plain, 1);
  log.clear();
  f.tree.step();
  std::string s;
  for (auto& e : log) s += e + " ";
  EXPECT_EQ(s, "After:p Under:p After:f Under:f ");
}

// Idle timers, tweens and sound players are stepped over; each counts again from the moment it
// has something to do, in the pass under way too when it comes later in the tree.
TEST(ProcessListTest, IdleNodesAreSteppedOverAndWakeWithinThePass) {
  TreeFixture f;
  std::vector<std::string> log;
  Node* scene = f.scene();
  auto* a = scene->add<Logger>("A", &log);
  auto* physics = scene->add<Timer>("Physics");
  auto* idle = scene->add<Timer>("Idle");
  idle->set_callback(Timer::Callback::kIdle);
  auto* tween = scene->add<Tween>("Tween");
  scene->add<Logger>("B", &log);
  for (Timer* t : {physics, idle}) {
    t->timeout.connect([&log, t] { log.push_back(t->name() + ":t"); });
    t->start(SceneTree::kPhysicsDelta * 0.5);  // due at every step
  }
  auto step = [&] {
    log.clear();
    f.tree.step();
    std::string s;
    for (auto& e : log) s += e + " ";
    return s;
  };
  EXPECT_EQ(step(), "A:p Physics:t B:p A:f Idle:t B:f ");
  physics->set_callback(Timer::Callback::kIdle);
  idle->set_callback(Timer::Callback::kPhysics);
  EXPECT_EQ(step(), "A:p Idle:t B:p A:f Physics:t B:f ");
  // Switched in the process pass by the timer before it: counts in that pass already.
  Connection switching = physics->timeout.connect([&] { idle->set_callback(Timer::Callback::kIdle); });
  EXPECT_EQ(step(), "A:p Idle:t B:p A:f Physics:t Idle:t B:f ");
  switching.disconnect();
  physics->stop();
  idle->stop();
  EXPECT_EQ(step(), "A:p B:p A:f B:f ");
  // Started by a node before it in the physics pass: counts in the process pass that follows;
  // a tween given work by a hook before it moves in the same pass, and sleeps once done.
  a->hook = [&] {
    idle->start(SceneTree::kPhysicsDelta * 0.5);
    idle->set_one_shot(true);
    tween->interpolate_callback([&log] { log.push_back("Tween:done"); }, 0.0);
  };
  EXPECT_EQ(step(), "A:p B:p A:f Idle:t Tween:done B:f ");
  EXPECT_EQ(step(), "A:p B:p A:f B:f ");
  EXPECT_FALSE(tween->is_active());
  EXPECT_TRUE(idle->is_stopped());
}

// Whether a node shows is kept between questions, and must follow every show, hide, move to
// another parent and leaving of the tree.
TEST(ProcessListTest, VisibleInTreeFollowsShowsHidesAndMoves) {
  TreeFixture f;
  Node* scene = f.scene();
  auto* top = scene->add<Node2D>("Top");
  auto* mid = top->add<Node2D>("Mid");
  auto* leaf = mid->add<Node2D>("Leaf");
  auto* hidden = scene->add<Node2D>("Hidden");
  hidden->hide();
  EXPECT_TRUE(leaf->is_visible_in_tree());
  top->hide();
  EXPECT_FALSE(leaf->is_visible_in_tree());
  EXPECT_FALSE(mid->is_visible_in_tree());
  top->show();
  EXPECT_TRUE(leaf->is_visible_in_tree());
  mid->hide();
  EXPECT_FALSE(leaf->is_visible_in_tree());
  EXPECT_TRUE(top->is_visible_in_tree());
  mid->show();
  // Moved under a hidden parent and back, and asked while out of the tree.
  auto owned = mid->remove_child(leaf);
  EXPECT_TRUE(leaf->is_visible_in_tree());
  hidden->add_child(std::move(owned));
  EXPECT_FALSE(leaf->is_visible_in_tree());
  hidden->show();
  EXPECT_TRUE(leaf->is_visible_in_tree());
  leaf->hide();
  EXPECT_FALSE(leaf->is_visible_in_tree());
}

}  // namespace
}  // namespace zk
