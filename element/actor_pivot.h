#pragma once

#include <string>
#include <utility>
#include <vector>

#include "element/actor_wrap.h"
#include "element/snapshot_smoother.h"
#include "engine/core/node2d.h"
#include "engine/core/scene_tree.h"
#include "engine/core/signal.h"

namespace zk {

// An actor as the level holds it on a field that wraps around: the body and its twin (the
// "ghost"), one view width apart, as one simulation. The lead (the copy on screen, or the last one
// that was) runs the step, decisions, hits, sounds and events; the other copy only mirrors it. A
// setting goes to both copies, the body first; a received event goes to the lead and its outcome is
// mirrored at once. The wrapper stays where the actor was created; the copies move from there.
//
// The copies are kept in step before each rendered frame, and before each physics frame when
// nothing is drawn; the mirror takes the lead's changes again as each physics step and each frame
// ends. A wrapper says how its mirror takes the lead (placeMirror) and, where it differs from the
// copy's levelPosition(), where a copy stands in the level (levelX).
//
// The player, monster and throwable wrappers are its only forms: each instantiates it in its own
// source file (the `extern template` line in its header).
template <class Actor>
class ActorPivot : public Node2D {
 public:
  Actor* body() const { return body_; }
  Actor* ghost() const { return ghost_; }
  // The copy that decides, and the one that mirrors it.
  Actor* lead() const { return lead_; }
  Actor* mirror() const { return lead_ == body_ ? ghost_ : body_; }

  // One pass of keeping the copies in step (the tree's signals call it): the mirror takes the
  // lead's state and its place one view width away; the copy on screen becomes the lead.
  void keepInStep();
  // Puts the mirror one view width from the lead and gives it the lead's state (the lead's step
  // ends with it).
  virtual void placeMirror() = 0;

 protected:
  ActorPivot(std::string name, const char* body_name, const char* ghost_name);

  // Where a copy stands in the level, along the wrap.
  virtual double levelX(const Actor& copy) const { return copy.levelPosition().x; }
  // The copy that has just handed the lead over (it is the mirror now).
  virtual void leadHandedOver(Actor& former_lead) { (void)former_lead; }

  // The copy on screen (the body first), or null when neither is.
  Actor* onScreen() const;
  // The actor's snapshot, kept in place: the on-screen copy's, which is the lead's (while neither
  // copy is on screen, the lead's last one).
  const auto& onScreenState() const {
    if (Actor* a = onScreen()) return a->state;
    return lead_->state;
  }

  template <class Fn>
  void both(Fn&& fn) {
    fn(*body_);
    fn(*ghost_);
  }
  // A received event: the lead applies it and the mirror takes the outcome at once.
  template <class Fn>
  void applied(Fn&& fn) {
    drawing_.undo(*this);
    fn(*lead_);
    placeMirror();
  }
  // A received snapshot, applied as an event; a remote copy's picture glides toward it.
  template <class Fn>
  void appliedSnapshot(Fn&& fn) {
    applied(std::forward<Fn>(fn));
    if (SceneTree* t = tree()) drawing_.smoother.received(lead_->levelPosition(), t->clock().now());
  }

  void _enter_tree() override;
  void _exit_tree() override;
  // In step from the start: the twin is off screen before the first physics step.
  void _ready() override;

 private:
  Actor* body_ = nullptr;
  Actor* ghost_ = nullptr;
  Actor* lead_ = nullptr;
  // A remote actor is drawn gliding between its snapshots.
  SmoothedDrawing drawing_;
  std::vector<ScopedConnection> tree_connections_;
  // The copy on screen becomes the lead.
  void takeLead();

  // A rendered frame kept the copies in step after the last physics frame.
  bool synced_since_physics_ = false;
  // The mirror was placed as the last frame ended.
  bool placed_at_frame_end_ = false;
};

template <class Actor>
ActorPivot<Actor>::ActorPivot(std::string name, const char* body_name, const char* ghost_name)
    : Node2D(std::move(name)) {
  body_ = add<Actor>(body_name);
  ghost_ = add<Actor>(ghost_name);
  // One view width away from the start, so the two never overlap.
  ghost_->set_position({actor_wrap::kWrapWidth, 0.0});
  lead_ = body_;
}

template <class Actor>
void ActorPivot<Actor>::_enter_tree() {
  tree_connections_.clear();
  placed_at_frame_end_ = false;
  SceneTree* t = tree();
  if (!t) return;
  // Rendered frames keep the copies in step just before drawing; a physics step with no frame
  // drawn since the last one (headless, or several steps in one frame) does it first.
  tree_connections_.emplace_back(t->pre_draw.connect(this, [this] {
    drawing_.undo(*this);
    keepInStep();
    synced_since_physics_ = true;
    drawing_.draw(*this, tree()->clock().now());
  }));
  tree_connections_.emplace_back(t->physics_step_started.connect(this, [this](double) {
    drawing_.undo(*this);
    // Placed as the last frame ended, with nothing run since but the network's poll (whose
    // events place the mirror themselves): only the lead is looked at again.
    if (placed_at_frame_end_ && !synced_since_physics_)
      takeLead();
    else if (!synced_since_physics_)
      keepInStep();
    synced_since_physics_ = false;
    placed_at_frame_end_ = false;
  }));
  // Hits are taken when the overlaps of a step are resolved, and timers and waits run in the
  // process step: the mirror takes what they changed before anyone looks at it.
  tree_connections_.emplace_back(
      t->physics_step_finished.connect(this, [this](double) { placeMirror(); }));
  tree_connections_.emplace_back(t->frame_finished.connect(this, [this] {
    placeMirror();
    placed_at_frame_end_ = true;
  }));
}

template <class Actor>
void ActorPivot<Actor>::_exit_tree() {
  tree_connections_.clear();
}

template <class Actor>
void ActorPivot<Actor>::_ready() {
  keepInStep();
}

template <class Actor>
void ActorPivot<Actor>::keepInStep() {
  placeMirror();
  takeLead();
}

template <class Actor>
void ActorPivot<Actor>::takeLead() {
  if (actor_wrap::take_lead(lead_, mirror(), [this](const Actor& c) { return levelX(c); }))
    leadHandedOver(*mirror());
}

template <class Actor>
Actor* ActorPivot<Actor>::onScreen() const {
  if (body_->is_in_screen) return body_;
  if (ghost_->is_in_screen) return ghost_;
  return nullptr;
}

}  // namespace zk
