/*
 * Moves kinematic bodies against static blocks and against each other, and checks where they stop,
 * which velocity is left and which contact flags are set. move_and_slide takes a velocity in px/s
 * and covers one frame of 1/60 s per call, so 600 px/s is 10 px; move_and_collide and test_move
 * take a distance in px instead. Where speed has to build up or carry over, a test feeds the
 * returned velocity into the next call. The y axis points down, so a floor's normal is {0, -1}. No
 * test steps the tree, so a change to a node has to count at the very next move.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/node2d.h"
#include "engine/physics/collision_shape.h"
#include "engine/physics/kinematic_body.h"
#include "engine/physics/static_body.h"
#include "tests/engine/tree_fixture.h"

namespace zk {
namespace {

using test::TreeFixture;

constexpr double kGravity = 10.0;  // px/s added per frame, as a player falls

struct World : TreeFixture {
  Node2D* level = scene<Node2D>();

  // The rect is given by its left, top, width and height in level coordinates, while the shape
  // lies centred on its body. {-400, 500, 800, 20} therefore puts the body at (0, 510) with its
  // top edge at 500.
  StaticBody* block(Rect r, std::string name = "Block") {
    auto* b = level->add<StaticBody>(std::move(name));
    b->set_position(r.center());
    b->add_rect_shape(r.size());
    return b;
  }
  // The position is the centre of the box: with the default size the feet are 30 px below it, so
  // the body stands on a floor at 500 when y is 470.
  KinematicBody* box_body(Vec2 at, Vec2 size = {40, 60}) {
    auto* k = level->add<KinematicBody>("Body");
    k->set_position(at);
    k->add_rect_shape(size);
    return k;
  }
};

TEST(KinematicBodyTest, LandingOnPlatformStopsOnTopAndKeepsHorizontalSpeed) {
  World w;
  w.block({-400, 500, 800, 20});
  auto* body = w.box_body({0, 300});
  Vec2 v{120, 300};
  int frames = 0;
  // The limit of 120 frames keeps a body that never lands from hanging the test; the assertion
  // after the loop then reports it.
  while (!body->is_on_floor() && frames < 120) {
    v = body->move_and_slide(v + Vec2{0, kGravity});
    ++frames;
  }
  ASSERT_TRUE(body->is_on_floor());
  EXPECT_NEAR(body->position().y + 30, 500, 1e-6);
  EXPECT_EQ(v.x, 120);
  EXPECT_EQ(v.y, 0);
  EXPECT_FALSE(body->is_on_wall());
  EXPECT_FALSE(body->is_on_ceiling());
  EXPECT_EQ(body->get_floor_normal(), (Vec2{0, -1}));
  ASSERT_EQ(body->get_slide_count(), 1u);
  EXPECT_EQ(body->get_slide_collision(0).get_collider(), w.level->find("Block"));
  // Standing: every frame of gravity is a floor contact, the body walks on at full speed.
  const double x = body->position().x;
  for (int i = 0; i < 30; ++i) v = body->move_and_slide(v + Vec2{0, kGravity});
  EXPECT_TRUE(body->is_on_floor());
  // 120 px/s is 2 px per frame, which makes 60 px in 30 frames; floor contact must not slow the
  // walk.
  EXPECT_NEAR(body->position().x, x + 60, 1e-6);
  EXPECT_NEAR(body->position().y + 30, 500, 1e-6);
}

TEST(KinematicBodyTest, WallStopsTheMotionIntoItAndKeepsTheVerticalSpeed) {
  World w;
  w.block({200, -500, 40, 1000});
  auto* body = w.box_body({100, 0});
  Vec2 v;
  // The velocity is the same in each call and not fed back. At 10 px per call the 80 px gap to the
  // wall is used up after 8 calls, and the other 12 push against it.
  for (int i = 0; i < 20; ++i) v = body->move_and_slide({600, 90});
  EXPECT_TRUE(body->is_on_wall());
  EXPECT_FALSE(body->is_on_floor());
  EXPECT_NEAR(body->position().x + 20, 200, 1e-6);
  EXPECT_EQ(v, (Vec2{0, 90}));
  // All 20 calls count here, 30 px in total, so the frames spent at the wall lose none of their
  // vertical motion.
  EXPECT_NEAR(body->position().y, 20 * 90 / 60.0, 1e-6);
}

TEST(KinematicBodyTest, CeilingAndCornerClipTheirAxesOnly) {
  World w;
  w.block({-400, 500, 800, 20}, "Floor");
  w.block({200, 0, 40, 500}, "Wall");
  w.block({-400, 0, 800, 20}, "Ceiling");
  // Into the corner of floor and wall: both parts go.
  auto* body = w.box_body({100, 420});
  Vec2 v;
  // 15 px per call on both axes: the floor is 50 px away and the wall 80 px, so both are reached
  // well within 10 calls.
  for (int i = 0; i < 10; ++i) v = body->move_and_slide({900, 900});
  EXPECT_TRUE(body->is_on_floor());
  EXPECT_TRUE(body->is_on_wall());
  EXPECT_EQ(v, (Vec2{0, 0}));
  EXPECT_NEAR(body->position().x, 180, 1e-6);
  EXPECT_NEAR(body->position().y, 470, 1e-6);
  // Up into the ceiling: the vertical part goes, the sideways part stays.
  body->set_position({0, 60});
  // One call has to be enough: it covers 20 px, and the head at y = 30 is 10 px below the
  // ceiling's lower edge.
  v = body->move_and_slide({-50, -1200});
  EXPECT_TRUE(body->is_on_ceiling());
  EXPECT_FALSE(body->is_on_floor());
  EXPECT_EQ(v, (Vec2{-50, 0}));
  EXPECT_NEAR(body->position().y - 30, 20, 1e-6);
}

TEST(KinematicBodyTest, BodyThatPushesUpFromTheFloorIsOnTheFloorForThatFrameOnly) {
  World w;
  w.block({-400, 500, 800, 20});
  auto* body = w.box_body({0, 469});
  Vec2 v;
  // The feet start 1 px above the floor. Gravity moves the body 10/60, 20/60 and 30/60 px, which
  // closes the gap in three calls and leaves two for the contact.
  for (int i = 0; i < 5; ++i) v = body->move_and_slide(v + Vec2{0, kGravity});
  ASSERT_TRUE(body->is_on_floor());
  // A flap: 18 up, 10 of gravity down.
  v = body->move_and_slide(v + Vec2{0, kGravity - 18});
  // The velocity is now -8 px/s, so the body has risen about 0.13 px and still counts as on the
  // floor, because it started the frame there. The next call starts in the air and clears the
  // flag.
  EXPECT_TRUE(body->is_on_floor());
  EXPECT_LT(body->position().y + 30, 500);
  v = body->move_and_slide(v + Vec2{0, kGravity - 18});
  EXPECT_FALSE(body->is_on_floor());
  // Standing still on the floor counts too; a body put in the air does not.
  body->set_position({0, 470});
  body->move_and_slide({0, kGravity});
  body->move_and_slide({0, 0});
  EXPECT_TRUE(body->is_on_floor());
  body->set_position({0, 300});
  // set_position does not report that the floor is gone; even a call without motion has to look
  // for it afresh instead of keeping the last answer.
  body->move_and_slide({0, 0});
  EXPECT_FALSE(body->is_on_floor());
}

TEST(KinematicBodyTest, LayersAndMasksDecideWhatStopsABody) {
  struct Case {
    const char* what;
    uint32_t platform_layer;
    uint32_t body_mask;
    bool lands;
  };
  // What counts is whether the body's mask shares a bit with the platform's layer: 0b11 and 0b10
  // share one, 0 shares none. The body's own layer is the same in all cases.
  const Case cases[] = {
      {"same layer", kCollisionLayer1, kCollisionLayer1, true},
      {"body left the first layer", kCollisionLayer1, 0, false},
      {"platform on another layer", 0b10, kCollisionLayer1, false},
      {"mask holds both layers", 0b10, 0b11, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    w.block({-400, 500, 800, 20})->set_collision_layer(c.platform_layer);
    auto* body = w.box_body({0, 400});
    body->set_collision_mask(c.body_mask);
    Vec2 v{0, 600};
    for (int i = 0; i < 30; ++i) v = body->move_and_slide(v);
    EXPECT_EQ(body->is_on_floor(), c.lands);
    // 30 calls of 10 px take a body that meets nothing from 400 to 700, while one that lands stops
    // at 470.
    EXPECT_EQ(body->position().y < 500, c.lands);
  }
}

TEST(KinematicBodyTest, HiddenOrDisabledGeometryAndDisabledBodiesPassThrough) {
  World w;
  auto* floor = w.block({-400, 500, 800, 20});
  auto* body = w.box_body({0, 400});
  auto fall = [&] {
    // 50 px per call, 250 in all: the body ends at 650 if it passes through, and at 470 if
    // something holds it.
    for (int i = 0; i < 5; ++i) body->move_and_slide({0, 3000});
  };
  floor->hide();
  fall();
  EXPECT_GT(body->position().y, 500);

  // The floor is shown again first, so that only the disabled shape can let the body through; the
  // last case likewise switches the floor's shape back on.
  floor->show();
  body->set_position({0, 400});
  static_cast<CollisionShape*>(floor->shapes().front())->set_disabled(true);
  fall();
  EXPECT_GT(body->position().y, 500);

  static_cast<CollisionShape*>(floor->shapes().front())->set_disabled(false);
  body->set_position({0, 400});
  body->shapes().front()->set_disabled(true);
  fall();
  EXPECT_GT(body->position().y, 500);
}

TEST(KinematicBodyTest, NoTunnellingThroughThinPlatformsAtFullSpeed) {
  struct Case {
    const char* what;
    ShapeKind kind;
    Vec2 size;  // rect size, or (radius, capsule height)
  };
  const Case cases[] = {
      {"player box", ShapeKind::kRect, {40, 60}},
      {"small box", ShapeKind::kRect, {6, 6}},
      {"circle", ShapeKind::kCircle, {5, 0}},
      {"capsule", ShapeKind::kCapsule, {8, 40}},
  };
  for (const Case& c : cases) {
    // 1500 px/s is 25 px per call, more than the 20 px thickness of the blocks, so a single step
    // could carry the centre from one side to the other. The phases shift the start so that the
    // surface is met at different points of a step.
    for (double phase : {0.0, 3.3, 7.9, 12.5, 19.99}) {
      SCOPED_TRACE(testing::Message() << c.what << " phase " << phase);
      World w;
      w.block({-400, 500, 800, 20}, "Floor");
      w.block({-400, -120, 800, 20}, "Roof");
      w.block({600, -1000, 20, 2000}, "Wall");
      auto* body = w.level->add<KinematicBody>("Body");
      switch (c.kind) {
        case ShapeKind::kRect:
          body->add_rect_shape(c.size);
          break;
        case ShapeKind::kCircle:
          body->add_circle_shape(c.size.x);
          break;
        case ShapeKind::kCapsule:
          body->add_capsule_shape(c.size.x, c.size.y);
          break;
      }
      // Taken from the shape itself, so the same expectations serve boxes, circles and capsules.
      const double half_h = body->shapes().front()->size().y / 2;
      const double half_w = body->shapes().front()->size().x / 2;
      body->set_position({0, 300 + phase});
      for (int i = 0; i < 40; ++i) body->move_and_slide({0, 1500});
      EXPECT_NEAR(body->position().y + half_h, 500, 1e-6);
      // 40 calls allow 1000 px of travel; the way from the floor up to the roof's lower edge at
      // -100 is at most 600.
      for (int i = 0; i < 40; ++i) body->move_and_slide({0, -1500});
      EXPECT_NEAR(body->position().y - half_h, -100, 1e-6);
      body->set_position({300 + phase, 200});
      for (int i = 0; i < 40; ++i) body->move_and_slide({1500, 0});
      EXPECT_NEAR(body->position().x + half_w, 600, 1e-6);
    }
  }
}

TEST(KinematicBodyTest, SeamsBetweenTilesDoNotCatchAWalkingBody) {
  World w;
  // The tiles cover x from 0 to 300 with seams every 50 px. A seam taken for a wall would set v.x
  // to 0, and as the velocity is fed back, the body would never start again.
  for (int i = 0; i < 6; ++i) w.block({i * 50.0, 500, 50, 20});
  auto* body = w.box_body({20, 470});
  Vec2 v{250, 0};
  for (int i = 0; i < 50; ++i) v = body->move_and_slide(v + Vec2{0, kGravity});
  EXPECT_FALSE(body->is_on_wall());
  EXPECT_NEAR(v.x, 250, 1e-9);
  // That is x = 228.33, so the right edge has crossed the seams at 50, 100, 150 and 200 and is
  // still above the tiles.
  EXPECT_NEAR(body->position().x, 20 + 250 * 50 / 60.0, 1e-6);
}

TEST(KinematicBodyTest, MirroredOwnerMirrorsItsShapes) {
  // The shape sits 30 px to the right of the body's origin; mirrored, 30 px to the left.
  for (bool mirrored : {false, true}) {
    SCOPED_TRACE(mirrored);
    World w;
    w.block({-200, -500, 20, 1000}, "LeftWall");
    auto* body = w.level->add<KinematicBody>("Body");
    body->add_rect_shape({20, 20}, {30, 0});
    body->set_flip_h(mirrored);
    body->set_position({0, 0});
    // The shape's left edge is 20 px right of the origin, or 40 px left of it when mirrored. With
    // the wall's face at -180 the body stops at -200 or at -140; the origin itself may lie inside
    // the wall.
    for (int i = 0; i < 30; ++i) body->move_and_slide({-1200, 0});
    EXPECT_TRUE(body->is_on_wall());
    // Left edge of the shape at the wall's right side (-180).
    EXPECT_NEAR(body->position().x, mirrored ? -180 + 10 + 30 : -180 + 10 - 30, 1e-6);
  }
  // A mirrored parent mirrors the shapes of the bodies below it as well.
  World w;
  auto* pivot = w.level->add<Node2D>("Pivot");
  pivot->set_flip_h(true);
  auto* body = pivot->add<KinematicBody>("Body");
  auto* shape = body->add_rect_shape({20, 20}, {30, 0});
  // The offset of 30 becomes -30, and half the width of 20 puts the left edge at -40.
  EXPECT_EQ(shape->global_bounds(), (Rect{-40, -10, 20, 20}));
}

TEST(KinematicBodyTest, KinematicBodiesAreSolidForEachOtherByLayer) {
  World w;
  auto* below = w.box_body({0, 500}, {200, 20});
  auto* body = w.box_body({0, 400});
  Vec2 v;
  for (int i = 0; i < 20; ++i) v = body->move_and_slide(v + Vec2{0, 100});
  EXPECT_TRUE(body->is_on_floor());
  EXPECT_NEAR(body->position().y + 30, 490, 1e-6);
  // Out of the first layer (a guard): nothing stands on it.
  below->set_collision_layer(0);
  for (int i = 0; i < 20; ++i) v = body->move_and_slide(v + Vec2{0, 600});
  // Nothing else lies below, so the body falls past the other one, whose lower edge is at 510.
  EXPECT_GT(body->position().y, 520);
}

TEST(KinematicBodyTest, OneOffMotionsAndRecoveryFromOverlap) {
  World w;
  w.block({-400, 500, 800, 20}, "Floor");
  auto* body = w.box_body({0, 400});
  // move_and_collide stops at the first contact and says what is left.
  auto hit = body->move_and_collide({30, 200});
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->normal, (Vec2{0, -1}));
  EXPECT_EQ(hit->get_collider(), w.level->find("Floor"));
  EXPECT_NEAR(body->position().y + 30, 500, 1e-6);
  // The feet start at 430, so 70 of the 200 px are used up before the floor and 130 are left.
  EXPECT_NEAR(hit->remainder.y, 200 - 70, 1e-6);
  EXPECT_FALSE(body->move_and_collide({0, -50}).has_value());
  EXPECT_TRUE(body->test_move({0, 100}));
  EXPECT_FALSE(body->test_move({0, -100}));
  // The free motion of -50 was carried out in full, from 470 to 420, whereas test_move only
  // answers and leaves the body in place.
  EXPECT_NEAR(body->position().y, 420, 1e-6);
  // Motions that are not numbers (a corrupt snapshot) leave the body where it is.
  const Vec2 before = body->position();
  // The result is zero and not NaN, since callers feed it into the next frame, where a NaN would
  // persist.
  EXPECT_EQ(body->move_and_slide({NAN, 100}), (Vec2{0, 0}));
  EXPECT_FALSE(body->move_and_collide({0, INFINITY}).has_value());
  EXPECT_EQ(body->position(), before);
  // A body put into the floor (a platform shown around it) is pushed out the shortest way.
  body->set_position({0, 495});
  // The body reaches from 465 to 525 and the floor from 500 to 520. Up is 25 px and down would be
  // 55, so it ends on top, although no motion was asked for.
  body->move_and_slide({0, 0});
  EXPECT_NEAR(body->position().y + 30, 500, 1e-6);
  EXPECT_TRUE(body->is_on_floor());
}

}  // namespace
}  // namespace zk
