#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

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

// Records every notification of the areas it watches as "watcher+other" / "watcher-other".
struct Journal {
  std::vector<std::string> lines;
  void watch(Area* a) {
    const std::string me = a->name();
    a->area_entered.connect([this, me](Area* o) { lines.push_back(me + "+" + o->name()); });
    a->area_exited.connect([this, me](Area* o) { lines.push_back(me + "-" + o->name()); });
    a->body_entered.connect([this, me](PhysicsBody* o) { lines.push_back(me + "+" + o->name()); });
    a->body_exited.connect([this, me](PhysicsBody* o) { lines.push_back(me + "-" + o->name()); });
  }
  std::vector<std::string> take() {
    std::vector<std::string> out;
    out.swap(lines);
    return out;
  }
};

using Lines = std::vector<std::string>;

struct World : TreeFixture {
  Node2D* level = scene<Node2D>();
  Journal journal;

  Area* area(const std::string& name, Vec2 at, Vec2 size = {100, 100}) {
    auto* a = level->add<Area>(name);
    a->set_position(at);
    a->add_rect_shape(size);
    return a;
  }
  KinematicBody* body(const std::string& name, Vec2 at) {
    auto* b = level->add<KinematicBody>(name);
    b->set_position(at);
    b->add_rect_shape({40, 40});
    return b;
  }
};

TEST(AreaTest, EnterAndExitAreReportedOncePerPairForAreasAndBodies) {
  World w;
  auto* zone = w.area("Zone", {0, 0});
  auto* body = w.body("Bear", {-300, 0});
  auto* throwable = w.area("Snowball", {300, 0}, {20, 20});
  w.journal.watch(zone);
  // Both cross the zone over many frames; shapes overlap for most of them.
  for (int i = 0; i < 60; ++i) {
    body->set_position(body->position() + Vec2{10, 0});
    throwable->set_position(throwable->position() + Vec2{-10, 0});
    w.tree.step();
    if (i == 30) {
      EXPECT_EQ(zone->get_overlapping_bodies(), std::vector<PhysicsBody*>{body});
      EXPECT_EQ(zone->get_overlapping_areas(), std::vector<Area*>{throwable});
      EXPECT_TRUE(zone->overlaps_body(body));
    }
  }
  EXPECT_EQ(w.journal.take(), (Lines{"Zone+Bear", "Zone+Snowball", "Zone-Snowball", "Zone-Bear"}));
  EXPECT_TRUE(zone->get_overlapping_bodies().empty());
}

TEST(AreaTest, NotificationsFollowRegistrationOrderAndAreaGroupsAreLeftToTheHandler) {
  World w;
  auto* first = w.area("First", {0, 0});
  auto* second = w.area("Second", {0, 0});
  auto* attack = w.area("Attack", {500, 0});
  attack->add_to_group("MonsterAttack");
  attack->add_to_group("BossAttack");
  auto* body = w.body("Pig", {500, 0});
  w.journal.watch(second);
  w.journal.watch(first);
  w.journal.watch(attack);
  w.tree.step();
  EXPECT_EQ(w.journal.take(), (Lines{"First+Second", "Second+First", "Attack+Pig"}));
  attack->set_position({0, 0});
  body->set_position({0, 0});
  w.tree.step();
  // An area in two groups is one entry; every watcher in the order the areas entered the tree.
  EXPECT_EQ(w.journal.take(), (Lines{"First+Attack", "First+Pig", "Second+Attack", "Second+Pig",
                                     "Attack+First", "Attack+Second"}));
}

TEST(AreaTest, LayerMaskAndMonitorableDecideWhatIsDetected) {
  World w;
  auto* zone = w.area("Zone", {0, 0});
  auto* other_layer = w.area("OtherLayer", {0, 0});
  other_layer->set_collision_layer(0b100);
  other_layer->set_collision_mask(0);
  auto* shy = w.area("Shy", {0, 0});
  shy->set_monitorable(false);
  auto* ghost = w.body("Ghost", {0, 0});
  ghost->set_collision_layer(0);
  w.journal.watch(zone);
  w.tree.step();
  EXPECT_EQ(w.journal.take(), (Lines{}));
  zone->set_collision_mask(0b101);
  w.tree.step();
  EXPECT_EQ(w.journal.take(), (Lines{"Zone+OtherLayer"}));
  // Detection is one-way: the other area's own mask does not matter.
  EXPECT_TRUE(other_layer->get_overlapping_areas().empty());
}

TEST(AreaTest, MonitoringSwitchedOffInAHandlerTakesEffectAtTheEndOfTheStep) {
  World w;
  auto* balloon = w.area("Balloon", {0, 0});
  w.journal.watch(balloon);
  int bursts = 0;
  balloon->area_entered.connect([&](Area*) {
    ++bursts;
    balloon->set_monitoring(false);
    balloon->set_monitorable(false);
  });
  auto* crab = w.area("CrabAttack", {400, 0});
  auto* penguin = w.area("PenguinAttack", {400, 0});
  auto* watcher = w.area("Watcher", {0, 0}, {10, 10});
  watcher->set_monitorable(false);
  w.journal.watch(watcher);
  w.tree.step();
  EXPECT_EQ(w.journal.take(), (Lines{"Watcher+Balloon"}));
  crab->set_position({0, 0});
  penguin->set_position({0, 0});
  w.tree.step();
  // Both entries of this step are reported; the switch then ends both pairs, and the balloon
  // leaves the watcher, still within the same step.
  EXPECT_EQ(w.journal.take(), (Lines{"Balloon+CrabAttack", "Balloon+PenguinAttack",
                                     "Watcher+CrabAttack", "Watcher+PenguinAttack",
                                     "Balloon-CrabAttack", "Balloon-PenguinAttack",
                                     "Watcher-Balloon"}));
  EXPECT_EQ(bursts, 2);
  w.tree.step_frames(3);
  EXPECT_EQ(w.journal.take(), (Lines{}));
  // Switched on again between steps: detected again at the end of the next step.
  balloon->set_monitoring(true);
  EXPECT_TRUE(balloon->get_overlapping_areas().empty());
  w.tree.step();
  EXPECT_EQ(w.journal.take(), (Lines{"Balloon+CrabAttack", "Balloon+PenguinAttack",
                                     "Balloon-CrabAttack", "Balloon-PenguinAttack"}));
  EXPECT_EQ(bursts, 4);
}

TEST(AreaTest, FreedRemovedHiddenOrDisabledObjectsReportTheirExits) {
  World w;
  auto* zone = w.area("Zone", {0, 0});
  auto* trample = w.area("Trample", {0, 0});
  auto* bear = w.body("Bear", {0, 0});
  auto* fox = w.body("Fox", {0, 0});
  auto* pig = w.body("Pig", {0, 0});
  auto* wall = w.level->add<StaticBody>("Wall");
  wall->add_rect_shape({10, 10});
  w.journal.watch(zone);
  w.journal.watch(trample);
  w.tree.step();
  w.journal.take();

  // Hidden and disabled: at the end of the step. Freed: at the end of the frame, its own exits
  // first, then the zone loses it.
  trample->queue_free();
  bear->hide();
  fox->shapes().front()->set_disabled(true);
  w.tree.step();
  EXPECT_EQ(w.journal.take(), (Lines{"Zone-Bear", "Zone-Fox", "Trample-Bear", "Trample-Fox",
                                     "Trample-Zone", "Trample-Pig", "Trample-Wall", "Zone-Trample"}));
  EXPECT_EQ(zone->get_overlapping_bodies(), (std::vector<PhysicsBody*>{pig, wall}));

  // Removed mid-step from inside a handler of another area: reported at once, never twice.
  auto* door = w.area("Door", {500, 0});
  door->body_entered.connect([&](PhysicsBody*) {
    auto owned = w.level->remove_child(pig);
    owned.reset();
  });
  fox->shapes().front()->set_disabled(false);
  door->set_position({0, 0});
  w.tree.step();
  EXPECT_EQ(w.journal.take(), (Lines{"Zone+Fox", "Zone+Door", "Zone-Pig"}));
  w.tree.step();
  EXPECT_EQ(w.journal.take(), (Lines{}));
  EXPECT_EQ(zone->get_overlapping_bodies(), (std::vector<PhysicsBody*>{fox, wall}));
}

TEST(AreaTest, OverlapsWaitWhileTheGameIsPaused) {
  World w;
  auto* zone = w.area("Zone", {0, 0});
  auto* body = w.body("Bear", {500, 0});
  w.journal.watch(zone);
  w.tree.step();
  w.tree.set_paused(true);
  body->set_position({0, 0});
  w.tree.step_frames(3);
  EXPECT_EQ(w.journal.take(), (Lines{}));
  w.tree.set_paused(false);
  w.tree.step();
  EXPECT_EQ(w.journal.take(), (Lines{"Zone+Bear"}));
}

// An area of several shapes holds whatever any one of them touches, also a neighbour that lies in
// the same cells as its first shape without touching it (and one that a wide shape reaches
// through the short list of what its mask can meet).
TEST(AreaTest, EveryShapeOfAnAreaCounts) {
  World w;
  auto* pair = w.area("Pair", {0, 0}, {20, 20});
  pair->add_rect_shape({20, 20}, {60, 0});
  w.body("Near", {60, 0});
  auto* wide = w.area("Wide", {2000, 0}, {20, 20});
  wide->add_rect_shape({1500, 900}, {0, 700});
  w.body("Far", {2000, 700});
  w.journal.watch(pair);
  w.journal.watch(wide);
  w.tree.step();
  EXPECT_EQ(w.journal.take(), (Lines{"Pair+Near", "Wide+Far"}));
}

// An area's outline counts at the next step however it changed: its shape moved, scaled,
// switched off and on, resized, or moved below a holder inside the area that moves on its own.
// A second shape far away keeps the area in play throughout.
TEST(AreaTest, AnAreasOutlineCountsAtTheNextStepHoweverItChanged) {
  World w;
  auto* watch = w.area("Watch", {0, 0}, {20, 20});
  auto* shape = watch->shapes().front();
  auto* other = watch->add_rect_shape({20, 20}, {-500, 0});
  w.body("Near", {200, 0});
  w.body("Far", {-500, 0});
  w.journal.watch(watch);
  auto after = [&](auto change) {
    change();
    w.tree.step();
    return w.journal.take();
  };
  EXPECT_EQ(after([] {}), Lines{"Watch+Far"});
  EXPECT_EQ(after([&] { shape->set_position({200, 0}); }), Lines{"Watch+Near"});
  // 10 px short of the body's edge, then grown into it.
  EXPECT_EQ(after([&] { shape->set_position({150, 0}); }), Lines{"Watch-Near"});
  EXPECT_EQ(after([&] { shape->set_scale({4, 4}); }), Lines{"Watch+Near"});
  EXPECT_EQ(after([&] { shape->set_disabled(true); }), Lines{"Watch-Near"});
  EXPECT_EQ(after([&] { shape->set_disabled(false); }), Lines{"Watch+Near"});
  EXPECT_EQ(after([&] { shape->set_scale({1, 1}); }), Lines{"Watch-Near"});
  EXPECT_EQ(after([&] { shape->set_rect({200, 20}); }), Lines{"Watch+Near"});
  auto* holder = watch->add<Node2D>("Holder");
  EXPECT_EQ(after([&] { holder->add_child(watch->remove_child(shape)); }), Lines{});
  EXPECT_EQ(after([&] { holder->set_position({1000, 0}); }), Lines{"Watch-Near"});
  EXPECT_EQ(after([&] { holder->set_position({0, 0}); }), Lines{"Watch+Near"});
  EXPECT_EQ(after([&] { other->set_disabled(true); }), Lines{"Watch-Far"});
}

// Level geometry is filed with its shapes' switches: a switch, on its own, counts at the next
// step for the areas over it and for the bodies that move against it, and switched back it counts
// again (a sliding wall moved in between keeps its switch).
TEST(AreaTest, LevelGeometrySwitchedOffAndOnCountsAtTheNextStep) {
  World w;
  auto* wall = w.level->add<StaticBody>("Wall");
  wall->set_position({0, 0});
  auto* wall_shape = wall->add_rect_shape({40, 400});
  auto* watch = w.area("Watch", {0, 150});
  w.journal.watch(watch);
  auto* mover = w.body("Mover", {-100, -100});
  auto push = [&] {
    mover->set_position({-100, -100});
    mover->move_and_slide({9000, 0});
    return mover->position().x;
  };
  w.tree.step();
  EXPECT_EQ(w.journal.take(), Lines{"Watch+Wall"});
  EXPECT_LT(push(), -30);
  wall_shape->set_disabled(true);
  w.tree.step();
  EXPECT_EQ(w.journal.take(), Lines{"Watch-Wall"});
  EXPECT_GT(push(), 0);
  wall->set_position({0, 10});
  w.tree.step();
  EXPECT_EQ(w.journal.take(), Lines{});
  EXPECT_GT(push(), 0);
  wall_shape->set_disabled(false);
  w.tree.step();
  EXPECT_EQ(w.journal.take(), Lines{"Watch+Wall"});
  EXPECT_LT(push(), -30);
}

TEST(AreaTest, MirroredAreaDetectsOnItsMirroredSide) {
  World w;
  auto* monster = w.level->add<KinematicBody>("Monster");
  monster->add_rect_shape({40, 40});
  auto* chase = monster->add<Area>("ChaseArea");
  chase->add_rect_shape({100, 100}, {150, 0});
  w.body("Right", {150, 0});
  w.body("Left", {-150, 0});
  w.journal.watch(chase);
  w.tree.step();
  EXPECT_EQ(w.journal.take(), (Lines{"ChaseArea+Right"}));
  monster->set_flip_h(true);
  w.tree.step();
  EXPECT_EQ(w.journal.take(), (Lines{"ChaseArea-Right", "ChaseArea+Left"}));
}

TEST(AreaTest, PairsFarApartAcrossTheWrapMarginAreFoundAndLostPlacesIgnored) {
  World w;
  // Twins one field width outside either edge and far below the field.
  const Vec2 places[] = {{-2400, 700}, {4900, 100}, {1280, 2000}, {-9000, -9000}};
  int i = 0;
  for (Vec2 p : places) {
    auto* a = w.area("A" + std::to_string(i), p, {30, 30});
    w.body("B" + std::to_string(i), p + Vec2{20, 0});
    w.journal.watch(a);
    ++i;
  }
  // A body whose place is not a number (a corrupt snapshot) is simply nowhere.
  w.body("Lost", {NAN, 0});
  w.tree.step();
  EXPECT_EQ(w.journal.take(), (Lines{"A0+B0", "A1+B1", "A2+B2", "A3+B3"}));
  EXPECT_EQ(PhysicsWorld::of(w.tree).intersect_point({1290, 2000}, kCollisionLayer1, true, false),
            (std::vector<CollisionObject*>{w.level->find_as<CollisionObject>("B2")}));
}

}  // namespace
}  // namespace zk
