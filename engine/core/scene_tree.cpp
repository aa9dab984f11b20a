#include "engine/core/scene_tree.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/node2d.h"

namespace zk {

SceneTree::SceneTree(Context& context, std::unique_ptr<Clock> clock, uint64_t seed)
    : context_(context), clock_(std::move(clock)), random_(seed) {
  root_ = std::make_unique<Node>("root");
  root_->set_pause_mode(PauseMode::kStop);
  root_->propagate_enter(this);
  root_->propagate_ready();
}

SceneTree::~SceneTree() {
  alive_.reset();
  root_->propagate_exit();
  root_.reset();
  waits_.clear();
}

Node* SceneTree::add_persistent(std::unique_ptr<Node> node) {
  Node* raw = root_->add_child(std::move(node));
  // Keep persistent nodes ahead of the scene so they step first and draw beneath overlays they own.
  if (Node* scene = current_scene_.get()) {
    root_->move_child(scene, root_->child_count() - 1);
  }
  return raw;
}

void SceneTree::change_scene(std::unique_ptr<Node> scene) {
  pending_factory_ = nullptr;
  pending_scene_ = std::move(scene);
}

void SceneTree::change_scene(std::function<std::unique_ptr<Node>()> factory) {
  pending_scene_.reset();
  pending_factory_ = std::move(factory);
}

void SceneTree::call_deferred(std::function<void()> fn) { deferred_.push_back(std::move(fn)); }

void SceneTree::queue_free(Node* node) {
  ++structure_version_;
  free_queue_.push_back(node->token());
}

void SceneTree::frame(double delta, int physics_steps) {
  one_frame(delta, physics_steps);
  if (!fast_forward_ || in_fast_forward_) return;
  in_fast_forward_ = true;
  for (int i = 0; i < kFastForwardFrames && fast_forward_; ++i) one_frame(kPhysicsDelta, 1);
  in_fast_forward_ = false;
}

void SceneTree::one_frame(double delta, int physics_steps) {
  in_frame_ = true;
  for (int i = 0; i < physics_steps; ++i) physics_step(kPhysicsDelta);
  process_step(delta);
  end_of_frame();
  ++frame_count_;
  in_frame_ = false;
}

void SceneTree::note_asleep(Node* n, bool physics, bool asleep) {
  // Only the list's own entry for the node (a list kept from before it came holds it nowhere, or
  // holds only a stale pointer equal to it at another place).
  ProcessList& l = physics ? physics_list_ : process_list_;
  const uint32_t slot = n->list_slot_[physics];
  if (slot < l.nodes.size() && l.nodes[slot] == n) l.asleep[slot] = asleep;
}

bool SceneTree::step_until(const std::function<bool()>& cond, int max_frames) {
  for (int i = 0; i < max_frames; ++i) {
    if (cond()) return true;
    step();
  }
  return cond();
}

void SceneTree::collect(Node* n, bool physics, std::vector<Node*>& out) {
  const bool wanted = physics ? n->physics_enabled_ && !n->plain_physics_process_
                              : n->process_enabled_ && !n->plain_process_;
  if (wanted && !n->queued_free_) out.push_back(n);
  for (auto& c : n->children_) collect(c.get(), physics, out);
}

void SceneTree::note_exit(Node* n) {
  ++structure_version_;
  if (iterating_ > 0) exited_.push_back(n);
  if (n->is_node2d_) {
    auto* n2 = static_cast<Node2D*>(n);
    if (n2->moved_) {
      n2->moved_ = false;
      std::erase(moved_nodes_, n2);
    }
  }
}

void SceneTree::take_moved_nodes(std::vector<Node2D*>& out) {
  out.clear();
  out.swap(moved_nodes_);
  for (Node2D* n : out) n->moved_ = false;
}

template <class Fn>
void SceneTree::for_each_processing(bool physics, Fn&& fn) {
  // Each pass runs over the nodes that were to process when it began: nodes that come during
  // the pass wait for the next one, nodes that leave are skipped.
  // `asleep` (of the kept list) says which nodes' hooks would do nothing: those are stepped over
  // without touching them; a pass over another list asks the nodes.
  auto visit = [&](const std::vector<Node*>& list, const std::vector<uint8_t>* asleep) {
    ++iterating_;
    const size_t count = list.size();
    for (size_t i = 0; i < count; ++i) {
      if (asleep && (*asleep)[i] != 0) continue;
      // The nodes lie all over the heap: ask for the next ones early (a prefetch never faults,
      // so one that is gone by then does no harm).
      if (i + 8 < count) __builtin_prefetch(list[i + 8]);
      Node* n = list[i];
      // A node that left the tree during this pass may be gone: skip it without touching it.
      if (!exited_.empty() && std::find(exited_.begin(), exited_.end(), n) != exited_.end())
        continue;
      if (!asleep && n->hook_asleep_[physics]) continue;
      if (n->can_process()) fn(n);
    }
    if (--iterating_ == 0) exited_.clear();
  };
  if (iterating_ > 0) {
    // A pass inside a pass (a frame stepped from a hook): the kept list is in use.
    std::vector<Node*> list;
    collect(root_.get(), physics, list);
    visit(list, nullptr);
    return;
  }
  ProcessList& kept = physics ? physics_list_ : process_list_;
  if (kept.version != structure_version_) {
    kept.nodes.clear();
    collect(root_.get(), physics, kept.nodes);
    kept.version = structure_version_;
    kept.asleep.resize(kept.nodes.size());
    for (size_t i = 0; i < kept.nodes.size(); ++i) {
      Node* n = kept.nodes[i];
      n->list_slot_[physics] = static_cast<uint32_t>(i);
      kept.asleep[i] = n->hook_asleep_[physics];
    }
  }
  visit(kept.nodes, &kept.asleep);
}

void SceneTree::physics_step(double delta) {
  in_physics_ = true;
  physics_step_started.emit(delta);
  for_each_processing(true, [delta](Node* n) { n->_physics_process(delta); });
  physics_step_finished.emit(delta);
  ++physics_frame_count_;
  in_physics_ = false;
}

void SceneTree::process_step(double delta) {
  clock_->advance(delta);
  process_step_started.emit(delta);
  for_each_processing(false, [delta](Node* n) { n->_process(delta); });
  resume_waits(delta);
}

uint64_t SceneTree::add_wait(Node* owner, double seconds, bool ignore_pause,
                             std::coroutine_handle<> h) {
  uint64_t id = next_wait_id_++;
  waits_.push_back(Wait{id, owner->token(), seconds, ignore_pause, h, in_frame_});
  return id;
}

void SceneTree::cancel_wait(uint64_t id) {
  auto it = std::find_if(waits_.begin(), waits_.end(), [id](const Wait& w) { return w.id == id; });
  if (it != waits_.end()) waits_.erase(it);
}

void SceneTree::resume_waits(double delta) {
  constexpr double kEpsilon = 1e-6;
  ready_waits_.clear();
  // Waits whose owner is gone can never resume (their frames were destroyed with the owner).
  std::erase_if(waits_, [](const Wait& w) { return !*w.owner; });
  for (auto& w : waits_) {
    Node* owner = *w.owner;
    if (!owner) continue;
    if (!w.ignore_pause && !owner->can_process()) continue;
    if (w.fresh) {  // a wait begun during a frame starts counting with the next one
      w.fresh = false;
      continue;
    }
    w.remaining -= delta;
    if (w.remaining <= kEpsilon) ready_waits_.push_back(w.id);
  }
  std::vector<uint64_t> ready;
  ready.swap(ready_waits_);
  for (uint64_t id : ready) {
    auto it =
        std::find_if(waits_.begin(), waits_.end(), [id](const Wait& w) { return w.id == id; });
    if (it == waits_.end()) continue;  // cancelled by an earlier resume
    std::coroutine_handle<> h = it->handle;
    waits_.erase(it);
    h.resume();
  }
  ready.clear();
  ready_waits_.swap(ready);
}

void SceneTree::end_of_frame() {
  // Deferred calls may queue more calls and frees; keep going until quiet (bounded).
  for (int round = 0; round < 16 && (!deferred_.empty() || !free_queue_.empty()); ++round) {
    std::vector<std::function<void()>> calls;
    calls.swap(deferred_);
    for (auto& fn : calls) fn();
    std::vector<NodeToken> frees;
    frees.swap(free_queue_);
    for (auto& t : frees) {
      Node* n = *t;
      if (!n) continue;  // already gone with an ancestor
      if (Node* p = n->parent()) {
        std::unique_ptr<Node> owned = p->remove_child(n);
        owned.reset();
      }
    }
  }
  if (pending_scene_ || pending_factory_) {
    std::unique_ptr<Node> next =
        pending_scene_ ? std::move(pending_scene_) : pending_factory_();
    pending_factory_ = nullptr;
    if (Node* old = current_scene_.get()) {
      std::unique_ptr<Node> owned = root_->remove_child(old);
      owned.reset();
    }
    if (next) {
      Node* raw = root_->add_child(std::move(next));
      current_scene_ = raw->ref();
    } else {
      current_scene_.reset();
    }
    scene_changed.emit();
  }
  frame_finished.emit();
}

}  // namespace zk
