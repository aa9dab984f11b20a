#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/node.h"
#include "engine/core/random.h"
#include "engine/core/signal.h"

namespace zk {

class Context;
class Node2D;

// The root of the game's nodes, the current scene, pausing, the frame loop and end-of-frame work.
//
// A frame runs: N fixed physics steps (physics_step_started, every node's _physics_process in
// tree order, physics_step_finished), then one process step (the clock advances, every node's
// _process, script waits), then end-of-frame work (deferred calls, queued frees, a pending scene
// change, frame_finished).
class SceneTree {
 public:
  static constexpr double kPhysicsFps = 60.0;
  static constexpr double kPhysicsDelta = 1.0 / kPhysicsFps;

  SceneTree(Context& context, std::unique_ptr<Clock> clock, uint64_t seed = 0x5eed);
  ~SceneTree();
  SceneTree(const SceneTree&) = delete;
  SceneTree& operator=(const SceneTree&) = delete;

  Node* root() const { return root_.get(); }
  Context& context() const { return context_; }
  Clock& clock() const { return *clock_; }
  Random& random() { return random_; }
  double time() const { return clock_->now(); }

  // Nodes that survive scene changes (singletons, overlays), kept under the root before the scene.
  Node* add_persistent(std::unique_ptr<Node> node);
  template <class T, class... A>
  T* add_persistent_node(A&&... args) {
    auto n = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = n.get();
    add_persistent(std::move(n));
    return raw;
  }

  Node* current_scene() const { return current_scene_.get(); }
  // Replaces the current scene at the end of this frame; the old scene and its nodes are freed.
  void change_scene(std::unique_ptr<Node> scene);
  void change_scene(std::function<std::unique_ptr<Node>()> factory);
  bool has_pending_scene_change() const { return pending_scene_ || pending_factory_; }

  bool paused() const { return paused_; }
  void set_paused(bool paused) { paused_ = paused; }

  // Runs fn at the end of the current frame (before queued frees).
  void call_deferred(std::function<void()> fn);

  // One frame of the loop. `delta` is the frame's length in seconds.
  void frame(double delta, int physics_steps);
  // One headless frame: one physics step and one process step of 1/60 s.
  void step() { frame(kPhysicsDelta, 1); }
  void step_frames(int n) {
    for (int i = 0; i < n; ++i) step();
  }
  // Steps until `cond` holds or `max_frames` passed; returns whether it held.
  bool step_until(const std::function<bool()>& cond, int max_frames);

  // While set, every frame() runs up to kFastForwardFrames more frames of 1/60 s after itself, so
  // a scripted scene plays out in moments (whoever sets it clears it).
  static constexpr int kFastForwardFrames = 240;
  void set_fast_forward(bool on) { fast_forward_ = on; }
  bool fast_forward() const { return fast_forward_; }

  uint64_t frame_count() const { return frame_count_; }
  uint64_t physics_frame_count() const { return physics_frame_count_; }
  bool in_physics_step() const { return in_physics_; }

  Signal<double> physics_step_started;
  Signal<double> physics_step_finished;
  Signal<double> process_step_started;
  // Before a frame is drawn (only when something will be drawn).
  Signal<> pre_draw;
  Signal<> frame_finished;
  Signal<> scene_changed;

  // Script waits (used by Node::WaitAwaiter).
  uint64_t add_wait(Node* owner, double seconds, bool ignore_pause, std::coroutine_handle<> h);
  void cancel_wait(uint64_t id);
  size_t pending_wait_count() const { return waits_.size(); }
  // Shared with script awaiters so they can tell whether the tree still exists.
  std::weak_ptr<SceneTree*> alive_token() const { return alive_; }

  // Called by Node::queue_free.
  void queue_free(Node* node);

  // Watched 2D nodes (Node2D::add_transform_watch) that moved since the last call, each once;
  // a node that left the tree is dropped from the list. `out` is cleared first.
  void take_moved_nodes(std::vector<Node2D*>& out);

 private:
  void one_frame(double delta, int physics_steps);
  void physics_step(double delta);
  void process_step(double delta);
  void end_of_frame();
  void collect(Node* n, bool physics, std::vector<Node*>& out);
  template <class Fn>
  void for_each_processing(bool physics, Fn&& fn);
  friend class Node;
  friend class Node2D;
  void note_exit(Node* n);
  // Something that decides the processing lists changed: a node came, went, moved among its
  // siblings, was queued for freeing or switched its processing.
  void note_structure_changed() { ++structure_version_; }
  void note_visibility_changed() { ++visibility_version_; }
  // A node in a kept list fell asleep or woke (see Node::set_hook_asleep).
  void note_asleep(Node* n, bool physics, bool asleep);
  // Changes whenever a node shows, hides, comes or goes (both counts only grow).
  uint64_t visibility_epoch() const { return structure_version_ + visibility_version_; }
  void resume_waits(double delta);

  struct Wait {
    uint64_t id;
    NodeToken owner;
    double remaining;
    bool ignore_pause;
    std::coroutine_handle<> handle;
    bool fresh;
  };
  std::shared_ptr<SceneTree*> alive_ = std::make_shared<SceneTree*>(this);

  Context& context_;
  std::unique_ptr<Clock> clock_;
  Random random_;
  std::unique_ptr<Node> root_;
  NodeRef<Node> current_scene_;
  std::unique_ptr<Node> pending_scene_;
  std::function<std::unique_ptr<Node>()> pending_factory_;
  std::vector<std::function<void()>> deferred_;
  std::vector<NodeToken> free_queue_;
  std::vector<Wait> waits_;
  // The nodes to process in tree order, kept until the tree's structure changes.
  struct ProcessList {
    std::vector<Node*> nodes;
    std::vector<uint8_t> asleep;  // of each node, kept as the nodes say
    uint64_t version = 0;
  };
  ProcessList physics_list_;
  ProcessList process_list_;
  uint64_t structure_version_ = 1;
  uint64_t visibility_version_ = 0;
  std::vector<Node*> exited_;  // nodes that left the tree during a processing pass
  std::vector<Node2D*> moved_nodes_;
  int iterating_ = 0;
  std::vector<uint64_t> ready_waits_;
  uint64_t next_wait_id_ = 1;
  uint64_t frame_count_ = 0;
  uint64_t physics_frame_count_ = 0;
  bool paused_ = false;
  bool in_physics_ = false;
  bool in_frame_ = false;
  bool fast_forward_ = false;
  bool in_fast_forward_ = false;
};

}  // namespace zk
