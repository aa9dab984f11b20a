/*
 * Builds and walks the tree of owned nodes, and carries each branch through entering, becoming
 * ready and leaving a SceneTree. A node reports changes of order, visibility and processing to its
 * tree, which schedules the hooks. Outside a tree those reports are skipped, and a pending
 * queue_free() is passed on at entry. Scripts are coroutines owned by the node, so they end with
 * it, and their waits are registered with the tree.
 */
#include "engine/core/node.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"

namespace zk {

// The token is a shared cell holding this node's address. Handles share the cell, so they can
// still read it, as null, after the node is gone.
Node::Node(std::string name) : name_(std::move(name)), token_(std::make_shared<Node*>(this)) {}

Node::~Node() {
  *token_ = nullptr;  // every handle sees the node gone from here on
  tasks_.clear();     // scripts die un-resumed; their awaiters cancel their waits
  // Each child is detached before it is destroyed, so its destructor cannot reach this
  // half-destroyed parent.
  while (!children_.empty()) {
    children_.back()->parent_ = nullptr;
    children_.pop_back();
  }
}

Context* Node::context() const { return tree_ ? &tree_->context() : nullptr; }

// Numbering starts at 2: adding "Bat" three times gives "Bat", "Bat2", "Bat3".
std::string Node::unique_child_name(const std::string& wanted) const {
  auto taken = [&](const std::string& n) {
    return std::any_of(children_.begin(), children_.end(),
                       [&](const std::unique_ptr<Node>& c) { return c->name_ == n; });
  };
  if (!taken(wanted)) return wanted;
  for (int i = 2;; ++i) {
    std::string candidate = wanted + std::to_string(i);
    if (!taken(candidate)) return candidate;
  }
}

Node* Node::add_child(std::unique_ptr<Node> child) {
  if (!child) return nullptr;
  if (child->parent_) {
    log("Node add_child, failed: {} already has a parent", child->name_);
    return nullptr;
  }
  child->name_ = unique_child_name(child->name_);
  child->parent_ = this;
  Node* raw = child.get();
  children_.push_back(std::move(child));
  // The whole branch enters before any _ready() runs. If this node is outside a tree, both steps
  // wait until an ancestor is added to one.
  if (tree_) {
    raw->propagate_enter(tree_);
    raw->propagate_ready();
  }
  return raw;
}

std::unique_ptr<Node> Node::remove_child(Node* child) {
  auto it = std::find_if(children_.begin(), children_.end(),
                         [child](const std::unique_ptr<Node>& c) { return c.get() == child; });
  if (it == children_.end()) return nullptr;
  // Exit hooks run while the child is still attached, so they can reach its parent and tree.
  if (child->tree_) child->propagate_exit();
  // Look the child up again: an exit hook may have reordered siblings.
  it = std::find_if(children_.begin(), children_.end(),
                    [child](const std::unique_ptr<Node>& c) { return c.get() == child; });
  std::unique_ptr<Node> owned = std::move(*it);
  children_.erase(it);
  owned->parent_ = nullptr;
  return owned;
}

// The index counts positions after the child is taken out, and is clamped to the end: in A, B, C,
// moving A to 1 gives B, A, C, and moving it to 9 gives B, C, A.
void Node::move_child(Node* child, size_t index) {
  auto it = std::find_if(children_.begin(), children_.end(),
                         [child](const std::unique_ptr<Node>& c) { return c.get() == child; });
  if (it == children_.end()) return;
  std::unique_ptr<Node> owned = std::move(*it);
  children_.erase(it);
  index = std::min(index, children_.size());
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), std::move(owned));
  if (tree_) tree_->note_structure_changed();
}

int Node::index_in_parent() const {
  if (!parent_) return -1;
  for (size_t i = 0; i < parent_->children_.size(); ++i)
    if (parent_->children_[i].get() == this) return static_cast<int>(i);
  return -1;
}

// An empty path returns this node. Empty parts are skipped, so "/UI//Menu" equals "UI/Menu"; going
// above the root gives null. Among siblings with equal names the first wins.
Node* Node::find(std::string_view path) const {
  const Node* cur = this;
  while (!path.empty() && cur) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      cur = cur->parent_;
      continue;
    }
    const Node* next = nullptr;
    for (auto& c : cur->children_) {
      if (c->name_ == part) {
        next = c.get();
        break;
      }
    }
    cur = next;
  }
  return const_cast<Node*>(cur);
}

// A node is not its own ancestor, and null gives false.
bool Node::is_ancestor_of(const Node* other) const {
  for (const Node* p = other ? other->parent_ : nullptr; p; p = p->parent_)
    if (p == this) return true;
  return false;
}

void Node::set_visible(bool v) {
  if (visible_ == v) return;
  visible_ = v;
  // Told before the hook runs, so that the hook does not read a visibility answer kept from before
  // the change.
  if (tree_) tree_->note_visibility_changed();
  _visibility_changed();
}

bool Node::is_visible_in_tree() const {
  if (!tree_) {
    for (const Node* n = this; n; n = n->parent_)
      if (!n->visible_) return false;
    return true;
  }
  // Asked many times per frame (physics, drawing): kept until anything in the tree shows, hides,
  // comes or goes.
  const uint64_t epoch = tree_->visibility_epoch();
  // The recursion refreshes the ancestors' kept answers too, so siblings asked next stop at their
  // parent. A hidden node does not ask its parent at all.
  if (visible_epoch_ != epoch) {
    visible_in_tree_ = visible_ && (!parent_ || parent_->is_visible_in_tree());
    visible_epoch_ = epoch;
  }
  return visible_in_tree_;
}

// Reached when the class does not override the hook. An override must not call this base version,
// or a node with work to do is marked as idle.
void Node::_process(double) {
  plain_process_ = true;
  if (tree_) tree_->note_structure_changed();
}

void Node::_physics_process(double) {
  plain_physics_process_ = true;
  if (tree_) tree_->note_structure_changed();
}

void Node::set_hook_asleep(bool physics, bool asleep) {
  if (hook_asleep_[physics] == asleep) return;
  hook_asleep_[physics] = asleep;
  if (tree_) tree_->note_asleep(this, physics, asleep);
}

// While paused, the nearest explicit mode going up decides: a kInherit node under a kAlways dialog
// runs even if the dialog sits under a kStop node. If all inherit, the node stops.
bool Node::can_process() const {
  if (!tree_) return false;
  if (!tree_->paused()) return true;
  for (const Node* n = this; n; n = n->parent_) {
    if (n->pause_mode_ == PauseMode::kAlways) return true;
    if (n->pause_mode_ == PauseMode::kStop) return false;
  }
  return false;
}

void Node::set_process(bool on) {
  if (process_enabled_ == on) return;
  process_enabled_ = on;
  if (tree_) tree_->note_structure_changed();
}

void Node::set_physics_process(bool on) {
  if (physics_enabled_ == on) return;
  physics_enabled_ = on;
  if (tree_) tree_->note_structure_changed();
}

void Node::add_to_group(const std::string& group) {
  if (!is_in_group(group)) groups_.push_back(group);
}

void Node::remove_from_group(const std::string& group) { std::erase(groups_, group); }

bool Node::is_in_group(std::string_view group) const {
  return std::find(groups_.begin(), groups_.end(), group) != groups_.end();
}

void Node::queue_free() {
  if (queued_free_) return;
  queued_free_ = true;
  if (tree_) tree_->queue_free(this);
}

// The task is stored before it starts, so the node already owns it while it runs. One that
// finishes at once stays in the list until a later reap, which is why running_task_count() skips
// finished tasks.
void Node::run(Task task) {
  reap_tasks();
  if (!task.valid()) return;
  tasks_.push_back(std::move(task));
  // Index, not reference: the script may start more tasks (reallocating tasks_) as it runs.
  tasks_[tasks_.size() - 1].start();
}

size_t Node::running_task_count() const {
  return static_cast<size_t>(
      std::count_if(tasks_.begin(), tasks_.end(), [](const Task& t) { return !t.done(); }));
}

void Node::reap_tasks() {
  std::erase_if(tasks_, [](const Task& t) { return t.done(); });
}

void Node::propagate_enter(SceneTree* tree) {
  tree_ = tree;
  // Forgets the answer kept from an earlier tree, whose epoch number could match this one's.
  visible_epoch_ = 0;
  tree->note_structure_changed();
  if (queued_free_) tree->queue_free(this);
  _enter_tree();
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->propagate_enter(tree);
}

// Children first, so a parent's _ready() finds them ready. The flag is set before the hook and
// kept on exit, so re-entering a tree does not repeat it.
void Node::propagate_ready() {
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->propagate_ready();
  if (!ready_done_) {
    ready_done_ = true;
    _ready();
  }
}

// The reverse of entering: last child first, then the node itself. tree_ is cleared last because
// the hook and note_exit() still need it.
void Node::propagate_exit() {
  for (size_t i = children_.size(); i-- > 0;) children_[i]->propagate_exit();
  _exit_tree();
  tree_->note_exit(this);
  tree_ = nullptr;
}

bool Node::WaitAwaiter::await_suspend(std::coroutine_handle<> h) {
  SceneTree* t = owner->tree();
  if (!t) {
    // Outside a tree there is no time: go on at once rather than hang forever.
    log("Node wait, {} is not in a tree: resuming at once", owner->name());
    // False resumes the coroutine immediately; `id` stays 0, so there is no wait to cancel.
    return false;
  }
  id = t->add_wait(owner, seconds, ignore_pause, h);
  tree = t->alive_token();
  return true;
}

// await_resume() zeroes `id`, so a nonzero one means the coroutine was destroyed while waiting.
// The weak token covers a tree that went first.
Node::WaitAwaiter::~WaitAwaiter() {
  if (id == 0) return;
  if (auto t = tree.lock()) (*t)->cancel_wait(id);
}

}  // namespace zk
