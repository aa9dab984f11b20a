#pragma once

#include <memory>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zk {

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
    index_[typeid(T)] = raw;
    return *raw;
  }
  // Registers an object owned elsewhere (a singleton node kept in the tree).
  template <class T>
  void provide(T* object) {
    if (object)
      index_[typeid(T)] = object;
    else
      index_.erase(typeid(T));
  }
  template <class T>
  T* find() const {
    auto it = index_.find(typeid(T));
    return it == index_.end() ? nullptr : static_cast<T*>(it->second);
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
  std::vector<std::unique_ptr<HolderBase>> owned_;
  std::unordered_map<std::type_index, void*> index_;
};

}  // namespace zk
