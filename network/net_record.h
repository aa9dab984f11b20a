#pragma once

// How a message payload record describes itself. A record lists its keys once, in the order they
// are written, each with the member it fills and the limits it must keep; the same list writes the
// record, reads it back and checks it (network/net_record_io.h). Reading stops at the first key
// that is missing, of the wrong kind or out of range, and says which one
// ("players/zephyrkin_1/lives: ..."). This header stays light: records are declared with it, and
// their JSON members are defined once, in the network library.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "engine/core/math.h"
#include "engine/core/ordered_map.h"
#include "global/global_struct.h"
#include "network/net_limits.h"

namespace zk {

// Longest text accepted in a payload (ids, addresses, titles), in bytes.
inline constexpr int64_t kMaxNetTextBytes = net_limits::kMaxTextBytes;
// Most entries accepted in one map of a payload. The room server keeps only live actors in its
// snapshots, so a level's state stays far below it.
inline constexpr int64_t kMaxNetMapEntries = net_limits::kMaxMapEntries;
// Largest position or speed accepted, in pixels or pixels per second.
inline constexpr int64_t kMaxNetCoordinate = net_limits::kMaxCoordinate;

namespace net_record {

// How a key may be absent or empty.
enum FieldFlags : unsigned {
  kRequired = 0,
  kOptionalKey = 1,      // absent: the member keeps its default (or stays empty)
  kEmptyObjectNone = 2,  // an optional record written and read as {} when empty
  kTenths = 4,           // a number or vector written to a tenth (places and speeds of a level's state)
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

}  // namespace net_record

// The three members every payload record has: its JSON form, reading it back (nothing when a key
// is missing, of the wrong kind or out of range; `issues` then says which) and comparison. The
// first two are defined in the network library with ZK_NET_RECORD_DEFINE.
#define ZK_NET_RECORD(T)                                                                     \
  ordered_json to_json() const;                                                              \
  static std::optional<T> from_json(const ordered_json& j, ReadIssues* issues = nullptr);    \
  bool operator==(const T&) const = default;

}  // namespace zk
