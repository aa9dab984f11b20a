#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/signal.h"
#include "engine/physics/rounded_box.h"

namespace zk {

class Area;
class CollisionObject;
class CollisionShape;
class KinematicBody;
class Node2D;
class SceneTree;

// The physics of one scene tree, kept in the tree's Context and made on first use. Bodies and
// areas register themselves on entering the tree. At the end of every physics step it works out
// the areas' overlaps and sends their notifications.
//
// The default bounds cover a 2560 x 1440 field with one field width to either side (where the
// wrap-around twins live) and room below the bottom edge; objects outside still work, only the
// broad phase gets coarser there.
class PhysicsWorld {
 public:
  explicit PhysicsWorld(SceneTree& tree);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The tree's world, made on first use.
  static PhysicsWorld& of(SceneTree& tree);

  void set_bounds(const Rect& bounds);
  const Rect& bounds() const { return bounds_; }

  // Works out overlaps and reports enters and exits; runs when each physics step finishes,
  // except while the tree is paused.
  void resolve_overlaps();

  // Every registered object in registration order (gaps skipped).
  void for_each_object(const std::function<void(CollisionObject&)>& fn) const;
  size_t object_count() const;

  // Objects of the given layers whose enabled shapes contain the point.
  std::vector<CollisionObject*> intersect_point(Vec2 point, uint32_t mask = 0xffffffffu,
                                                bool bodies = true, bool areas = true) const;

  // Static geometry is kept filed until a static body comes, goes, changes or switches a shape, or
  // moves (it or an ancestor). Calling this files it again before the next query.
  void invalidate_static() { static_dirty_ = true; }

  // --- used by the physics nodes --------------------------------------------------------
  void add(CollisionObject* object);
  void remove(CollisionObject* object);
  // Its shapes came, went or changed their outline.
  void shapes_changed(CollisionObject* object);
  void area_flags_changed() { flags_changed_ = true; }

  struct Hit {
    Vec2 normal;
    Vec2 position;  // of the moving body when it touched
    CollisionObject* collider = nullptr;
  };
  // One motion of a kinematic body: begin_motion gathers its shapes and what it may meet within
  // `reach`, the steps move it (in that order: probe, recover, sweep) and collect contacts in
  // motion_hits(), end_motion puts the body where the steps left it.
  void begin_motion(KinematicBody& body, Vec2 reach);
  // Whether the body moved by `offset` from where it is now would overlap something solid.
  bool motion_collides_at(Vec2 offset) const;
  // Pushes the body out of anything it already overlaps.
  void motion_recover();
  // Moves by `motion`; with `stop_at_first` ends at the first contact. Returns what is left.
  Vec2 motion_sweep(Vec2 motion, bool stop_at_first);
  const std::vector<Hit>& motion_hits() const { return mover_.hits; }
  // With `apply` false the body stays where it was (a trial motion).
  void end_motion(bool apply = true);

  // The shape as the solver sees it now.
  static RoundedBox shape_box(const CollisionShape& shape);

 private:
  struct Proxy {
    RoundedBox box;
    Rect aabb;
    CollisionObject* object;
    CollisionShape* shape;
    int c0, r0, c1, r1;  // grid cells covered
    uint32_t layer;
    bool detectable;  // a body, or an area others may detect
    // Level geometry only: the shape's switch when filed (a switch files the geometry again).
    bool disabled = false;
  };
  // The cells of a grid laid over `b` that the box `r` covers. Clamped before the cast, which then
  // truncates a non-negative value; a place that is not a number (a corrupt snapshot) lands in the
  // first cell rather than anywhere.
  static int cell_index(double v, int last) {
    return v > 0.0 ? (v < last ? static_cast<int>(v) : last) : 0;
  }
  static void cells_covering(const Rect& b, double inv_cell, int cols, int rows, const Rect& r,
                             int& c0, int& r0, int& c1, int& r1) {
    c0 = cell_index((r.x - b.x) * inv_cell, cols - 1);
    c1 = cell_index((r.x + r.w - b.x) * inv_cell, cols - 1);
    r0 = cell_index((r.y - b.y) * inv_cell, rows - 1);
    r1 = cell_index((r.y + r.h - b.y) * inv_cell, rows - 1);
  }
  struct Grid {
    Rect bounds;
    double cell = 256.0;
    double inv_cell = 1.0 / 256.0;
    int cols = 1, rows = 1;
    std::vector<uint32_t> starts;  // per cell, into `items`
    std::vector<uint32_t> items;   // proxy indices
    std::vector<uint32_t> cursor;
    // Sets each proxy's cells and files it under them.
    void build(const Rect& b, std::vector<Proxy>& proxies);
    // Takes the bounds and works out the cells without filing anything.
    void shape(const Rect& b);
    void cell_range(const Rect& r, int& c0, int& r0, int& c1, int& r1) const {
      cells_covering(bounds, inv_cell, cols, rows, r, c0, r0, c1, r1);
    }
  };
  // A shape of a kinematic body where it is now, filed in the moving grid. Kept up to date as the
  // body (or anything above its shapes) moves, instead of being worked out for every motion.
  struct Moving {
    RoundedBox box;
    Rect aabb;
    KinematicBody* body = nullptr;
    CollisionShape* shape = nullptr;
    uint64_t order = 0;  // the body's
    uint32_t shape_index = 0;
    uint32_t layer = 0;  // the body's
    bool disabled = false;
    int c0 = 0, r0 = 0, c1 = -1, r1 = -1;  // grid cells covered
  };
  struct MovingGrid {
    Rect bounds;
    double inv_cell = 1.0 / 256.0;
    int cols = 0, rows = 0;
    std::vector<std::vector<uint32_t>> cells;  // ids into `moving_`, in no order
    void reset(const Rect& b, double cell);
    void cell_range(const Rect& r, int& c0, int& r0, int& c1, int& r1) const {
      cells_covering(bounds, inv_cell, cols, rows, r, c0, r0, c1, r1);
    }
  };
  struct Mover {
    KinematicBody* body = nullptr;
    bool solid = false;             // has enabled shapes and takes part
    std::vector<RoundedBox> boxes;  // where the shapes were when the motion began
    Rect bounds;
    Vec2 start;   // the body's global position then
    Vec2 extent;  // the smallest width and height among its shapes
    Vec2 offset;  // moved so far
    std::vector<Proxy> obstacles;
    std::vector<Hit> hits;
  };

  void rebuild_static();
  // Calls fn with the index of each static proxy filed in the cells `r` covers (a proxy in
  // several of them comes once per cell).
  template <class Fn>
  void visit_static_cells(const Rect& r, Fn&& fn) const {
    int c0, r0, c1, r1;
    static_grid_.cell_range(r, c0, r0, c1, r1);
    for (int y = r0; y <= r1; ++y)
      for (int x = c0; x <= c1; ++x) {
        const size_t cell = static_cast<size_t>(y * static_grid_.cols + x);
        for (uint32_t k = static_grid_.starts[cell]; k < static_grid_.starts[cell + 1]; ++k)
          fn(static_grid_.items[k]);
      }
  }
  // Takes in the moves since the last query and files the level geometry again where needed.
  void refresh_static();
  // Global transforms with the ancestors' shared for the length of one pass.
  Transform2D cached_transform(const CollisionObject& object);
  // A node's global transform: kept on a watched node until it or an ancestor moves, worked out
  // once per pass for any other.
  const Transform2D& known_global(const Node2D& node);
  // Where a node is now, once the moves so far are taken in: kept for a watched node, worked out
  // for any other.
  Transform2D global_now(const Node2D& node);
  // Called by begin_motion once the moves so far are taken in.
  void collect_obstacles(Mover& m, const Rect& region);
  // Moving shapes: bodies are marked stale when they (or their shapes' ancestors) move, come or
  // change shapes, and are filed again before the next query.
  void mark_stale(KinematicBody* body);
  void mark_moved_below(Node* node);
  void mark_shapes_moved(CollisionObject* owner);
  // Takes in how an object's shapes lie under it (see CollisionObject::under_).
  static void refresh_under(CollisionObject& object);
  void refresh_moving();
  void file_moving(KinematicBody& body);
  void unfile_moving(KinematicBody& body);
  void file_cells(uint32_t id);
  void unfile_cells(uint32_t id);
  void apply_offset(KinematicBody& body, Vec2 offset);
  void compact();

  SceneTree& tree_;
  std::weak_ptr<SceneTree*> tree_alive_;  // expires when the tree starts shutting down
  Rect bounds_{-2560.0, -1440.0, 7680.0, 4480.0};
  std::vector<CollisionObject*> objects_;  // registration order; null where one left
  size_t holes_ = 0;
  uint64_t next_order_ = 1;
  int resolving_ = 0;
  bool flags_changed_ = false;

  // Solid static shapes, rebuilt once per step.
  bool static_dirty_ = true;
  std::vector<Proxy> static_proxies_;
  std::vector<Proxy> previous_static_;
  Grid static_grid_;
  // Per-resolve scratch: the first proxy_count_ proxies are this pass's.
  std::vector<Proxy> proxies_;
  size_t proxy_count_ = 0;
  Proxy& next_proxy();
  Grid grid_;  // the cells' layout
  // Proxies filed by cell for one pass: only the cells something lands in are touched, so a
  // pass costs what is filed, not the size of the field.
  struct SparseCells {
    static constexpr uint32_t kEnd = 0xffffffffu;
    struct Link {
      uint32_t proxy;
      uint32_t next;
    };
    struct Cell {
      uint32_t head = kEnd;  // into `links`; valid while `stamp` is `now`
      uint32_t layers = 0;   // every layer filed there (so a mask skips a cell)
      uint32_t stamp = 0;
    };
    std::vector<Cell> cells;
    uint32_t now = 0;
    std::vector<Link> links;
    void begin(size_t count);
    void add(size_t cell, uint32_t proxy, uint32_t layer) {
      Cell& c = cells[cell];
      uint32_t next = kEnd;
      if (c.stamp == now) {
        next = c.head;
        layer |= c.layers;
      } else {
        c.stamp = now;
      }
      c.layers = layer;
      c.head = static_cast<uint32_t>(links.size());
      links.push_back(Link{proxy, next});
    }
    uint32_t first(size_t cell) const { return cells[cell].stamp == now ? cells[cell].head : kEnd; }
    uint32_t layers_in(size_t cell) const {
      return cells[cell].stamp == now ? cells[cell].layers : 0;
    }
  };
  // Detectable shapes of areas and moving bodies, by cell and by collision layer.
  SparseCells detect_cells_;
  struct LayerList {
    uint32_t layer = 0;
    std::vector<uint32_t> members;  // proxy indices
  };
  std::vector<LayerList> layer_lists_;
  std::vector<uint32_t> stamp_;
  uint32_t stamp_value_ = 0;
  std::vector<KinematicBody*> kinematics_;
  std::vector<Moving> moving_;
  std::vector<uint32_t> free_moving_;
  MovingGrid moving_grid_;
  std::vector<uint32_t> moving_stamp_;
  uint32_t moving_stamp_value_ = 0;
  std::vector<KinematicBody*> stale_;
  std::vector<Node2D*> moved_scratch_;
  std::vector<uint32_t> candidates_;
  // Global transforms of nodes for the length of one pass (kept on the nodes themselves).
  uint64_t pass_stamp_ = 1;
  const Node2D* last_parent_ = nullptr;
  Transform2D last_parent_transform_;
  std::vector<std::pair<uint32_t, uint32_t>> ranges_;  // per object slot, into proxies_
  Mover mover_;
  uint32_t static_layers_ = 0;
  std::vector<CollisionObject*> moved_statics_;  // every layer some static body is on
  std::vector<uint32_t> area_slots_;  // this pass's areas, by slot in objects_
  std::vector<uint32_t> static_stamp_;
  uint32_t static_stamp_value_ = 0;

  ScopedConnection step_finished_;
};

}  // namespace zk
