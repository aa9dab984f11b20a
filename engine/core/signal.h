#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zk {

class Node;

// Liveness token shared by a node and every handle to it; cleared when the node is destroyed.
using NodeToken = std::shared_ptr<Node*>;

namespace detail {

struct SignalStateBase {
  virtual ~SignalStateBase() = default;
  virtual void disconnect(uint64_t id) = 0;
  virtual bool connected(uint64_t id) const = 0;
};

}  // namespace detail

// A handle to one connection. Copyable; disconnecting twice or after the signal is gone is fine.
class Connection {
 public:
  Connection() = default;
  Connection(std::weak_ptr<detail::SignalStateBase> state, uint64_t id)
      : state_(std::move(state)), id_(id) {}

  void disconnect() {
    if (auto s = state_.lock()) s->disconnect(id_);
    state_.reset();
  }
  bool connected() const {
    auto s = state_.lock();
    return s && s->connected(id_);
  }

 private:
  std::weak_ptr<detail::SignalStateBase> state_;
  uint64_t id_ = 0;
};

// Disconnects when it goes out of scope.
class ScopedConnection {
 public:
  ScopedConnection() = default;
  ScopedConnection(Connection c) : c_(std::move(c)) {}  // NOLINT: implicit on purpose
  ScopedConnection(ScopedConnection&&) = default;
  ScopedConnection& operator=(ScopedConnection&& o) noexcept {
    if (this != &o) {
      c_.disconnect();
      c_ = std::move(o.c_);
      o.c_ = Connection{};
    }
    return *this;
  }
  ScopedConnection(const ScopedConnection&) = delete;
  ScopedConnection& operator=(const ScopedConnection&) = delete;
  ~ScopedConnection() { c_.disconnect(); }
  void disconnect() { c_.disconnect(); }

 private:
  Connection c_;
};

// A type-safe notification with many listeners. Listeners may connect, disconnect, or free
// themselves while it is being emitted; a listener bound to a node is skipped (and dropped) once
// that node is gone. Slots connected during an emission are first called by the next emission.
template <class... Args>
class Signal {
 public:
  using Fn = std::function<void(Args...)>;

  Signal() : state_(std::make_shared<State>()) {}
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;
  ~Signal() { state_->alive = false; }

  Connection connect(Fn fn) { return add(std::move(fn), nullptr, false); }
  // The connection ends by itself when `listener` is freed.
  Connection connect(const Node* listener, Fn fn);
  Connection connect_once(Fn fn) { return add(std::move(fn), nullptr, true); }
  Connection connect_once(const Node* listener, Fn fn);

  void disconnect_all() {
    for (auto& s : state_->slots) s->removed = true;
    state_->compact();
  }
  size_t connection_count() const {
    size_t n = 0;
    for (auto& s : state_->slots)
      if (!s->removed && !(s->listener && !*s->listener)) ++n;
    return n;
  }

  void emit(Args... args) {
    // Many signals (a sprite's frame_changed, a timer's timeout) are emitted every frame with
    // nobody listening: that costs one test.
    if (state_->slots.empty()) return;
    std::shared_ptr<State> keep = state_;  // survives the signal's owner being destroyed mid-emit
    State& st = *keep;
    size_t count = st.slots.size();
    ++st.emitting;
    for (size_t i = 0; i < count && st.alive; ++i) {
      // Slots are only dropped by compact(), which waits for the outermost emission to end, and
      // `keep` holds the state: the slot outlives this call without a counted handle of its own.
      Slot* slot = st.slots[i].get();
      if (slot->removed) continue;
      if (slot->listener && !*slot->listener) {
        slot->removed = true;
        continue;
      }
      if (slot->once) slot->removed = true;
      slot->fn(args...);
    }
    --st.emitting;
    st.compact();
  }
  void operator()(Args... args) { emit(args...); }

 private:
  struct Slot {
    uint64_t id;
    Fn fn;
    NodeToken listener;
    bool once = false;
    bool removed = false;
  };
  struct State : detail::SignalStateBase {
    std::vector<std::shared_ptr<Slot>> slots;
    uint64_t next_id = 1;
    int emitting = 0;
    bool alive = true;

    void disconnect(uint64_t id) override {
      for (auto& s : slots)
        if (s->id == id) s->removed = true;
      compact();
    }
    bool connected(uint64_t id) const override {
      for (auto& s : slots)
        if (s->id == id) return !s->removed && !(s->listener && !*s->listener);
      return false;
    }
    void compact() {
      if (emitting > 0) return;
      std::erase_if(slots, [](const std::shared_ptr<Slot>& s) {
        return s->removed || (s->listener && !*s->listener);
      });
    }
  };

  Connection add(Fn fn, NodeToken listener, bool once) {
    auto slot = std::make_shared<Slot>();
    slot->id = state_->next_id++;
    slot->fn = std::move(fn);
    slot->listener = std::move(listener);
    slot->once = once;
    state_->slots.push_back(slot);
    return Connection(state_, slot->id);
  }

  std::shared_ptr<State> state_;
};

}  // namespace zk
