#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace zk {

// A map that keeps its keys in insertion order (the game's records and seats are ordered by when
// they were added). Small by design: lookups are linear, which beats a tree for the handful of
// players, monsters or seats a level holds. The interface follows std::map where it overlaps.
template <class K, class V>
class OrderedMap {
 public:
  using value_type = std::pair<K, V>;
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  iterator begin() { return items_.begin(); }
  iterator end() { return items_.end(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }
  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  void clear() { items_.clear(); }

  template <class Q>
  iterator find(const Q& key) {
    return std::find_if(items_.begin(), items_.end(), [&](const value_type& p) { return p.first == key; });
  }
  template <class Q>
  const_iterator find(const Q& key) const {
    return std::find_if(items_.begin(), items_.end(), [&](const value_type& p) { return p.first == key; });
  }
  template <class Q>
  bool contains(const Q& key) const {
    return find(key) != end();
  }
  template <class Q>
  size_t count(const Q& key) const {
    return contains(key) ? 1 : 0;
  }
  // Inserts a default value at the end when the key is new.
  V& operator[](const K& key) {
    auto it = find(key);
    if (it != end()) return it->second;
    items_.emplace_back(key, V{});
    return items_.back().second;
  }
  // Appends a key the caller knows is new, without looking for it.
  V& append(K key) {
    items_.emplace_back(std::move(key), V{});
    return items_.back().second;
  }
  template <class Q>
  V& at(const Q& key) {
    return find(key)->second;
  }
  template <class Q>
  const V& at(const Q& key) const {
    return find(key)->second;
  }
  // Keeps the place of an existing key.
  std::pair<iterator, bool> insert_or_assign(const K& key, V value) {
    auto it = find(key);
    if (it != end()) {
      it->second = std::move(value);
      return {it, false};
    }
    items_.emplace_back(key, std::move(value));
    return {items_.end() - 1, true};
  }
  std::pair<iterator, bool> emplace(const K& key, V value) {
    auto it = find(key);
    if (it != end()) return {it, false};
    items_.emplace_back(key, std::move(value));
    return {items_.end() - 1, true};
  }
  template <class Q>
  size_t erase(const Q& key) {
    auto it = find(key);
    if (it == end()) return 0;
    items_.erase(it);
    return 1;
  }
  iterator erase(const_iterator it) { return items_.erase(it); }
  bool operator==(const OrderedMap&) const = default;

 private:
  std::vector<value_type> items_;
};

}  // namespace zk
