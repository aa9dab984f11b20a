/*
 * Keeps a list of delayed interpolations and callbacks and steps them by scaled frame time. Each
 * step first runs setters and callbacks, then erases the finished items, and only then emits their
 * completion signals, so handlers see a list without them. Every change to the list calls rest(),
 * which tells the tree whether to step over this node.
 */
#include "engine/core/tween.h"

#include <algorithm>

namespace zk {

Tween::Id Tween::interpolate(Setter setter, double from, double to, double duration, Trans trans,
                             Ease ease, double delay) {
  Id id = next_id_++;
  items_.push_back(Item{id, std::make_shared<const Setter>(std::move(setter)), nullptr, from, to,
                        std::max(0.0, duration),
                        std::max(0.0, delay), 0.0, trans, ease});
  rest();
  return id;
}

Tween::Id Tween::interpolate_callback(std::function<void()> fn, double delay) {
  Id id = next_id_++;
  items_.push_back(
      Item{id, nullptr, std::move(fn), 0, 0, 0, std::max(0.0, delay), 0.0, Trans::kLinear, Ease::kIn});
  rest();
  return id;
}

bool Tween::remove(Id id) {
  auto it = std::find_if(items_.begin(), items_.end(), [id](const Item& i) { return i.id == id; });
  if (it == items_.end()) return false;
  items_.erase(it);
  rest();
  return true;
}

bool Tween::has(Id id) const {
  return std::any_of(items_.begin(), items_.end(), [id](const Item& i) { return i.id == id; });
}

void Tween::advance(double delta) {
  if (stopped_ || items_.empty()) return;
  constexpr double kEpsilon = 1e-9;
  delta *= speed_scale_;
  std::vector<Id> done;
  // Index loop: a setter may add interpolations to this tween.
  size_t count = items_.size();
  for (size_t i = 0; i < count && i < items_.size(); ++i) {
    Item& it = items_[i];
    it.elapsed += delta;
    if (it.elapsed + kEpsilon < it.delay) continue;
    double local = it.elapsed - it.delay;
    bool finished = local + kEpsilon >= it.duration;
    if (it.callback) {
      // Copied out and marked done first, because fn may add items and invalidate the reference.
      auto fn = it.callback;
      done.push_back(it.id);
      fn();
      continue;
    }
    // Delay 0.5, duration 2 and elapsed 1.5 give t = 0.5. Finishing pins t at 1, and a zero
    // duration is never divided by.
    double t = finished || it.duration <= 0.0 ? 1.0 : local / it.duration;
    double v = lerp(it.from, it.to, ease(t, it.trans, it.ease));
    Id id = it.id;
    auto setter = it.setter;  // the setter may add interpolations, reallocating items_
    (*setter)(v);
    if (finished) done.push_back(id);
  }
  if (done.empty()) return;
  std::erase_if(items_, [&](const Item& i) {
    return std::find(done.begin(), done.end(), i.id) != done.end();
  });
  rest();
  auto keep = token();  // a completion handler may free this tween
  for (Id id : done) {
    if (!*keep) return;
    tween_completed.emit(id);
  }
  if (*keep && items_.empty()) tween_all_completed.emit();
}

void Tween::FinishedAwaiter::await_suspend(std::coroutine_handle<> h) {
  Id want = id;
  conn = tween->tween_completed.connect([h, want, this](Id got) {
    if (got != want) return;
    // Disconnect before resuming: the resumed coroutine may destroy this awaiter, while the
    // emission in progress keeps the lambda alive until it ends.
    conn.disconnect();
    h.resume();
  });
}

}  // namespace zk
