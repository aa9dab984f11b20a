#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/easing.h"
#include "engine/core/math.h"
#include "engine/core/node.h"
#include "engine/core/signal.h"

namespace zk {

// Runs many interpolations of properties through setters, each with its own curve and delay.
// An interpolation runs as soon as it is added. tween_completed(id) fires for each finished
// interpolation, tween_all_completed once when the last running one finishes.
class Tween : public Node {
 public:
  using Id = uint64_t;
  using Setter = std::function<void(double)>;

  explicit Tween(std::string name = "Tween") : Node(std::move(name)) { rest(); }

  Id interpolate(Setter setter, double from, double to, double duration,
                 Trans trans = Trans::kLinear, Ease ease = Ease::kInOut, double delay = 0.0);
  template <class T>
  Id interpolate_value(std::function<void(const T&)> setter, T from, T to, double duration,
                       Trans trans = Trans::kLinear, Ease ease = Ease::kInOut, double delay = 0.0) {
    return interpolate([setter = std::move(setter), from, to](double t) { setter(lerp(from, to, t)); },
                       0.0, 1.0, duration, trans, ease, delay);
  }
  // Calls fn once after `delay` seconds; counts as an interpolation for completion.
  Id interpolate_callback(std::function<void()> fn, double delay);

  bool is_active() const { return !items_.empty() && !stopped_; }
  size_t running_count() const { return items_.size(); }
  // Pauses and resumes every interpolation without dropping them.
  void stop_all() {
    stopped_ = true;
    rest();
  }
  void resume_all() {
    stopped_ = false;
    rest();
  }
  // Drops every interpolation without emitting anything.
  void remove_all() {
    items_.clear();
    rest();
  }
  bool remove(Id id);
  double speed_scale() const { return speed_scale_; }
  void set_speed_scale(double s) { speed_scale_ = s; }

  // Steps the interpolations by `delta`; the tree calls this each frame.
  void advance(double delta);

  Signal<Id> tween_completed;
  Signal<> tween_all_completed;

  // `co_await tween->all_finished()`: resumes when every running interpolation has finished
  // (at once if none runs).
  struct AllFinishedAwaiter {
    Tween* tween;
    Connection conn;
    bool await_ready() const noexcept { return tween->items_.empty(); }
    void await_suspend(std::coroutine_handle<> h) {
      conn = tween->tween_all_completed.connect_once([h] { h.resume(); });
    }
    void await_resume() noexcept {}
    ~AllFinishedAwaiter() { conn.disconnect(); }
  };
  AllFinishedAwaiter all_finished() { return AllFinishedAwaiter{this, {}}; }

  // `co_await tween->finished(id)`: resumes when that interpolation has finished.
  struct FinishedAwaiter {
    Tween* tween;
    Id id;
    Connection conn;
    bool await_ready() const noexcept { return !tween->has(id); }
    void await_suspend(std::coroutine_handle<> h);
    void await_resume() noexcept {}
    ~FinishedAwaiter() { conn.disconnect(); }
  };
  FinishedAwaiter finished(Id id) { return FinishedAwaiter{this, id, {}}; }
  bool has(Id id) const;

 protected:
  // Most tweens sit idle most of the time: that is told here, without a call.
  void _process(double delta) override {
    if (!stopped_ && !items_.empty()) advance(delta);
  }

 private:
  // An idle tween (stopped, or with nothing to do) is stepped over by the tree's passes.
  void rest() { set_hook_asleep(false, stopped_ || items_.empty()); }

  struct Item {
    Id id;
    // Shared so a step can hold it while it runs (it may add interpolations and move items_)
    // without copying the function each frame.
    std::shared_ptr<const Setter> setter;
    std::function<void()> callback;
    double from, to, duration, delay;
    double elapsed = 0.0;
    Trans trans;
    Ease ease;
  };
  std::vector<Item> items_;
  Id next_id_ = 1;
  double speed_scale_ = 1.0;
  bool stopped_ = false;
};

}  // namespace zk
