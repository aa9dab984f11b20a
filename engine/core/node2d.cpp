/*
 * Combines a node's own placement, tint, mirroring and z-order with those of its 2D ancestors,
 * walking up on each call, and files watched nodes that moved with the tree.
 */
#include "engine/core/node2d.h"

#include "engine/core/scene_tree.h"

namespace zk {

void Node2D::note_moved() {
  // moved_ keeps a node from being filed twice.
  if (moved_ || !tree()) return;
  moved_ = true;
  tree()->moved_nodes_.push_back(this);
}

Transform2D Node2D::transform() const {
  Vec2 s = scale_;
  if (flip_h_) s.x = -s.x;
  // Unturned (most nodes): what make() gives with cos 1 and sin the zero itself, to the bit.
  if (rotation_ == 0.0) {
    const double sn = rotation_;
    return {s.x, sn * s.x, -sn * s.y, s.y, position_.x, position_.y};
  }
  return Transform2D::make(position_, rotation_, s);
}

Transform2D Node2D::transform_turned(double rotation) const {
  Vec2 s = scale_;
  if (flip_h_) s.x = -s.x;
  return Transform2D::make(position_, rotation, s);
}

Transform2D Node2D::global_transform() const {
  Transform2D t = transform();
  // Each ancestor goes on the left, so the node's own transform applies first.
  for (Node2D* p = parent_2d(); p; p = p->parent_2d()) t = p->transform() * t;
  return t;
}

void Node2D::set_global_position(Vec2 p) {
  Node2D* parent = parent_2d();
  set_position(parent ? parent->global_transform().inverse().apply(p) : p);
}

Color Node2D::global_modulate() const {
  Color c = modulate_;
  for (Node2D* p = parent_2d(); p; p = p->parent_2d()) c = c * p->modulate_;
  return c;
}

bool Node2D::global_flip_h() const {
  bool f = flip_h_;
  // Exclusive or: two mirrored levels cancel out.
  for (Node2D* p = parent_2d(); p; p = p->parent_2d()) f = f != p->flip_h_;
  return f;
}

// Stops after the first non-relative level: z 1 under a non-relative 2 gives 3, whatever lies
// above.
int Node2D::global_z_index() const {
  int z = z_index_;
  if (!z_as_relative_) return z;
  for (Node2D* p = parent_2d(); p; p = p->parent_2d()) {
    z += p->z_index_;
    if (!p->z_as_relative_) break;
  }
  return z;
}

}  // namespace zk
