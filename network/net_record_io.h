/*
 * Turns structs into JSON and back by walking the field list in RecordFields<R>::fields(), where
 * each entry has a key, a member pointer, bounds and flags. Going out, write_record builds a JSON
 * value and append_record writes the same text into a string; they pass members to write_value and
 * append_value, which pick a branch by type at compile time and call back for nested records.
 * Coming in, read starts read_record, which finds each key and gives its value to read_value,
 * while one Cursor carries the path and first problem. Both writers have to change together.
 */
#pragma once

// The writing, reading and checking of payload records, for the network library's own sources.

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "network/net_record.h"

namespace zk {
namespace net_record {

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
    // Only the first problem is kept, so a caller further up can fail again without hiding the
    // cause. The result is false for use as `return c.fail(...)`.
    if (problem.empty()) problem = (path.empty() ? std::string("data") : path) + ": " + std::string(what);
    return false;
  }
};

// A JSON number that is whole (written as 2 or 2.0) and lies in [lo, hi].
std::optional<int64_t> whole_number(const ordered_json& j, int64_t lo, int64_t hi);

template <class V>
void write_value(ordered_json& out, const V& v, unsigned flags = 0);

// A number as the wire carries it: to a tenth where the key asks for it.
inline double on_wire(double d, unsigned flags) {
  // With kTenths, 12.34 becomes 123.4, then 123, then 12.3. Halves go away from zero, so 0.25
  // becomes 0.3. Infinity and NaN pass through unrounded.
  return (flags & kTenths) && std::isfinite(d) ? std::round(d * 10.0) / 10.0 : d;
}

template <Record R>
ordered_json write_record(const R& r) {
  ordered_json j = ordered_json::object();
  std::apply(
      [&](const auto&... f) {
        // The fold calls this once for each field, left to right, and ordered_json keeps insertion
        // order, so the field list fixes the order of keys on the wire.
        auto one = [&](const auto& fd) {
          const auto& m = r.*(fd.member);
          using M = std::decay_t<decltype(m)>;
          if constexpr (IsOptional<M>::value) {
            // j[key] creates the key, so it is reached only where something is written. An empty
            // optional leaves no key at all, or {} under kEmptyObjectNone, which read_record turns
            // back into an empty optional.
            if (m)
              write_value(j[std::string(fd.key)], *m, fd.flags);
            else if (fd.flags & kEmptyObjectNone)
              j[std::string(fd.key)] = ordered_json::object();
          } else {
            write_value(j[std::string(fd.key)], m, fd.flags);
          }
        };
        (one(f), ...);
        (void)one;
      },
      RecordFields<R>::fields());
  return j;
}

template <class V>
void write_value(ordered_json& out, const V& v, unsigned flags) {
  if constexpr (Record<V>) {
    out = write_record(v);
  } else if constexpr (std::is_same_v<V, EmptyObject>) {
    out = ordered_json::object();
  } else if constexpr (std::is_same_v<V, Vec2>) {
    out = ordered_json::object();
    out["x"] = on_wire(v.x, flags);
    out["y"] = on_wire(v.y, flags);
  } else if constexpr (std::is_enum_v<V>) {
    out = static_cast<int>(v);
  } else if constexpr (IsStringMap<V>::value) {
    out = ordered_json::object();
    // Items are written without the field's flags, so kTenths on a map does not round the numbers
    // in it.
    for (const auto& [key, item] : v) write_value(out[key], item);
  } else if constexpr (std::is_same_v<V, double>) {
    out = on_wire(v, flags);
  } else {
    out = v;
  }
}

template <class V>
bool read_value(const ordered_json& j, V& out, int64_t lo, int64_t hi, Cursor& c);

// Looks up the record's own keys in `j`, so their order in the text does not matter and keys the
// record does not have are ignored. After a failure `r` may be partly filled; read throws it away.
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
            // An absent key clears an optional but leaves any other member as it was, which is its
            // default when the call came through read. It is a problem unless the key has
            // kOptionalKey, even for an optional member.
            if constexpr (IsOptional<M>::value) m.reset();
            if (!(fd.flags & kOptionalKey)) {
              // The path grows only while this key is reported: "a" becomes "a/b" for the text
              // "a/b: missing" and is then cut back to its old length.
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
              // Read into a fresh value, so the member is set only when the whole of it was good.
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
    // Must come before the integral branch, because bool is an integral type too. The numbers 0
    // and 1 are refused.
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
    // The bounds are narrowed to the enumeration: with a count of five and bounds 0 to 100, only 0
    // to 4 pass.
    auto n = whole_number(j, std::max<int64_t>(lo, 0), std::min<int64_t>(hi, enum_count<V>() - 1));
    if (!n) return c.fail("not a member of its enumeration");
    out = static_cast<V>(*n);
    return true;
  } else if constexpr (std::is_integral_v<V>) {
    // The cast below is covered by these bounds alone, so lo and hi have to fit V.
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
    // Both axes go into a local first, so `out` keeps its old value if y fails after x was good.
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
    // Counted before any entry is read. For a map the field's hi is a number of entries, and
    // kMaxNetMapEntries holds even where hi is larger.
    if (static_cast<int64_t>(j.size()) > std::min(hi, kMaxNetMapEntries)) return c.fail("too many entries");
    V m;
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (static_cast<int64_t>(it.key().size()) > kMaxNetTextBytes) return c.fail("key too long");
      size_t mark = c.path.size();
      c.path += '/';
      c.path += it.key();
      typename IsStringMap<V>::type item{};
      // The field's own bounds were spent on the entry count, so an item's bounds come from its
      // type.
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


// --- The cheap writer -------------------------------------------------------------------------
// Appends a record's JSON text to `out`, in key order, exactly as write_record would dump it, but
// without building a JSON value first: a reused `out` makes a per-frame message cost no
// allocation once its capacity has grown.

void append_json_string(std::string& out, std::string_view s);
void append_json_number(std::string& out, double d);
void append_json_number(std::string& out, int64_t n);

template <class V>
void append_value(std::string& out, const V& v, unsigned flags = 0);

template <Record R>
void append_record(std::string& out, const R& r) {
  out += '{';
  // Tracks whether a key was written, not whether a field was visited: if the first field is an
  // empty optional, the second still has to start without a comma.
  bool first = true;
  std::apply(
      [&](const auto&... f) {
        auto one = [&](const auto& fd) {
          const auto& m = r.*(fd.member);
          using M = std::decay_t<decltype(m)>;
          auto key = [&] {
            if (!first) out += ',';
            first = false;
            append_json_string(out, fd.key);
            out += ':';
          };
          if constexpr (IsOptional<M>::value) {
            if (m) {
              key();
              append_value(out, *m, fd.flags);
            } else if (fd.flags & kEmptyObjectNone) {
              key();
              out += "{}";
            }
          } else {
            key();
            append_value(out, m, fd.flags);
          }
        };
        (one(f), ...);
        (void)one;
      },
      RecordFields<R>::fields());
  out += '}';
}

template <class V>
void append_value(std::string& out, const V& v, unsigned flags) {
  if constexpr (Record<V>) {
    append_record(out, v);
  } else if constexpr (std::is_same_v<V, EmptyObject>) {
    out += "{}";
  } else if constexpr (std::is_same_v<V, Vec2>) {
    out += "{\"x\":";
    append_json_number(out, on_wire(v.x, flags));
    out += ",\"y\":";
    append_json_number(out, on_wire(v.y, flags));
    out += '}';
  } else if constexpr (std::is_enum_v<V>) {
    append_json_number(out, static_cast<int64_t>(v));
  } else if constexpr (IsStringMap<V>::value) {
    out += '{';
    bool first = true;
    for (const auto& [key, item] : v) {
      if (!first) out += ',';
      first = false;
      append_json_string(out, key);
      out += ':';
      append_value(out, item);
    }
    out += '}';
  } else if constexpr (std::is_same_v<V, bool>) {
    // Tested ahead of the integral branch, which would write 1 or 0 for a flag.
    out += v ? "true" : "false";
  } else if constexpr (std::is_same_v<V, std::string>) {
    append_json_string(out, v);
  } else if constexpr (std::is_integral_v<V>) {
    append_json_number(out, static_cast<int64_t>(v));
  } else if constexpr (std::is_same_v<V, double>) {
    append_json_number(out, on_wire(v, flags));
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

// Gives a record type its two conversion members in one line. It is meant for use inside namespace
// zk, because net_record, ordered_json and ReadIssues are named without it.
#define ZK_NET_RECORD_DEFINE(T)                                                              \
  ordered_json T::to_json() const { return net_record::write_record(*this); }               \
  std::optional<T> T::from_json(const ordered_json& j, ReadIssues* issues) {                 \
    return net_record::read<T>(j, issues);                                                   \
  }

}  // namespace zk
