#pragma once

// The reading and writing of the message payload records. A record lists its keys once, in the
// order they are written, each with the member it fills and the limits it must keep; the same list
// writes the record, reads it back and checks it. Reading stops at the first key that is missing,
// of the wrong kind or out of range, and says which one ("players/zephyrkin_1/lives: ...").

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "engine/core/math.h"
#include "engine/core/ordered_map.h"
#include "global/global_struct.h"

namespace zk {

// Longest text accepted in a payload (ids, addresses, titles), in bytes.
inline constexpr int64_t kMaxNetTextBytes = 256;
// Most entries accepted in one map of a payload (snapshots of a long game included).
inline constexpr int64_t kMaxNetMapEntries = 100000;
// Largest position or speed accepted, in pixels or pixels per second.
inline constexpr int64_t kMaxNetCoordinate = 1000000;

namespace net_record {

// How a key may be absent or empty.
enum FieldFlags : unsigned {
  kRequired = 0,
  kOptionalKey = 1,      // absent: the member keeps its default (or stays empty)
  kEmptyObjectNone = 2,  // an optional record written and read as {} when empty
};

template <class T, class M>
struct Field {
  std::string_view key;
  M T::*member;
  int64_t lo;  // numbers: smallest value; texts: shortest length; maps: unused
  int64_t hi;  // numbers: largest value; texts: longest length; maps: most entries
  unsigned flags;
};

template <class M>
struct DefaultLimits {
  static constexpr int64_t lo = std::numeric_limits<int32_t>::min();
  static constexpr int64_t hi = std::numeric_limits<int32_t>::max();
};
template <>
struct DefaultLimits<std::string> {
  static constexpr int64_t lo = 0;
  static constexpr int64_t hi = kMaxNetTextBytes;
};
template <>
struct DefaultLimits<int64_t> {
  static constexpr int64_t lo = 0;
  static constexpr int64_t hi = INT64_MAX / 2;
};
template <>
struct DefaultLimits<Vec2> {
  static constexpr int64_t lo = -kMaxNetCoordinate;
  static constexpr int64_t hi = kMaxNetCoordinate;
};

template <class T, class M>
constexpr Field<T, M> field(std::string_view key, M T::*member, unsigned flags = kRequired) {
  return {key, member, DefaultLimits<M>::lo, DefaultLimits<M>::hi, flags};
}
template <class T, class M>
constexpr Field<T, M> field(std::string_view key, M T::*member, int64_t lo, int64_t hi,
                            unsigned flags = kRequired) {
  return {key, member, lo, hi, flags};
}

// A record's payload that carries nothing the game reads (any object is accepted).
struct EmptyObject {
  bool operator==(const EmptyObject&) const = default;
};

// The key list of a record: its own `fields()`, or a specialisation for a game record defined
// elsewhere (the player and monster records of a level's info).
template <class T>
struct RecordFields {
  static constexpr auto fields() { return T::fields(); }
};
template <class T>
concept Record = requires { T::fields(); } || requires { RecordFields<T>::kExternal; };

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {
  using type = T;
};
template <class T>
struct IsStringMap : std::false_type {};
template <class V>
struct IsStringMap<OrderedMap<std::string, V>> : std::true_type {
  using type = V;
};

// Where a reader is and what went wrong first.
struct Cursor {
  std::string path;
  std::string problem;

  bool fail(std::string_view what) {
    if (problem.empty()) problem = (path.empty() ? std::string("data") : path) + ": " + std::string(what);
    return false;
  }
};

// A JSON number that is whole (written as 2 or 2.0) and lies in [lo, hi].
std::optional<int64_t> whole_number(const ordered_json& j, int64_t lo, int64_t hi);

template <class V>
void write_value(ordered_json& out, const V& v);

template <Record R>
ordered_json write_record(const R& r) {
  ordered_json j = ordered_json::object();
  std::apply(
      [&](const auto&... f) {
        auto one = [&](const auto& fd) {
          const auto& m = r.*(fd.member);
          using M = std::decay_t<decltype(m)>;
          if constexpr (IsOptional<M>::value) {
            if (m)
              write_value(j[std::string(fd.key)], *m);
            else if (fd.flags & kEmptyObjectNone)
              j[std::string(fd.key)] = ordered_json::object();
          } else {
            write_value(j[std::string(fd.key)], m);
          }
        };
        (one(f), ...);
        (void)one;
      },
      RecordFields<R>::fields());
  return j;
}

template <class V>
void write_value(ordered_json& out, const V& v) {
  if constexpr (Record<V>) {
    out = write_record(v);
  } else if constexpr (std::is_same_v<V, EmptyObject>) {
    out = ordered_json::object();
  } else if constexpr (std::is_same_v<V, Vec2>) {
    out = ordered_json::object();
    out["x"] = v.x;
    out["y"] = v.y;
  } else if constexpr (std::is_enum_v<V>) {
    out = static_cast<int>(v);
  } else if constexpr (IsStringMap<V>::value) {
    out = ordered_json::object();
    for (const auto& [key, item] : v) write_value(out[key], item);
  } else {
    out = v;
  }
}

template <class V>
bool read_value(const ordered_json& j, V& out, int64_t lo, int64_t hi, Cursor& c);

template <Record R>
bool read_record(const ordered_json& j, R& r, Cursor& c) {
  if (!j.is_object()) return c.fail("not an object");
  bool ok = true;
  std::apply(
      [&](const auto&... f) {
        auto one = [&](const auto& fd) {
          if (!ok) return;
          auto& m = r.*(fd.member);
          using M = std::decay_t<decltype(m)>;
          auto it = j.find(fd.key);
          if (it == j.end()) {
            if constexpr (IsOptional<M>::value) m.reset();
            if (!(fd.flags & kOptionalKey)) {
              size_t mark = c.path.size();
              if (!c.path.empty()) c.path += '/';
              c.path += fd.key;
              ok = c.fail("missing");
              c.path.resize(mark);
            }
            return;
          }
          size_t mark = c.path.size();
          if (!c.path.empty()) c.path += '/';
          c.path += fd.key;
          if constexpr (IsOptional<M>::value) {
            if ((fd.flags & kEmptyObjectNone) && it->is_object() && it->empty()) {
              m.reset();
            } else {
              typename IsOptional<M>::type v{};
              ok = read_value(*it, v, fd.lo, fd.hi, c);
              if (ok) m = std::move(v);
            }
          } else {
            ok = read_value(*it, m, fd.lo, fd.hi, c);
          }
          c.path.resize(mark);
        };
        (one(f), ...);
        (void)one;
      },
      RecordFields<R>::fields());
  return ok;
}

template <class V>
bool read_value(const ordered_json& j, V& out, int64_t lo, int64_t hi, Cursor& c) {
  if constexpr (Record<V>) {
    (void)lo;
    (void)hi;
    return read_record(j, out, c);
  } else if constexpr (std::is_same_v<V, EmptyObject>) {
    return j.is_object() || c.fail("not an object");
  } else if constexpr (std::is_same_v<V, bool>) {
    if (!j.is_boolean()) return c.fail("not a flag");
    out = j.get<bool>();
    return true;
  } else if constexpr (std::is_same_v<V, std::string>) {
    if (!j.is_string()) return c.fail("not text");
    const auto& s = j.get_ref<const std::string&>();
    if (static_cast<int64_t>(s.size()) < lo || static_cast<int64_t>(s.size()) > hi)
      return c.fail("text length out of range");
    out = s;
    return true;
  } else if constexpr (std::is_enum_v<V>) {
    auto n = whole_number(j, std::max<int64_t>(lo, 0), std::min<int64_t>(hi, enum_count<V>() - 1));
    if (!n) return c.fail("not a member of its enumeration");
    out = static_cast<V>(*n);
    return true;
  } else if constexpr (std::is_integral_v<V>) {
    auto n = whole_number(j, lo, hi);
    if (!n) return c.fail("not a whole number in range");
    out = static_cast<V>(*n);
    return true;
  } else if constexpr (std::is_same_v<V, double>) {
    if (!j.is_number()) return c.fail("not a number");
    double d = j.get<double>();
    if (!std::isfinite(d) || d < static_cast<double>(lo) || d > static_cast<double>(hi))
      return c.fail("number out of range");
    out = d;
    return true;
  } else if constexpr (std::is_same_v<V, Vec2>) {
    if (!j.is_object()) return c.fail("not a vector");
    Vec2 v;
    for (auto [key, dst] : {std::pair{"x", &v.x}, std::pair{"y", &v.y}}) {
      auto it = j.find(key);
      if (it == j.end()) return c.fail(std::string(key) + ": missing");
      if (!it->is_number()) return c.fail(std::string(key) + ": not a number");
      double d = it->template get<double>();
      if (!std::isfinite(d) || d < static_cast<double>(lo) || d > static_cast<double>(hi))
        return c.fail(std::string(key) + ": number out of range");
      *dst = d;
    }
    out = v;
    return true;
  } else if constexpr (IsStringMap<V>::value) {
    (void)lo;
    if (!j.is_object()) return c.fail("not a map");
    if (static_cast<int64_t>(j.size()) > std::min(hi, kMaxNetMapEntries)) return c.fail("too many entries");
    V m;
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (static_cast<int64_t>(it.key().size()) > kMaxNetTextBytes) return c.fail("key too long");
      size_t mark = c.path.size();
      c.path += '/';
      c.path += it.key();
      typename IsStringMap<V>::type item{};
      bool ok = read_value(it.value(), item, DefaultLimits<decltype(item)>::lo,
                           DefaultLimits<decltype(item)>::hi, c);
      c.path.resize(mark);
      if (!ok) return false;
      m[it.key()] = std::move(item);
    }
    out = std::move(m);
    return true;
  } else {
    static_assert(sizeof(V) == 0, "a payload member of a kind the messages do not carry");
  }
}

// Reads a whole record; nothing when a key fails (`issues`, if given, receives the reason).
template <Record R>
std::optional<R> read(const ordered_json& j, ReadIssues* issues) {
  R r{};
  Cursor c;
  if (!read_record(j, r, c)) {
    if (issues) issues->push_back(c.problem);
    return std::nullopt;
  }
  return r;
}

}  // namespace net_record

// The three members every payload record has: its JSON form, reading it back (nothing when a key
// is missing, of the wrong kind or out of range) and comparison.
#define ZK_NET_RECORD(T)                                                                     \
  ordered_json to_json() const { return net_record::write_record(*this); }                  \
  static std::optional<T> from_json(const ordered_json& j, ReadIssues* issues = nullptr) {  \
    return net_record::read<T>(j, issues);                                                   \
  }                                                                                          \
  bool operator==(const T&) const = default;

}  // namespace zk
