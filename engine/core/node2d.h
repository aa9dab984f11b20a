#pragma once

#include <algorithm>

#include "engine/core/math.h"
#include "engine/core/node.h"

namespace zk {

class Canvas;

// A node with a place on the 2D canvas: position, rotation, scale, horizontal mirroring,
// opacity (modulate) and z-order, composed through its 2D ancestors.
class Node2D : public Node {
 public:
  explicit Node2D(std::string name = "Node2D") : Node(std::move(name)) { is_node2d_ = true; }

  Vec2 position() const { return position_; }
  // Setting what a node already has is no move (mirrors and animations set every frame).
  void set_position(Vec2 p) {
    if (p.x == position_.x && p.y == position_.y) return;
    position_ = p;
    if (watchers_) note_moved();
  }
  double rotation() const { return rotation_; }  // radians
  void set_rotation(double r) {
    if (r == rotation_) return;
    rotation_ = r;
    if (watchers_) note_moved();
  }
  Vec2 scale() const { return scale_; }
  void set_scale(Vec2 s) {
    if (s.x == scale_.x && s.y == scale_.y) return;
    scale_ = s;
    if (watchers_) note_moved();
  }
  // Mirrors this node and its children horizontally about its origin.
  bool flip_h() const { return flip_h_; }
  void set_flip_h(bool f) {
    if (f == flip_h_) return;
    flip_h_ = f;
    if (watchers_) note_moved();
  }

  Color modulate() const { return modulate_; }
  void set_modulate(Color c) { modulate_ = c; }
  double opacity() const { return modulate_.a; }
  void set_opacity(double a) { modulate_.a = a; }
  // Applies to this node only, not its children.
  Color self_modulate() const { return self_modulate_; }
  void set_self_modulate(Color c) { self_modulate_ = c; }

  int z_index() const { return z_index_; }
  void set_z_index(int z) { z_index_ = z; }
  // When set (the default) the z-index adds to the parent's.
  bool z_as_relative() const { return z_as_relative_; }
  void set_z_as_relative(bool r) { z_as_relative_ = r; }
  int global_z_index() const;

  // The rotations this node sways through while shown, when an animation turns it: the software
  // renderer makes the turned pictures of its branch for every angle in [low, high] ahead, on
  // worker threads, instead of in the frame that first shows each angle. A hint only: nothing
  // drawn depends on it.
  void set_turn_range(double low, double high) {
    turn_low_ = std::min(low, high);
    turn_high_ = std::max(low, high);
    has_turn_range_ = true;
  }
  bool has_turn_range() const { return has_turn_range_; }
  double turn_low() const { return turn_low_; }
  double turn_high() const { return turn_high_; }
  // This node's transform with its rotation set to `rotation`.
  Transform2D transform_turned(double rotation) const;

  Transform2D transform() const;
  Transform2D global_transform() const;
  Vec2 global_position() const { return global_transform().origin(); }
  void set_global_position(Vec2 p);
  Color global_modulate() const;
  // Whether any 2D ancestor (or this node) is mirrored an odd number of times.
  bool global_flip_h() const;

  Vec2 to_local(Vec2 global) const { return global_transform().inverse().apply(global); }
  Vec2 to_global(Vec2 local) const { return global_transform().apply(local); }

  // Draws this node's own content in its local coordinates; the renderer sets the transform.
  virtual void draw(Canvas& /*canvas*/) {}

  // The nearest 2D ancestor, skipping plain nodes.
  Node2D* parent_2d() const {
    for (Node* p = parent(); p; p = p->parent())
      if (p->is_node2d()) return static_cast<Node2D*>(p);
    return nullptr;
  }

  // Someone (the physics world) follows where this node and the nodes below it are: while
  // watched, a change of its position, rotation, scale or mirroring inside a tree files the node
  // once in SceneTree::take_moved_nodes(). Counted: every watch is released by its owner.
  void add_transform_watch() {
    ++watchers_;
    pass_transform_.stamp = 0;  // moves made while nobody watched went unseen
  }
  void remove_transform_watch() {
    if (watchers_ > 0) --watchers_;
  }
  uint32_t transform_watchers() const { return watchers_; }

  // Scratch for a system that walks many nodes in one pass (the physics world): a global
  // transform it worked out, valid while the pass and its stamp match.
  struct PassTransform {
    const void* pass = nullptr;
    uint64_t stamp = 0;
    Transform2D value;
  };
  PassTransform& pass_transform() const { return pass_transform_; }
  // Asks the processor for this node's own transform ahead of a pass over many scattered nodes.
  void prefetch_transform() const { __builtin_prefetch(&position_); }

 private:
  friend class SceneTree;
  void note_moved();

  // What a pass over many nodes reads first lies together.
  Vec2 position_;
  double rotation_ = 0.0;
  Vec2 scale_{1.0, 1.0};
  bool flip_h_ = false;
  bool moved_ = false;  // filed in the tree's list of moved nodes
  uint32_t watchers_ = 0;
  mutable PassTransform pass_transform_;
  Color modulate_;
  Color self_modulate_;
  int z_index_ = 0;
  bool z_as_relative_ = true;
  bool has_turn_range_ = false;
  double turn_low_ = 0.0;
  double turn_high_ = 0.0;
};

}  // namespace zk
