/*
 * Checks the physics overlay by drawing a small level into a canvas that records calls instead of
 * painting. The scene mixes a static body, a mirrored body with a circle and an area with a
 * disabled shape, and the recorded geometry is compared with hand-worked coordinates.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/node2d.h"
#include "engine/physics/area.h"
#include "engine/physics/collision_shape.h"
#include "engine/physics/kinematic_body.h"
#include "engine/physics/physics_debug_draw.h"
#include "engine/physics/static_body.h"
#include "engine/render/canvas.h"
#include "tests/engine/tree_fixture.h"

namespace zk {
namespace {

// Colours and stroke widths are dropped, so a test sees only geometry, in call order.
struct RecordingCanvas : Canvas {
  std::vector<Rect> filled;
  std::vector<Rect> outlined;
  std::vector<std::pair<Vec2, double>> circles;
  void fill_rect(const Rect& r, const Color&) override { filled.push_back(r); }
  void stroke_rect(const Rect& r, const Color&, double) override { outlined.push_back(r); }
  void fill_circle(Vec2 c, double radius, const Color&) override { circles.push_back({c, radius}); }
  void line(Vec2, Vec2, const Color&, double) override {}
  void picture(std::string_view, const Rect&, const Color&) override {}
  Vec2 picture_size(std::string_view) override { return {}; }
  Vec2 text(std::string_view, const Rect&, const TextStyle&) override { return {}; }
  Vec2 measure_text(std::string_view, const TextStyle&, double) override { return {}; }
};

TEST(PhysicsDebugDrawTest, DrawsEveryShapeWhereItIsInTheLevel) {
  test::TreeFixture f;
  auto* level = f.scene<Node2D>();
  auto* ground = level->add<StaticBody>("Ground");
  ground->set_position({100, 500});
  ground->add_rect_shape({200, 20});
  auto* body = level->add<KinematicBody>("Body");
  body->set_position({300, 200});
  body->set_flip_h(true);
  body->add_circle_shape(10, {20, 0});
  auto* off = level->add<Area>("Off");
  off->add_rect_shape({10, 10})->set_disabled(true);
  // Placed under a moved parent, the overlay still draws in level coordinates.
  auto* holder = level->add<Node2D>("Holder");
  holder->set_position({50, 60});
  auto* overlay = holder->add<PhysicsDebugDraw>();

  RecordingCanvas canvas;
  // No step runs after the set-up, so the positions just set must already count.
  overlay->draw(canvas);
  // Rects are centred on their body: the ground's corner is (100 - 100, 500 - 10) = (0, 490), less
  // the holder's (50, 60) gives (-50, 430).
  EXPECT_EQ(canvas.filled, (std::vector<Rect>{{-50, 430, 200, 20}}));
  // The disabled shape is outlined only.
  EXPECT_EQ(canvas.outlined, (std::vector<Rect>{{-50, 430, 200, 20}, {-55, -65, 10, 10}}));
  // Stops here if nothing was recorded, since the next lines index the first circle.
  ASSERT_EQ(canvas.circles.size(), 1u);
  EXPECT_EQ(canvas.circles[0].first, (Vec2{230, 140}));  // mirrored: 20 px to the left
  EXPECT_EQ(canvas.circles[0].second, 10);
}

}  // namespace
}  // namespace zk
