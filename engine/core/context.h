#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace zk {

namespace context_detail {
// Each type that is looked up gets a small number of its own, the same for every context, so a
// lookup is one bounds check and one load (they run many times per frame).
inline std::size_t next_slot() {
  static std::atomic<std::size_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed);
}
template <class T>
std::size_t slot_of() {
  static const std::size_t slot = next_slot();
  return slot;
}
}  // namespace context_detail

// Owns the process-wide singletons of one game instance, created in order and destroyed in
// reverse. Two contexts (a host and a guest game) can live side by side in one process.
// Singletons that are nodes live in the scene tree; the context only points at them.
class Context {
 public:
  Context() = default;
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  ~Context() {
    for (auto it = owned_.rbegin(); it != owned_.rend(); ++it) it->reset();
  }

  template <class T, class... A>
  T& emplace(A&&... args) {
    auto holder = std::make_unique<Holder<T>>(std::forward<A>(args)...);
    T* raw = &holder->value;
    owned_.push_back(std::move(holder));
    put(context_detail::slot_of<T>(), raw);
    return *raw;
  }
  // Registers an object owned elsewhere (a singleton node kept in the tree).
  template <class T>
  void provide(T* object) {
    put(context_detail::slot_of<T>(), object);
  }
  template <class T>
  T* find() const {
    const std::size_t slot = context_detail::slot_of<T>();
    return slot < index_.size() ? static_cast<T*>(index_[slot]) : nullptr;
  }
  template <class T>
  T& get() const {
    return *find<T>();
  }

 private:
  struct HolderBase {
    virtual ~HolderBase() = default;
  };
  template <class T>
  struct Holder : HolderBase {
    template <class... A>
    explicit Holder(A&&... args) : value(std::forward<A>(args)...) {}
    T value;
  };
  void put(std::size_t slot, void* object) {
    if (slot >= index_.size()) index_.resize(slot + 1, nullptr);
    index_[slot] = object;
  }
  std::vector<std::unique_ptr<HolderBase>> owned_;
  std::vector<void*> index_;  // by context_detail::slot_of<T>()
};

}  // namespace zk
