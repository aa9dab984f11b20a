#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>

#include "engine/core/context.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/area.h"
#include "engine/physics/collision_object.h"
#include "engine/physics/collision_shape.h"
#include "engine/physics/kinematic_body.h"
#include "engine/physics/physics_body.h"

namespace zk {

namespace {

RoundedBox box_of(const Transform2D& t, ShapeKind kind, Vec2 size, double radius, double height) {
  const bool straight = t.b == 0.0 && t.c == 0.0;
  const double sx = straight ? std::abs(t.a) : std::sqrt(t.a * t.a + t.b * t.b);
  const double sy = straight ? std::abs(t.d) : std::sqrt(t.c * t.c + t.d * t.d);
  RoundedBox box;
  box.center = t.origin();
  switch (kind) {
    case ShapeKind::kRect:
      box.half = {size.x * 0.5 * sx, size.y * 0.5 * sy};
      break;
    case ShapeKind::kCircle:
      box.radius = radius * std::min(sx, sy);
      break;
    case ShapeKind::kCapsule:
      box.radius = radius * std::min(sx, sy);
      box.half = {0.0, std::max(height * 0.5 - radius, 0.0) * sy};
      break;
  }
  return box;
}

RoundedBox box_from(const Transform2D& t, const CollisionShape& s) {
  return box_of(t, s.kind(), s.size(), s.radius(), s.height());
}

// Node2D::transform without the trigonometry for the usual unrotated node.
Transform2D local_transform(const Node2D& n) {
  Vec2 sc = n.scale();
  if (n.flip_h()) sc.x = -sc.x;
  if (n.rotation() == 0.0) return {sc.x, 0.0, 0.0, sc.y, n.position().x, n.position().y};
  return Transform2D::make(n.position(), n.rotation(), sc);
}

// At the origin, unturned, unscaled and unmirrored (a level, most holders): composing with it
// changes nothing, so it is passed over.
bool is_plain(const Node2D& n) {
  const Vec2 p = n.position(), sc = n.scale();
  return p.x == 0.0 && p.y == 0.0 && sc.x == 1.0 && sc.y == 1.0 && n.rotation() == 0.0 &&
         !n.flip_h();
}

Transform2D global_of(const Node2D& n) {
  Transform2D t = local_transform(n);
  for (const Node2D* p = n.parent_2d(); p; p = p->parent_2d())
    if (!is_plain(*p)) t = local_transform(*p) * t;
  return t;
}

Transform2D shape_transform(const Transform2D& owner, const CollisionObject* o,
                            const CollisionShape& s) {
  return s.under_owner() && s.owner() == o ? owner * local_transform(s) : global_of(s);
}

bool by_order(const CollisionObject* a, const CollisionObject* b) {
  return a->physics_order() < b->physics_order();
}

bool contains(const std::vector<CollisionObject*>& sorted, CollisionObject* o) {
  return std::binary_search(sorted.begin(), sorted.end(), o, by_order);
}

Rect grow(const Rect& r, double dx, double dy) {
  return {r.x - dx, r.y - dy, r.w + 2 * dx, r.h + 2 * dy};
}

Rect unite(const Rect& a, const Rect& b) {
  const double l = std::min(a.left(), b.left()), t = std::min(a.top(), b.top());
  const double r = std::max(a.right(), b.right()), btm = std::max(a.bottom(), b.bottom());
  return {l, t, r - l, btm - t};
}

// Rect::intersects without the strictness: a shape touching the probe region still counts.
bool touches(const Rect& a, const Rect& b) {
  return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
}

}  // namespace

// Cells of the grids of things that move (bodies and areas): about an actor's size, so a query
// meets few strangers. The level geometry keeps its coarser grid.
constexpr double kMovingCell = 128.0;

// The stamp of a watched node's transform that holds until the node or an ancestor moves.
constexpr uint64_t kKeptStamp = ~uint64_t{0};

// --- Grid ------------------------------------------------------------------------------

void PhysicsWorld::Grid::build(const Rect& b, std::vector<Proxy>& proxies) {
  bounds = b;
  inv_cell = 1.0 / cell;
  cols = std::max(1, static_cast<int>(std::ceil(b.w / cell)));
  rows = std::max(1, static_cast<int>(std::ceil(b.h / cell)));
  const size_t cells = static_cast<size_t>(cols) * static_cast<size_t>(rows);
  starts.assign(cells + 1, 0);
  for (Proxy& p : proxies) {
    cell_range(p.aabb, p.c0, p.r0, p.c1, p.r1);
    for (int y = p.r0; y <= p.r1; ++y)
      for (int x = p.c0; x <= p.c1; ++x) ++starts[static_cast<size_t>(y * cols + x) + 1];
  }
  for (size_t i = 1; i <= cells; ++i) starts[i] += starts[i - 1];
  items.resize(starts[cells]);
  cursor.assign(starts.begin(), starts.end() - 1);
  for (uint32_t i = 0; i < proxies.size(); ++i) {
    const Proxy& p = proxies[i];
    for (int y = p.r0; y <= p.r1; ++y)
      for (int x = p.c0; x <= p.c1; ++x) items[cursor[static_cast<size_t>(y * cols + x)]++] = i;
  }
}

void PhysicsWorld::MovingGrid::reset(const Rect& b, double cell) {
  bounds = b;
  inv_cell = 1.0 / cell;
  cols = std::max(1, static_cast<int>(std::ceil(b.w / cell)));
  rows = std::max(1, static_cast<int>(std::ceil(b.h / cell)));
  cells.assign(static_cast<size_t>(cols) * static_cast<size_t>(rows), {});
}

void PhysicsWorld::Grid::shape(const Rect& b) {
  bounds = b;
  inv_cell = 1.0 / cell;
  cols = std::max(1, static_cast<int>(std::ceil(b.w / cell)));
  rows = std::max(1, static_cast<int>(std::ceil(b.h / cell)));
}

void PhysicsWorld::SparseCells::begin(size_t count) {
  if (cells.size() != count) {
    cells.assign(count, Cell{});
    now = 0;
  }
  if (++now == 0) {
    for (Cell& c : cells) c.stamp = 0;
    now = 1;
  }
  links.clear();
}

// --- World -----------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(SceneTree& tree) : tree_(tree), tree_alive_(tree.alive_token()) {
  // Like everything else in the level, overlaps stand still while the game is paused.
  step_finished_ = tree.physics_step_finished.connect([this](double) {
    if (!tree_.paused()) resolve_overlaps();
  });
}

PhysicsWorld::~PhysicsWorld() {
  for (CollisionObject* o : objects_)
    if (o) o->world_ = nullptr;
}

PhysicsWorld& PhysicsWorld::of(SceneTree& tree) {
  Context& ctx = tree.context();
  if (PhysicsWorld* w = ctx.find<PhysicsWorld>(); w && &w->tree_ == &tree) return *w;
  return ctx.emplace<PhysicsWorld>(tree);
}

void PhysicsWorld::set_bounds(const Rect& bounds) {
  bounds_ = bounds;
  static_dirty_ = true;
  static_grid_.starts.clear();
  // The moving shapes are filed again in the new grid before the next query.
  moving_grid_.cells.clear();
  moving_.clear();
  free_moving_.clear();
  moving_stamp_.clear();
  for (KinematicBody* k : kinematics_) {
    k->moving_ids_.clear();
    mark_stale(k);
  }
}

RoundedBox PhysicsWorld::shape_box(const CollisionShape& shape) {
  const CollisionObject* o = shape.owner();
  if (o && shape.parent() == o) return box_from(global_of(*o) * local_transform(shape), shape);
  return box_from(global_of(shape), shape);
}

void PhysicsWorld::for_each_object(const std::function<void(CollisionObject&)>& fn) const {
  for (size_t i = 0; i < objects_.size(); ++i)
    if (CollisionObject* o = objects_[i]) fn(*o);
}

size_t PhysicsWorld::object_count() const { return objects_.size() - holes_; }

std::vector<CollisionObject*> PhysicsWorld::intersect_point(Vec2 point, uint32_t mask,
                                                            bool bodies, bool areas) const {
  std::vector<CollisionObject*> out;
  const RoundedBox probe{point, {0.0, 0.0}, 0.0};
  for (CollisionObject* o : objects_) {
    if (!o || !(o->collision_layer() & mask)) continue;
    if (o->is_area() ? !areas : !bodies) continue;
    if (!o->is_collision_active()) continue;
    for (CollisionShape* s : o->shapes()) {
      if (s->disabled()) continue;
      // A point has no depth: test it against the shape grown by the contact tolerance.
      RoundedBox b = shape_box(*s);
      b.radius += 2 * kContactEpsilon;
      if (rounded_boxes_overlap(probe, b)) {
        out.push_back(o);
        break;
      }
    }
  }
  return out;
}

void PhysicsWorld::add(CollisionObject* object) {
  object->order_ = next_order_++;
  object->slot_ = objects_.size();
  objects_.push_back(object);
  if (object->kind() == CollisionObject::Kind::kKinematic) {
    auto* k = static_cast<KinematicBody*>(object);
    kinematics_.push_back(k);
    mark_stale(k);
  }
  if (object->kind() == CollisionObject::Kind::kStatic) static_dirty_ = true;
}

void PhysicsWorld::shapes_changed(CollisionObject* object) {
  if (object->kind() == CollisionObject::Kind::kStatic) static_dirty_ = true;
  if (object->kind() == CollisionObject::Kind::kKinematic)
    mark_stale(static_cast<KinematicBody*>(object));
}

void PhysicsWorld::remove(CollisionObject* object) {
  if (object->slot_ >= objects_.size() || objects_[object->slot_] != object) return;
  objects_[object->slot_] = nullptr;
  ++holes_;
  ++resolving_;  // keep slots still while notifications run
  if (object->kind() == CollisionObject::Kind::kKinematic) {
    auto* k = static_cast<KinematicBody*>(object);
    std::erase(kinematics_, k);
    unfile_moving(*k);
    if (k->stale_) {
      k->stale_ = false;
      std::erase(stale_, k);
    }
  }
  if (object->kind() == CollisionObject::Kind::kStatic) {
    static_dirty_ = true;
    if (object->static_moved_) {
      object->static_moved_ = false;
      std::erase(moved_statics_, object);
    }
  }
  // A tree shutting down takes everything with it: nobody is left to tell.
  const bool report = !tree_alive_.expired();

  // Its own exits first, then every area that held it.
  if (object->is_area()) {
    auto* area = static_cast<Area*>(object);
    area->next_.clear();
    while (!area->overlaps_.empty()) {
      CollisionObject* other = area->overlaps_.front();
      area->overlaps_.erase(area->overlaps_.begin());
      if (!report) continue;
      if (other->is_area())
        area->area_exited.emit(static_cast<Area*>(other));
      else
        area->body_exited.emit(static_cast<PhysicsBody*>(other));
    }
  }
  for (size_t i = 0; i < objects_.size(); ++i) {
    CollisionObject* o = objects_[i];
    if (!o || !o->is_area()) continue;
    auto* area = static_cast<Area*>(o);
    std::erase(area->next_, object);
    auto it = std::find(area->overlaps_.begin(), area->overlaps_.end(), object);
    if (it == area->overlaps_.end()) continue;
    area->overlaps_.erase(it);
    if (!report) continue;
    if (object->is_area())
      area->area_exited.emit(static_cast<Area*>(object));
    else
      area->body_exited.emit(static_cast<PhysicsBody*>(object));
  }
  --resolving_;
  compact();
}

void PhysicsWorld::compact() {
  if (resolving_ > 0 || holes_ == 0) return;
  std::erase(objects_, nullptr);
  for (size_t i = 0; i < objects_.size(); ++i) objects_[i]->slot_ = i;
  holes_ = 0;
}

void PhysicsWorld::resolve_overlaps() {
  ++resolving_;
  for (int round = 0; round < 4; ++round) {
    flags_changed_ = false;
    refresh_static();

    // Every active shape of every area and moving body (the level geometry has its own grid).
    proxy_count_ = 0;
    ++pass_stamp_;
    last_parent_ = nullptr;
    ranges_.assign(objects_.size(), {0, 0});
    area_slots_.clear();
    // The moving bodies' grid has the same cells (see refresh_moving).
    grid_.cell = kMovingCell;
    grid_.shape(bounds_);
    const size_t count = objects_.size();
    for (size_t i = 0; i < count; ++i) {
      // The objects and their shapes lie all over the heap: ask for the next ones early.
      if (i + 16 < count && objects_[i + 16]) objects_[i + 16]->prefetch();
      if (i + 8 < count && objects_[i + 8]) {
        const CollisionObject* next = objects_[i + 8];
        if (next->under_valid_ && next->under_usable_)
          __builtin_prefetch(next->under_.data());
        else
          for (const CollisionShape* s : next->shapes_) s->prefetch();
      }
      CollisionObject* o = objects_[i];
      if (!o || o->kind() == CollisionObject::Kind::kStatic) continue;
      if (o->is_area()) {
        area_slots_.push_back(static_cast<uint32_t>(i));
        auto* a = static_cast<Area*>(o);
        if (!a->monitoring_ && !a->monitorable_) continue;
      }
      if (!o->is_collision_active()) continue;
      const auto begin = static_cast<uint32_t>(proxy_count_);
      if (o->kind() == CollisionObject::Kind::kKinematic) {
        // A moving body is filed where it is now (its moves were taken in above): its boxes and
        // cells are ready, in the order of its shapes.
        for (uint32_t id : static_cast<KinematicBody*>(o)->moving_ids_) {
          const Moving& mv = moving_[id];
          if (mv.disabled) continue;
          Proxy& p = next_proxy();
          p.box = mv.box;
          p.aabb = mv.aabb;
          p.object = o;
          p.shape = mv.shape;
          p.c0 = mv.c0, p.r0 = mv.r0, p.c1 = mv.c1, p.r1 = mv.r1;
          p.layer = mv.layer;
          p.detectable = true;
        }
      } else {
        const Transform2D t = cached_transform(*o);
        const bool detectable = static_cast<Area*>(o)->monitorable_;
        auto file_area_shape = [&](const RoundedBox& box, CollisionShape* s) {
          Proxy& p = next_proxy();
          p.box = box;
          p.aabb = box.bounds();
          p.object = o;
          p.shape = s;
          grid_.cell_range(p.aabb, p.c0, p.r0, p.c1, p.r1);
          p.layer = o->layer_;
          p.detectable = detectable;
        };
        if (!o->under_valid_) refresh_under(*o);
        if (o->under_usable_) {
          for (const CollisionObject::ShapeUnder& u : o->under_)
            if (!u.disabled)
              file_area_shape(box_of(t * u.local, u.kind, u.size, u.radius, u.height), u.shape);
        } else {
          for (CollisionShape* s : o->shapes_)
            if (!s->disabled()) file_area_shape(box_from(shape_transform(t, o, *s), *s), s);
        }
      }
      ranges_[i] = {begin, static_cast<uint32_t>(proxy_count_)};
    }
    const size_t cell_count = static_cast<size_t>(grid_.cols) * static_cast<size_t>(grid_.rows);
    detect_cells_.begin(cell_count);
    for (LayerList& l : layer_lists_) l.members.clear();
    for (uint32_t pi = 0; pi < proxy_count_; ++pi) {
      const Proxy& p = proxies_[pi];
      if (!p.detectable) continue;
      auto l = std::find_if(layer_lists_.begin(), layer_lists_.end(),
                            [&](const LayerList& x) { return x.layer == p.layer; });
      if (l == layer_lists_.end()) {
        // Layers left empty make room first, so odd layers cannot pile up lists.
        std::erase_if(layer_lists_, [](const LayerList& x) { return x.members.empty(); });
        l = layer_lists_.emplace(layer_lists_.end());
        l->layer = p.layer;
      }
      l->members.push_back(pi);
      for (int y = p.r0; y <= p.r1; ++y)
        for (int x = p.c0; x <= p.c1; ++x)
          detect_cells_.add(static_cast<size_t>(y * grid_.cols + x), pi, p.layer);
    }
    if (stamp_.size() < proxy_count_) stamp_.resize(proxy_count_, 0);

    // What each detecting area holds now.
    for (uint32_t i : area_slots_) {
      auto* a = static_cast<Area*>(objects_[i]);
      a->next_.clear();
      if (!a->monitoring_ || ranges_[i].first == ranges_[i].second) continue;
      if (++stamp_value_ == 0) {
        std::fill(stamp_.begin(), stamp_.end(), 0);
        stamp_value_ = 1;
      }
      const uint32_t mask = a->mask_;
      // Level geometry under the area's shapes.
      if ((mask & static_layers_) && ++static_stamp_value_ == 0) {
        std::fill(static_stamp_.begin(), static_stamp_.end(), 0);
        static_stamp_value_ = 1;
      }
      for (uint32_t pi = ranges_[i].first; pi < ranges_[i].second && (mask & static_layers_);
           ++pi) {
        const Proxy& pa = proxies_[pi];
        visit_static_cells(pa.aabb, [&](uint32_t idx) {
          if (static_stamp_[idx] == static_stamp_value_) return;
          const Proxy& pb = static_proxies_[idx];
          if (!(mask & pb.layer) || pb.disabled) return;
          if (!pa.aabb.intersects(pb.aabb) || !rounded_boxes_overlap(pa.box, pb.box)) return;
          if (!pb.object->is_visible_in_tree()) return;
          static_stamp_[idx] = static_stamp_value_;
          a->next_.push_back(pb.object);
        });
      }
      // Moving bodies and detectable areas: from the cells where the mask finds something, or,
      // for a shape that covers more cells than there are shapes its mask can meet, from those.
      const SparseCells& cells = detect_cells_;
      size_t reachable = 0;
      for (const LayerList& l : layer_lists_)
        if (mask & l.layer) reachable += l.members.size();
      for (uint32_t pi = ranges_[i].first; pi < ranges_[i].second && reachable > 0; ++pi) {
        const Proxy& pa = proxies_[pi];
        const auto covered = static_cast<size_t>(pa.r1 - pa.r0 + 1) * (pa.c1 - pa.c0 + 1);
        if (reachable < covered) {
          for (const LayerList& l : layer_lists_) {
            if (!(mask & l.layer)) continue;
            for (uint32_t idx : l.members) {
              if (stamp_[idx] == stamp_value_) continue;
              const Proxy& pb = proxies_[idx];
              if (pb.object == a) continue;
              if (!pa.aabb.intersects(pb.aabb) || !rounded_boxes_overlap(pa.box, pb.box)) continue;
              stamp_[idx] = stamp_value_;
              a->next_.push_back(pb.object);
            }
          }
          continue;
        }
        for (int y = pa.r0; y <= pa.r1; ++y) {
          for (int x = pa.c0; x <= pa.c1; ++x) {
            const size_t cell = static_cast<size_t>(y * grid_.cols + x);
            if (!(cells.layers_in(cell) & mask)) continue;
            for (uint32_t k = cells.first(cell); k != SparseCells::kEnd; k = cells.links[k].next) {
              const uint32_t idx = cells.links[k].proxy;
              if (stamp_[idx] == stamp_value_) continue;
              const Proxy& pb = proxies_[idx];
              if (!(mask & pb.layer) || pb.object == a) continue;
              // Marked only once it overlaps: the area's next shape may still meet it.
              if (!pa.aabb.intersects(pb.aabb) || !rounded_boxes_overlap(pa.box, pb.box)) continue;
              stamp_[idx] = stamp_value_;
              a->next_.push_back(pb.object);
            }
          }
        }
      }
      std::sort(a->next_.begin(), a->next_.end(), by_order);
      a->next_.erase(std::unique(a->next_.begin(), a->next_.end()), a->next_.end());
    }

    // Report the differences, area by area: exits, then enters. Handlers may free, remove or
    // switch anything; every step re-reads the lists. Areas that came meanwhile hold nothing yet.
    for (uint32_t i : area_slots_) {
      auto* a = static_cast<Area*>(objects_[i]);
      if (!a) continue;
      // Nothing came or went (the usual case): nothing to report.
      if (a->next_ == a->overlaps_) continue;
      for (;;) {
        if (objects_[i] != a) break;
        auto it = std::find_if(a->overlaps_.begin(), a->overlaps_.end(),
                               [&](CollisionObject* x) { return !contains(a->next_, x); });
        if (it == a->overlaps_.end()) break;
        CollisionObject* other = *it;
        a->overlaps_.erase(it);
        if (other->is_area())
          a->area_exited.emit(static_cast<Area*>(other));
        else
          a->body_exited.emit(static_cast<PhysicsBody*>(other));
      }
      for (;;) {
        if (objects_[i] != a) break;
        auto it = std::find_if(a->next_.begin(), a->next_.end(),
                               [&](CollisionObject* x) { return !contains(a->overlaps_, x); });
        if (it == a->next_.end()) break;
        CollisionObject* other = *it;
        a->overlaps_.insert(
            std::upper_bound(a->overlaps_.begin(), a->overlaps_.end(), other, by_order), other);
        if (other->is_area())
          a->area_entered.emit(static_cast<Area*>(other));
        else
          a->body_entered.emit(static_cast<PhysicsBody*>(other));
      }
    }
    // Switches made by the handlers take effect before the step ends.
    if (!flags_changed_) break;
  }
  --resolving_;
  compact();
}

PhysicsWorld::Proxy& PhysicsWorld::next_proxy() {
  // Kept from pass to pass: every field is set by the caller.
  if (proxy_count_ == proxies_.size()) proxies_.emplace_back();
  return proxies_[proxy_count_++];
}

// --- Kinematic motion --------------------------------------------------------------------

const Transform2D& PhysicsWorld::known_global(const Node2D& node) {
  Node2D::PassTransform& known = node.pass_transform();
  // A watched node's transform holds until it or an ancestor moves (mark_moved_below forgets
  // it); anything else holds for this pass only.
  const bool watched = node.transform_watchers() > 0;
  const uint64_t stamp = watched ? kKeptStamp : pass_stamp_;
  if (known.pass != this || known.stamp != stamp) known = {this, stamp, global_of(node)};
  return known.value;
}

Transform2D PhysicsWorld::global_now(const Node2D& node) {
  return node.transform_watchers() > 0 ? known_global(node) : global_of(node);
}

Transform2D PhysicsWorld::cached_transform(const CollisionObject& object) {
  const Node2D* parent = object.parent_2d_;
  if (!parent) return local_transform(object);
  if (parent != last_parent_) {
    last_parent_transform_ = known_global(*parent);
    last_parent_ = parent;
  }
  return last_parent_transform_ * local_transform(object);
}

void PhysicsWorld::refresh_static() {
  refresh_moving();
  // Geometry that moved within its cells (a sliding bar) is updated in place; the grid stays.
  // Transforms are composed as a whole rebuild composes them, to the last bit.
  if (!moved_statics_.empty()) {
    ++pass_stamp_;
    last_parent_ = nullptr;
  }
  for (CollisionObject* o : moved_statics_) {
    o->static_moved_ = false;
    if (static_dirty_ || o->world_ != this) continue;
    if (o->static_first_ + o->static_count_ > static_proxies_.size() ||
        o->static_count_ != o->shapes_.size()) {
      static_dirty_ = true;
      continue;
    }
    const Transform2D t = cached_transform(*o);
    for (uint32_t i = 0; i < o->static_count_; ++i) {
      Proxy& p = static_proxies_[o->static_first_ + i];
      CollisionShape* s = o->shapes_[i];
      if (p.shape != s) {
        static_dirty_ = true;
        break;
      }
      p.box = box_from(shape_transform(t, o, *s), *s);
      p.aabb = p.box.bounds();
      int c0, r0, c1, r1;
      static_grid_.cell_range(p.aabb, c0, r0, c1, r1);
      if (c0 != p.c0 || r0 != p.r0 || c1 != p.c1 || r1 != p.r1) static_dirty_ = true;
    }
    // Filed in other cells: the grid is built again (the proxies already hold the new places, so
    // the rebuild must not take them for unchanged).
    if (static_dirty_) static_grid_.starts.clear();
  }
  moved_statics_.clear();
  if (static_dirty_) rebuild_static();
}

void PhysicsWorld::rebuild_static() {
  static_dirty_ = false;
  previous_static_.swap(static_proxies_);
  static_proxies_.clear();
  ++pass_stamp_;
  last_parent_ = nullptr;
  static_layers_ = 0;
  for (CollisionObject* o : objects_) {
    if (!o || o->kind() != CollisionObject::Kind::kStatic) continue;
    static_layers_ |= o->layer_;
    const Transform2D t = cached_transform(*o);
    o->static_first_ = static_cast<uint32_t>(static_proxies_.size());
    o->static_count_ = static_cast<uint32_t>(o->shapes_.size());
    for (CollisionShape* s : o->shapes_) {
      Proxy p;
      p.box = box_from(shape_transform(t, o, *s), *s);
      p.aabb = p.box.bounds();
      p.object = o;
      p.shape = s;
      p.layer = o->layer_;
      p.detectable = true;
      p.disabled = s->disabled();
      static_proxies_.push_back(p);
    }
  }
  // Level geometry mostly stays put: keep the grid when nothing moved, came or went.
  const bool same =
      !static_grid_.starts.empty() && previous_static_.size() == static_proxies_.size() &&
      std::equal(static_proxies_.begin(), static_proxies_.end(), previous_static_.begin(),
                 [](const Proxy& a, const Proxy& b) { return a.shape == b.shape && a.aabb == b.aabb; });
  if (same) {
    for (size_t i = 0; i < static_proxies_.size(); ++i) {
      Proxy& p = static_proxies_[i];
      const Proxy& q = previous_static_[i];
      p.c0 = q.c0, p.r0 = q.r0, p.c1 = q.c1, p.r1 = q.r1;
    }
    return;
  }
  static_grid_.build(bounds_, static_proxies_);
  static_stamp_.assign(static_proxies_.size(), 0);
  static_stamp_value_ = 0;
}

void PhysicsWorld::begin_motion(KinematicBody& body, Vec2 reach) {
  Mover& m = mover_;
  m.body = &body;
  m.boxes.clear();
  m.obstacles.clear();
  m.hits.clear();
  m.offset = {};
  m.solid = false;
  if (!body.is_collision_active()) return;
  m.extent = {1e18, 1e18};
  auto take = [&m](const RoundedBox& b) {
    const Rect r = b.bounds();
    m.bounds = m.boxes.empty() ? r : unite(m.bounds, r);
    m.extent = {std::min(m.extent.x, r.w), std::min(m.extent.y, r.h)};
    m.boxes.push_back(b);
  };
  // Filed where it is now once the moves so far are taken in: its entries hold its boxes.
  refresh_static();
  const Node2D::PassTransform& kept = body.pass_transform();
  if (kept.pass != this || kept.stamp != kKeptStamp ||
      body.moving_ids_.size() != body.shapes_.size())
    file_moving(body);
  m.start = kept.value.origin();
  for (uint32_t id : body.moving_ids_) {
    const Moving& mv = moving_[id];
    if (!mv.disabled) take(mv.box);
  }
  if (m.boxes.empty()) return;
  collect_obstacles(m, grow(m.bounds, std::abs(reach.x) + 1.0, std::abs(reach.y) + 1.0));
  m.solid = !m.obstacles.empty();
}

void PhysicsWorld::collect_obstacles(Mover& m, const Rect& region) {
  const uint32_t mask = m.body->collision_mask();
  // The moves since the last query were taken in by begin_motion.
  if (++static_stamp_value_ == 0) {
    std::fill(static_stamp_.begin(), static_stamp_.end(), 0);
    static_stamp_value_ = 1;
  }
  visit_static_cells(region, [&](uint32_t idx) {
    if (static_stamp_[idx] == static_stamp_value_) return;
    static_stamp_[idx] = static_stamp_value_;
    const Proxy& p = static_proxies_[idx];
    if (!(mask & p.layer) || p.disabled || !touches(p.aabb, region)) return;
    if (!p.object->is_visible_in_tree()) return;
    m.obstacles.push_back(p);
  });
  // Moving bodies near the region, in the order they entered the world and their shapes' order.
  if (++moving_stamp_value_ == 0) {
    std::fill(moving_stamp_.begin(), moving_stamp_.end(), 0);
    moving_stamp_value_ = 1;
  }
  candidates_.clear();
  int c0, r0, c1, r1;
  moving_grid_.cell_range(region, c0, r0, c1, r1);
  for (int y = r0; y <= r1; ++y) {
    for (int x = c0; x <= c1; ++x) {
      for (uint32_t id : moving_grid_.cells[static_cast<size_t>(y * moving_grid_.cols + x)]) {
        if (moving_stamp_[id] == moving_stamp_value_) continue;
        moving_stamp_[id] = moving_stamp_value_;
        const Moving& mv = moving_[id];
        if (mv.body == m.body || !(mask & mv.layer)) continue;
        if (mv.disabled || !touches(mv.aabb, region)) continue;
        candidates_.push_back(id);
      }
    }
  }
  std::sort(candidates_.begin(), candidates_.end(), [this](uint32_t a, uint32_t b) {
    const Moving& x = moving_[a];
    const Moving& y = moving_[b];
    if (x.body != y.body) return x.order < y.order;
    return x.shape_index < y.shape_index;
  });
  for (uint32_t id : candidates_) {
    const Moving& mv = moving_[id];
    if (!mv.body->is_collision_active()) continue;
    Proxy p;
    p.box = mv.box;
    p.aabb = mv.aabb;
    p.object = mv.body;
    p.shape = mv.shape;
    p.layer = mv.layer;
    p.detectable = true;
    m.obstacles.push_back(p);
  }
}

void PhysicsWorld::mark_stale(KinematicBody* body) {
  if (body->stale_) return;
  body->stale_ = true;
  stale_.push_back(body);
}

void PhysicsWorld::refresh_under(CollisionObject& o) {
  o.under_.clear();
  o.under_usable_ = true;
  for (CollisionShape* s : o.shapes_) {
    if (!s->under_owner() || s->owner() != &o) {
      o.under_usable_ = false;
      break;
    }
    o.under_.push_back({s, local_transform(*s), s->size(), s->radius(), s->height(), s->kind(),
                        s->disabled()});
  }
  o.under_valid_ = true;
}

void PhysicsWorld::mark_shapes_moved(CollisionObject* o) {
  if (!o) return;
  o->under_valid_ = false;  // a shape moved under it
  if (o->world_ != this) return;
  if (o->kind() == CollisionObject::Kind::kKinematic) {
    mark_stale(static_cast<KinematicBody*>(o));
  } else if (o->kind() == CollisionObject::Kind::kStatic && !o->static_moved_) {
    o->static_moved_ = true;
    moved_statics_.push_back(o);
  }
}

void PhysicsWorld::mark_moved_below(Node* node) {
  if (node->is_node2d()) static_cast<Node2D*>(node)->pass_transform().stamp = 0;
  const uint8_t tag = node->kind_tag();
  if (tag == CollisionShape::kKindTag) {
    mark_shapes_moved(static_cast<CollisionShape*>(node)->owner());
  } else if (tag == CollisionObject::kKindTag) {
    // A body whose only watched nodes below are its own shapes, each right under it (a
    // character, a monster): those are the branches to follow, without a look at the rest of
    // its children (sprites, areas, timers).
    auto* o = static_cast<CollisionObject*>(node);
    auto right_under = [o](const CollisionShape* s) {
      return s->parent() == o && s->children().empty();
    };
    if (o->is_body() && o->transform_watchers() == o->shapes_.size() &&
        std::all_of(o->shapes_.begin(), o->shapes_.end(), right_under)) {
      for (CollisionShape* s : o->shapes_) s->pass_transform().stamp = 0;
      if (!o->shapes_.empty()) mark_shapes_moved(o);
      return;
    }
  }
  for (const auto& c : node->children()) {
    Node* n = c.get();
    // Only branches that hold a followed shape; plain nodes carry no transform of their own
    // (a plain node without children holds nothing).
    if (n->is_node2d() ? static_cast<Node2D*>(n)->transform_watchers() == 0 : n->children().empty())
      continue;
    mark_moved_below(n);
  }
}

void PhysicsWorld::refresh_moving() {
  if (moving_grid_.cells.empty()) moving_grid_.reset(bounds_, kMovingCell);
  tree_.take_moved_nodes(moved_scratch_);
  for (Node2D* n : moved_scratch_) mark_moved_below(n);
  moved_scratch_.clear();
  for (KinematicBody* k : stale_) {
    k->stale_ = false;
    file_moving(*k);
  }
  stale_.clear();
}

void PhysicsWorld::unfile_cells(uint32_t id) {
  const Moving& mv = moving_[id];
  for (int y = mv.r0; y <= mv.r1; ++y) {
    for (int x = mv.c0; x <= mv.c1; ++x) {
      auto& cell = moving_grid_.cells[static_cast<size_t>(y * moving_grid_.cols + x)];
      auto it = std::find(cell.begin(), cell.end(), id);
      if (it == cell.end()) continue;
      *it = cell.back();
      cell.pop_back();
    }
  }
}

void PhysicsWorld::file_cells(uint32_t id) {
  const Moving& mv = moving_[id];
  for (int y = mv.r0; y <= mv.r1; ++y)
    for (int x = mv.c0; x <= mv.c1; ++x)
      moving_grid_.cells[static_cast<size_t>(y * moving_grid_.cols + x)].push_back(id);
}

void PhysicsWorld::unfile_moving(KinematicBody& body) {
  if (moving_grid_.cells.empty()) body.moving_ids_.clear();
  for (uint32_t id : body.moving_ids_) {
    unfile_cells(id);
    moving_[id] = Moving{};
    free_moving_.push_back(id);
  }
  body.moving_ids_.clear();
}

void PhysicsWorld::file_moving(KinematicBody& body) {
  if (body.world_ != this || body.shapes_.empty()) {
    unfile_moving(body);
    return;
  }
  // Same shapes as last time (the usual case: the body moved): the entries stay, and only those
  // that crossed into other cells change cells.
  if (body.moving_ids_.size() != body.shapes_.size()) unfile_moving(body);
  // The moves so far are taken in (the caller saw to it), so what is known of the parent holds.
  const Node2D* parent = body.parent_2d_;
  const Transform2D t =
      parent ? global_now(*parent) * local_transform(body) : local_transform(body);
  // Kept for the areas below the body, until it moves again.
  body.pass_transform() = {this, kKeptStamp, t};
  const bool kept = !body.moving_ids_.empty();
  for (uint32_t i = 0; i < body.shapes_.size(); ++i) {
    CollisionShape* s = body.shapes_[i];
    uint32_t id;
    if (kept) {
      id = body.moving_ids_[i];
    } else if (!free_moving_.empty()) {
      id = free_moving_.back();
      free_moving_.pop_back();
    } else {
      id = static_cast<uint32_t>(moving_.size());
      moving_.emplace_back();
      moving_stamp_.push_back(0);
    }
    Moving& mv = moving_[id];
    mv.box = box_from(shape_transform(t, &body, *s), *s);
    mv.aabb = mv.box.bounds();
    mv.body = &body;
    mv.shape = s;
    mv.order = body.order_;
    mv.shape_index = i;
    mv.layer = body.layer_;
    mv.disabled = s->disabled();
    int c0, r0, c1, r1;
    moving_grid_.cell_range(mv.aabb, c0, r0, c1, r1);
    if (kept && c0 == mv.c0 && r0 == mv.r0 && c1 == mv.c1 && r1 == mv.r1) continue;
    if (kept) unfile_cells(id);
    mv.c0 = c0, mv.r0 = r0, mv.c1 = c1, mv.r1 = r1;
    file_cells(id);
    if (!kept) body.moving_ids_.push_back(id);
  }
}

void PhysicsWorld::apply_offset(KinematicBody& body, Vec2 offset) {
  if (offset.x == 0.0 && offset.y == 0.0) return;
  Vec2 local = offset;
  // Nothing moved since the motion began, when the moves were taken in.
  if (const Node2D* parent = body.parent_2d_) {
    const Transform2D inv = global_now(*parent).inverse();
    local = {inv.a * offset.x + inv.c * offset.y, inv.b * offset.x + inv.d * offset.y};
  }
  body.set_position(body.position() + local);
}

bool PhysicsWorld::motion_collides_at(Vec2 offset) const {
  const Mover& m = mover_;
  if (!m.solid) return false;
  for (const RoundedBox& start : m.boxes) {
    RoundedBox b = start;
    b.center += m.offset + offset;
    for (const Proxy& o : m.obstacles)
      if (rounded_boxes_overlap(b, o.box)) return true;
  }
  return false;
}

void PhysicsWorld::motion_recover() {
  Mover& m = mover_;
  if (!m.solid) return;
  for (int iteration = 0; iteration < 4; ++iteration) {
    // The shallowest way out of the deepest overlap.
    double best = 0.0;
    Vec2 normal;
    CollisionObject* collider = nullptr;
    for (const RoundedBox& start : m.boxes) {
      RoundedBox b = start;
      b.center += m.offset;
      for (const Proxy& o : m.obstacles) {
        if (!rounded_boxes_overlap(b, o.box)) continue;
        const int dx = b.center.x >= o.box.center.x ? 1 : -1;
        const int dy = b.center.y > o.box.center.y ? 1 : -1;
        const double sx = rounded_box_separation(b, o.box, 0, dx);
        const double sy = rounded_box_separation(b, o.box, 1, dy);
        const double s = std::min(sx > 0 ? sx : 1e18, sy > 0 ? sy : 1e18);
        if (s >= 1e18 || s <= best) continue;
        best = s;
        normal = sy <= sx ? Vec2{0.0, double(dy)} : Vec2{double(dx), 0.0};
        collider = o.object;
      }
    }
    if (best <= 0.0) break;
    m.offset += normal * best;
    m.hits.push_back(Hit{normal, m.start + m.offset, collider});
  }
}

Vec2 PhysicsWorld::motion_sweep(Vec2 motion, bool stop_at_first) {
  Mover& m = mover_;
  if (!m.solid) {
    m.offset += motion;
    return {};
  }
  // Substeps no longer than 90% of the body's smallest extent, so nothing fits between two.
  const double ex = std::max(m.extent.x * 0.9, 0.5);
  const double ey = std::max(m.extent.y * 0.9, 0.5);
  const double need = std::max(std::abs(motion.x) / ex, std::abs(motion.y) / ey);
  const int steps = static_cast<int>(std::clamp(std::ceil(need), 1.0, 1024.0));
  const double step_of[2] = {motion.x / steps, motion.y / steps};
  double off[2] = {m.offset.x, m.offset.y};
  const Vec2 begin = m.offset;
  bool blocked[2] = {false, false};
  for (int i = 0; i < steps; ++i) {
    for (int axis = 0; axis < 2; ++axis) {
      const double da = step_of[axis];
      if (da == 0.0 || blocked[axis]) continue;
      off[axis] += da;
      const int dir = da > 0 ? -1 : 1;  // push back against the motion
      double push = 0.0;
      CollisionObject* collider = nullptr;
      for (const RoundedBox& start : m.boxes) {
        RoundedBox b = start;
        b.center += Vec2{off[0], off[1]};
        for (const Proxy& o : m.obstacles) {
          const double s = rounded_box_separation(b, o.box, axis, dir);
          if (s > push) {
            push = s;
            collider = o.object;
          }
        }
      }
      if (push <= 0.0) continue;
      off[axis] += dir * std::min(push, std::abs(da));
      blocked[axis] = true;
      const Vec2 normal = axis == 0 ? Vec2{double(dir), 0.0} : Vec2{0.0, double(dir)};
      m.hits.push_back(Hit{normal, m.start + Vec2{off[0], off[1]}, collider});
      if (stop_at_first) {
        m.offset = {off[0], off[1]};
        return motion - (m.offset - begin);
      }
    }
    if (blocked[0] && blocked[1]) break;
  }
  m.offset = {off[0], off[1]};
  return motion - (m.offset - begin);
}

void PhysicsWorld::end_motion(bool apply) {
  Mover& m = mover_;
  if (m.body && apply) apply_offset(*m.body, m.offset);
  m.body = nullptr;
  m.offset = {};
}

}  // namespace zk
