#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/core/node2d.h"
#include "engine/physics/area.h"
#include "engine/physics/collision_shape.h"
#include "engine/physics/kinematic_body.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/static_body.h"
#include "tests/engine/tree_fixture.h"

namespace zk {
namespace {

using test::TreeFixture;

// Bodies that other bodies bump into: each mover meets them where they are at the moment it
// moves, however they got there (their own move, a parent's, a new outline).
struct Crowd : TreeFixture {
  Node2D* level = scene<Node2D>();

  KinematicBody* body(Node* parent, Vec2 at, Vec2 size, std::string name) {
    auto* k = parent->add<KinematicBody>(std::move(name));
    k->set_position(at);
    k->add_rect_shape(size);
    return k;
  }
  // What a 20 x 20 probe meets moving 200 px to the right from `from`.
  static std::string met(KinematicBody* probe, Vec2 from) {
    probe->set_position(from);
    auto hit = probe->move_and_collide({200, 0});
    probe->set_position(from);
    if (!hit || !hit->get_collider()) return "";
    return hit->get_collider()->name();
  }
};

TEST(MovingBodiesTest, MoversMeetBodiesWhereTheirParentsPutThemNow) {
  Crowd c;
  auto* probe = c.body(c.level, {0, 0}, {20, 20}, "Probe");
  auto* group = c.level->add<Node2D>("Group");
  auto* pivot = group->add<Node2D>("Pivot");
  pivot->add<Node>("Plain");  // a plain node between: it carries no transform
  auto* target = c.body(pivot->find("Plain"), {0, 0}, {40, 40}, "Target");
  pivot->set_position({3000, 3000});
  EXPECT_EQ(Crowd::met(probe, {0, 0}), "");
  // Moved in by its parent, by a grandparent, then far across the level and back.
  pivot->set_position({150, 0});
  EXPECT_EQ(Crowd::met(probe, {0, 0}), "Target");
  pivot->set_position({0, 0});
  group->set_position({150, 0});
  EXPECT_EQ(Crowd::met(probe, {0, 0}), "Target");
  group->set_position({0, 0});
  pivot->set_global_position({-2400, 900});
  EXPECT_EQ(Crowd::met(probe, {0, 0}), "");
  EXPECT_EQ(Crowd::met(probe, {-2550, 900}), "Target");
  // Mirrored and scaled parents move the shapes too.
  target->set_position({100, 0});
  pivot->set_position({0, 0});
  EXPECT_EQ(Crowd::met(probe, {-150, 0}), "");
  pivot->set_flip_h(true);
  EXPECT_EQ(Crowd::met(probe, {-150, 0}), "Target");
  pivot->set_flip_h(false);
  pivot->set_scale({0.1, 0.1});
  EXPECT_EQ(Crowd::met(probe, {-150, 0}), "Target");
  pivot->set_scale({1, 1});
  // A move between two motions in one step counts for the second.
  EXPECT_EQ(Crowd::met(probe, {-150, 0}), "");
  target->set_position({-50, 0});
  EXPECT_EQ(Crowd::met(probe, {-150, 0}), "Target");
}

// The mover itself under parents that move, scale and mirror between its motions (with and
// without a step between): it starts where it is now, its motion lands in its parent's space,
// and an area meets it where it ends up.
TEST(MovingBodiesTest, AMoverStartsWhereItsParentsPutItAndEndsInTheirSpace) {
  Crowd c;
  auto* wall = c.level->add<StaticBody>("Wall");
  wall->set_position({300, 0});
  wall->add_rect_shape({20, 400});
  auto* group = c.level->add<Node2D>("Group");
  auto* pivot = group->add<Node2D>("Pivot");
  auto* mover = c.body(pivot, {0, 0}, {20, 20}, "Mover");
  auto* area = c.level->add<Area>("Watch");
  area->add_rect_shape({30, 30});
  auto stops_at = [&](bool step_first) {
    if (step_first) c.tree.step();
    mover->set_position({0, 0});
    auto hit = mover->move_and_collide({1000, 0});
    return hit && hit->get_collider() == wall ? mover->global_position().x : 1e9;
  };
  struct Case {
    Vec2 group_at, pivot_at, pivot_scale;
    bool flip;
    double local_x;  // where the mover ends in its parent's space
  };
  // The wall's face is at 290: a 20 px mover stops with its centre at 280, a doubled one at 270.
  const Case cases[] = {
      {{0, 0}, {0, 0}, {1, 1}, false, 280},    {{0, 0}, {-100, 0}, {1, 1}, false, 380},
      {{-50, 0}, {-100, 0}, {1, 1}, false, 430}, {{0, 0}, {-100, 0}, {2, 2}, false, 185},
      {{0, 0}, {-100, 0}, {1, 1}, true, -380},
  };
  for (bool step_first : {false, true}) {
    for (const Case& k : cases) {
      group->set_position(k.group_at);
      pivot->set_position(k.pivot_at);
      pivot->set_scale(k.pivot_scale);
      pivot->set_flip_h(k.flip);
      const double want = 290 - 10 * k.pivot_scale.x;
      EXPECT_NEAR(stops_at(step_first), want, 1e-6) << k.local_x << " " << step_first;
      EXPECT_NEAR(mover->position().x, k.local_x, 1e-6) << k.local_x << " " << step_first;
      area->set_position({want, 0});
      c.tree.step();
      auto held = area->get_overlapping_bodies();
      EXPECT_TRUE(std::find(held.begin(), held.end(), mover) != held.end()) << k.local_x;
    }
  }
}

TEST(MovingBodiesTest, OutlinesShapesVisibilityAndLeavingCountAtOnce) {
  Crowd c;
  auto* probe = c.body(c.level, {0, 0}, {20, 20}, "Probe");
  auto* target = c.body(c.level, {150, 200}, {40, 40}, "Target");
  auto* shape = target->shapes().front();
  EXPECT_EQ(Crowd::met(probe, {0, 0}), "");
  shape->set_rect({40, 420});  // grown down to the probe's path
  EXPECT_EQ(Crowd::met(probe, {0, 0}), "Target");
  shape->set_disabled(true);
  EXPECT_EQ(Crowd::met(probe, {0, 0}), "");
  shape->set_disabled(false);
  target->hide();
  EXPECT_EQ(Crowd::met(probe, {0, 0}), "");
  target->show();
  shape->set_position({0, 300});  // the shape's own move
  EXPECT_EQ(Crowd::met(probe, {0, 0}), "");
  // A second shape that came later, then the body gone from the tree.
  target->add_circle_shape(20, {0, -200});
  EXPECT_EQ(Crowd::met(probe, {0, 0}), "Target");
  auto owned = c.level->remove_child(target);
  EXPECT_EQ(Crowd::met(probe, {0, 0}), "");
  c.level->add_child(std::move(owned));
  EXPECT_EQ(Crowd::met(probe, {0, 0}), "Target");
  // New bounds file everything again.
  PhysicsWorld::of(c.tree).set_bounds({-100, -100, 500, 500});
  EXPECT_EQ(Crowd::met(probe, {0, 0}), "Target");
  target->set_position({5000, 5000});
  EXPECT_EQ(Crowd::met(probe, {0, 0}), "");
}

TEST(MovingBodiesTest, OneOfTwoShapesSwitchedCountsAtOnceForMoversAndAreas) {
  Crowd c;
  auto* probe = c.body(c.level, {0, 0}, {20, 20}, "Probe");
  auto* target = c.body(c.level, {150, 0}, {40, 40}, "Target");
  auto* in_the_way = target->shapes().front();
  target->add_rect_shape({40, 40}, {0, 2000});  // stays on, far from both
  auto* area = c.level->add<Area>("Watch");
  area->add_rect_shape({30, 30});
  area->set_position({150, 0});
  auto area_holds_target = [&] {
    c.tree.step();
    auto held = area->get_overlapping_bodies();
    return std::find(held.begin(), held.end(), target) != held.end();
  };
  for (bool off : {false, true, false}) {
    in_the_way->set_disabled(off);
    EXPECT_EQ(Crowd::met(probe, {0, 0}), off ? "" : "Target") << off;
    EXPECT_EQ(area_holds_target(), !off) << off;
  }
}

TEST(MovingBodiesTest, EqualContactsGoToTheBodyThatCameFirst) {
  // Two bodies side by side stop the probe at the same depth: the first to enter the tree is
  // the collider, wherever the two sit in the grid (the later one here lies in an earlier row).
  for (bool first_above : {false, true}) {
    Crowd c;
    auto* probe = c.body(c.level, {0, 300}, {20, 60}, "Probe");
    const Vec2 a{100, first_above ? 240.0 : 330.0};
    const Vec2 b{100, first_above ? 330.0 : 240.0};
    c.body(c.level, a, {20, 100}, "First");
    c.body(c.level, b, {20, 100}, "Second");
    EXPECT_EQ(Crowd::met(probe, {0, 300}), "First") << first_above;
  }
}

TEST(MovingBodiesTest, ACrowdMeetsTheNeighbourInItsWayOnly) {
  // A column of movers, each with a neighbour to its right; everyone moves right every step, a
  // few teleport across the level, and each one meets exactly its own neighbour.
  Crowd c;
  std::vector<KinematicBody*> movers, neighbours;
  for (int i = 0; i < 40; ++i) {
    const double y = i * 70.0;
    movers.push_back(c.body(c.level, {0, y}, {20, 20}, "M" + std::to_string(i)));
    neighbours.push_back(c.body(c.level, {200, y}, {20, 20}, "N" + std::to_string(i)));
  }
  for (int step = 0; step < 30; ++step) {
    for (int i = 0; i < 40; ++i) {
      Vec2 at{step * 40.0 + (i % 7 == 0 ? 3000.0 : 0.0), i * 70.0};
      neighbours[i]->set_position(at + Vec2{150, 0});
      movers[i]->set_position(at);
      auto hit = movers[i]->move_and_collide({300, 0});
      ASSERT_TRUE(hit) << step << " " << i;
      EXPECT_EQ(hit->get_collider(), neighbours[i]) << step << " " << i;
      EXPECT_NEAR(movers[i]->position().x, at.x + 130, 1e-6);
    }
    c.tree.step();
  }
}

// Level geometry is filed once and kept; every way it can change must still count at once, for
// movers and for areas: sliding a little (within its cells), sliding far (into other cells),
// moved by a parent, its shape switched off and on, its layer changed.
TEST(MovingBodiesTest, LevelGeometryIsMetWhereItIsNowHoweverItGotThere) {
  Crowd c;
  auto* probe = c.body(c.level, {0, 0}, {20, 20}, "Probe");
  auto* holder = c.level->add<Node2D>("Holder");
  auto* bar = holder->add<StaticBody>("Bar");
  bar->set_position({150, 0});
  auto* shape = bar->add_rect_shape({40, 40});
  auto* area = c.level->add<Area>("Watch");
  area->add_rect_shape({60, 60});
  area->set_collision_mask(bar->collision_layer());
  auto area_holds_bar = [&](Vec2 at) {
    area->set_position(at);
    c.tree.step();
    auto held = area->get_overlapping_bodies();
    return std::find(held.begin(), held.end(), bar) != held.end();
  };
  EXPECT_EQ(Crowd::met(probe, {0, 0}), "Bar");
  EXPECT_TRUE(area_holds_bar({150, 0}));
  // A little, within its cells: kept in place.
  bar->set_position({160, 0});
  EXPECT_EQ(Crowd::met(probe, {-40, 0}), "Bar");
  EXPECT_TRUE(area_holds_bar({160, 0}));
  // Far, in steps that cross cells, each step met at once.
  for (double x : {420.0, 700.0, 1300.0, -900.0}) {
    bar->set_position({x, 0});
    EXPECT_EQ(Crowd::met(probe, {x - 150, 0}), "Bar") << x;
    EXPECT_EQ(Crowd::met(probe, {x + 100, 0}), "") << x;
    EXPECT_TRUE(area_holds_bar({x, 0})) << x;
    EXPECT_FALSE(area_holds_bar({x + 400, 0})) << x;
  }
  // Moved by its parent, then back.
  holder->set_position({0, 600});
  EXPECT_EQ(Crowd::met(probe, {-1050, 0}), "");
  EXPECT_EQ(Crowd::met(probe, {-1050, 600}), "Bar");
  EXPECT_TRUE(area_holds_bar({-900, 600}));
  holder->set_position({0, 0});
  EXPECT_EQ(Crowd::met(probe, {-1050, 0}), "Bar");
  // Switched off and on; then on a layer the area and the probe do not look at.
  shape->set_disabled(true);
  EXPECT_EQ(Crowd::met(probe, {-1050, 0}), "");
  EXPECT_FALSE(area_holds_bar({-900, 0}));
  shape->set_disabled(false);
  EXPECT_TRUE(area_holds_bar({-900, 0}));
  bar->set_collision_layer(1u << 20);
  EXPECT_EQ(Crowd::met(probe, {-1050, 0}), "");
  EXPECT_FALSE(area_holds_bar({-900, 0}));
}

}  // namespace
}  // namespace zk
