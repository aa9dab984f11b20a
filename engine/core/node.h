#pragma once

#include <coroutine>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/signal.h"
#include "engine/core/task.h"

namespace zk {

class SceneTree;
class Context;

// How a node behaves while the tree is paused.
enum class PauseMode {
  kInherit,  // as its parent (the root stops)
  kStop,     // stops while paused
  kAlways,   // keeps running while paused (singletons, overlays, dialogs)
};

// A weak handle to a node: empty as soon as the node is destroyed.
template <class T>
class NodeRef {
 public:
  NodeRef() = default;
  explicit NodeRef(NodeToken token) : token_(std::move(token)) {}
  T* get() const { return token_ && *token_ ? static_cast<T*>(*token_) : nullptr; }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() { token_.reset(); }

 private:
  NodeToken token_;
};

// A named element of the scene tree. Owns its children; freed at the end of the frame with
// queue_free(). Hooks are called in tree order (parents before children).
class Node {
 public:
  explicit Node(std::string name = "Node");
  virtual ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }

  Node* parent() const { return parent_; }
  SceneTree* tree() const { return tree_; }
  bool is_inside_tree() const { return tree_ != nullptr; }
  // The tree's context of singletons (null outside a tree).
  Context* context() const;

  // Adds a child; returns a pointer to it. If a sibling has the same name, a suffix is added.
  Node* add_child(std::unique_ptr<Node> child);
  template <class T, class... A>
  T* add(A&&... args) {
    auto node = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = node.get();
    add_child(std::move(node));
    return raw;
  }
  // Detaches a child (leaving the tree if it was in it) and hands it to the caller.
  std::unique_ptr<Node> remove_child(Node* child);
  void move_child(Node* child, size_t index);
  const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
  size_t child_count() const { return children_.size(); }
  Node* child(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
  int index_in_parent() const;

  // Relative path lookup: "UI/MainMenu/LocalGameButton", ".." for the parent. Null if missing.
  Node* find(std::string_view path) const;
  template <class T>
  T* find_as(std::string_view path) const {
    return dynamic_cast<T*>(find(path));
  }
  bool is_ancestor_of(const Node* other) const;
  // A Node2D (or subclass): cheaper than a dynamic_cast where a pass meets many nodes.
  bool is_node2d() const { return is_node2d_; }
  // A small number a subclass may set to tell its kind to code that walks many nodes; 0 if unset.
  uint8_t kind_tag() const { return kind_tag_; }

  bool visible() const { return visible_; }
  void set_visible(bool v);
  void show() { set_visible(true); }
  void hide() { set_visible(false); }
  bool is_visible_in_tree() const;

  PauseMode pause_mode() const { return pause_mode_; }
  void set_pause_mode(PauseMode m) { pause_mode_ = m; }
  // Whether the node runs now, given the tree's pause state and the pause modes up the tree.
  bool can_process() const;

  void set_process(bool on);
  void set_physics_process(bool on);
  bool is_processing() const { return process_enabled_; }
  bool is_physics_processing() const { return physics_enabled_; }

  void add_to_group(const std::string& group);
  void remove_from_group(const std::string& group);
  bool is_in_group(std::string_view group) const;
  const std::vector<std::string>& groups() const { return groups_; }

  // Frees this node (and its children) at the end of the frame.
  void queue_free();
  bool is_queued_for_deletion() const { return queued_free_; }

  const NodeToken& token() const { return token_; }
  template <class T = Node>
  NodeRef<T> ref() {
    return NodeRef<T>(token_);
  }

  // --- Scripts --------------------------------------------------------------------------
  // Adopts and starts a coroutine script owned by this node.
  void run(Task task);
  size_t running_task_count() const;

  struct WaitAwaiter {
    Node* owner;
    double seconds;
    bool ignore_pause;
    uint64_t id = 0;
    std::weak_ptr<SceneTree*> tree;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> h);
    void await_resume() noexcept { id = 0; }
    ~WaitAwaiter();
  };
  // `co_await wait(1.5)`: resumes after 1.5 s of tree time during which this node could process.
  WaitAwaiter wait(double seconds) { return WaitAwaiter{this, seconds, false, 0, {}}; }
  // As wait() but counts time while the tree is paused too.
  WaitAwaiter wait_always(double seconds) { return WaitAwaiter{this, seconds, true, 0, {}}; }

  template <class... Args>
  struct SignalAwaiter {
    Signal<Args...>* signal;
    Connection conn;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) {
      conn = signal->connect_once([h](Args...) { h.resume(); });
    }
    void await_resume() noexcept {}
    ~SignalAwaiter() { conn.disconnect(); }
  };
  // `co_await until(dialogue->dialogue_finished)`: resumes at the signal's next emission.
  template <class... Args>
  static SignalAwaiter<Args...> until(Signal<Args...>& s) {
    return SignalAwaiter<Args...>{&s, {}};
  }

  // --- Hooks ----------------------------------------------------------------------------
 protected:
  virtual void _enter_tree() {}
  virtual void _ready() {}  // once, after the node and its children entered the tree the first time
  virtual void _exit_tree() {}
  // The plain hooks do nothing: a node whose class keeps them is taken off the tree's lists of
  // nodes to call (the first call tells), so idle nodes cost nothing per frame.
  virtual void _process(double delta);
  virtual void _physics_process(double delta);
  virtual void _visibility_changed() {}
  void set_kind_tag(uint8_t tag) { kind_tag_ = tag; }
  // A class whose hook (the physics one, or the other) would do nothing until the node's state
  // changes says so: the tree's passes step over the node without a look at it. Waking counts at
  // once, in the pass under way too, so the hook runs exactly where it would have done something.
  void set_hook_asleep(bool physics, bool asleep);

 private:
  friend class SceneTree;
  friend class Node2D;
  // Set by Node2D: lets 2D code find its 2D ancestors without a dynamic_cast per level.
  bool is_node2d_ = false;
  uint8_t kind_tag_ = 0;
  void propagate_enter(SceneTree* tree);
  void propagate_ready();
  void propagate_exit();
  void reap_tasks();
  std::string unique_child_name(const std::string& wanted) const;

  std::string name_;
  Node* parent_ = nullptr;
  SceneTree* tree_ = nullptr;
  std::vector<std::unique_ptr<Node>> children_;
  std::vector<std::string> groups_;
  std::vector<Task> tasks_;
  NodeToken token_;
  PauseMode pause_mode_ = PauseMode::kInherit;
  bool visible_ = true;
  bool ready_done_ = false;
  bool queued_free_ = false;
  bool process_enabled_ = true;
  bool physics_enabled_ = true;
  mutable bool visible_in_tree_ = true;
  mutable uint64_t visible_epoch_ = 0;  // the tree's visibility epoch visible_in_tree_ holds for
  bool plain_process_ = false;          // its class keeps the empty _process
  bool plain_physics_process_ = false;  // its class keeps the empty _physics_process
  // [0] the process hook, [1] the physics one: asleep, and the node's place in the tree's list.
  bool hook_asleep_[2] = {false, false};
  uint32_t list_slot_[2] = {0xffffffffu, 0xffffffffu};
};

template <class... Args>
Connection Signal<Args...>::connect(const Node* listener, Fn fn) {
  return add(std::move(fn), listener ? listener->token() : nullptr, false);
}

template <class... Args>
Connection Signal<Args...>::connect_once(const Node* listener, Fn fn) {
  return add(std::move(fn), listener ? listener->token() : nullptr, true);
}

}  // namespace zk
