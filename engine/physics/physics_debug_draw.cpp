/*
 * Draws the physics world's shapes from boxes computed afresh in world coordinates, then taken
 * through the inverse of this node's transform so they land where the shapes are. The object's
 * kind picks the fill, and its state decides between a filled shape and a bare grey outline. Boxes
 * without a radius become rectangles; the others become two caps with a closed outline.
 */
#include "engine/physics/physics_debug_draw.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_tree.h"
#include "engine/physics/area.h"
#include "engine/physics/collision_shape.h"
#include "engine/physics/physics_world.h"
#include "engine/render/canvas.h"

namespace zk {

namespace {

Color fill_for(const CollisionObject& o) {
  switch (o.kind()) {
    case CollisionObject::Kind::kStatic:
      return Color::rgb8(40, 110, 230, 90);
    case CollisionObject::Kind::kKinematic:
      return Color::rgb8(40, 200, 80, 90);
    case CollisionObject::Kind::kArea:
      return static_cast<const Area&>(o).monitoring() ? Color::rgb8(255, 140, 0, 70)
                                                      : Color::rgb8(240, 220, 40, 60);
  }
  return {};
}

}  // namespace

PhysicsDebugDraw::PhysicsDebugDraw(std::string name) : Node2D(std::move(name)) {
  set_z_index(4096);
  set_z_as_relative(false);
  set_pause_mode(PauseMode::kAlways);
}

void PhysicsDebugDraw::draw(Canvas& canvas) {
  if (!tree()) return;
  const PhysicsWorld& world = PhysicsWorld::of(*tree());
  const Transform2D inv = global_transform().inverse();
  // Corners may swap under a mirrored transform, hence the min and abs: x from 10 to 30 under a
  // scale of -1 becomes x = -30, width 20.
  auto local_rect = [&](const Rect& r) {
    const Vec2 a = inv.apply(r.position());
    const Vec2 b = inv.apply({r.right(), r.bottom()});
    return Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
  };
  // Radii are lengths, so they need the scale alone: on a node scaled by 2, unit is 0.5 and a
  // radius of 8 is drawn as 4.
  const double unit = std::max(inv.scale().x, 1e-9);
  world.for_each_object([&](CollisionObject& o) {
    // An area that neither detects nor can be detected counts as inactive, matching
    // resolve_overlaps, which passes it over.
    const bool active = o.is_collision_active() &&
                        (!o.is_area() || static_cast<Area&>(o).monitoring() ||
                         static_cast<Area&>(o).monitorable());
    const Color fill = fill_for(o);
    const Color edge{fill.r, fill.g, fill.b, 0.9};
    const Color grey{0.6, 0.6, 0.6, 0.8};
    for (CollisionShape* s : o.shapes()) {
      const RoundedBox box = PhysicsWorld::shape_box(*s);
      const bool on = active && !s->disabled();
      const Rect core{box.center.x - box.half.x, box.center.y - box.half.y, 2 * box.half.x,
                      2 * box.half.y};
      if (box.radius <= 0.0) {
        const Rect r = local_rect(core);
        if (on) canvas.fill_rect(r, fill);
        canvas.stroke_rect(r, on ? edge : grey, 2.0);
        continue;
      }
      // Circles and capsules: two caps with the box between them, and the outline around.
      const double r = box.radius * unit;
      const Vec2 top = inv.apply({box.center.x, box.center.y - box.half.y});
      const Vec2 bottom = inv.apply({box.center.x, box.center.y + box.half.y});
      if (on) {
        canvas.fill_circle(top, r, fill);
        // A circle has both cap centers at one point; a second translucent fill there would darken
        // it.
        if (box.half.y > 0.0) {
          canvas.fill_circle(bottom, r, fill);
          canvas.fill_rect(local_rect(Rect{core.x - box.radius, core.y, 2 * box.radius, core.h}),
                           fill);
        }
      }
      const Color line = on ? edge : grey;
      // Outline: the upper cap from left to right, the lower one from right to left; the
      // straight sides join them.
      constexpr int kSegments = 12;
      Vec2 outline[2 * (kSegments + 1)];
      for (int i = 0; i <= kSegments; ++i) {
        // The angle runs from 0 to pi, so the upper cap starts at its left end, peaks at i = 6 and
        // ends at the right.
        const double a = M_PI * i / kSegments;
        outline[i] = {top.x - r * std::cos(a), top.y - r * std::sin(a)};
        outline[kSegments + 1 + i] = {bottom.x + r * std::cos(a), bottom.y + r * std::sin(a)};
      }
      constexpr int kPoints = 2 * (kSegments + 1);
      // The modulo joins the last point to the first, which closes the left side.
      for (int i = 0; i < kPoints; ++i) canvas.line(outline[i], outline[(i + 1) % kPoints], line, 2.0);
    }
  });
}

}  // namespace zk
