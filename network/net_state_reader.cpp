/*
 * Reads a level state message from its text straight into a LevelStateData, with simdjson's
 * on-demand parser. That parser checks only what is read, so a value with a place goes through the
 * typed readers and any other through skip. Two kinds of trouble are kept apart: a function
 * returns false, with the reason in the Walk, for broken text or a breached limit, and everything
 * stops; a value that does not fit its field is noted in a Trail and the reading goes on.
 * read_level_state_message turns both into the NetRead.
 */
#include "network/net_state_reader.h"

#include "engine/core/log.h"

#ifdef ZK_HAVE_SIMDJSON

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <vector>

#include "network/net_json_reader.h"
#include "network/net_record_io.h"

namespace zk {

namespace {

namespace od = simdjson::ondemand;
using net_record::IsOptional;
using net_record::IsStringMap;

// The text as the game writes it: the method first, then the data object.
constexpr std::string_view kHead = R"({"method":"zephyrkin.game.sync_level_state","data":{)";

// What stops the reading: text that is not JSON or breaks a limit. A key that does not fit its
// record does not stop it (the rest is still read, so that broken text is still found first);
// the cursor keeps the first such key.
struct Walk {
  NetJsonLimits limits;
  std::string problem;

  bool fail(std::string_view why) {
    if (problem.empty()) problem = why;
    return false;
  }
  // read_level_state_message looks for the "not JSON" at the start: these problems are not logged
  // there, while breached limits are.
  bool error(simdjson::error_code e) { return fail(std::string("not JSON: ") + simdjson::error_message(e)); }
};

// Where the reader is (the keys down to here, kept as views of the text) and the first key
// that did not fit; the path is spelt out only for a problem.
struct Trail {
  std::array<std::string_view, 40> keys{};
  size_t depth = 0;
  std::string problem;

  void push(std::string_view k) {
    // A key past the fortieth is counted but not kept, so that push and pop stay balanced; path()
    // then shows the first forty.
    if (depth < keys.size()) keys[depth] = k;
    ++depth;
  }
  void pop() { --depth; }
  std::string path() const {
    std::string p;
    for (size_t i = 0; i < std::min(depth, keys.size()); ++i) {
      if (i) p += '/';
      p += keys[i];
    }
    return p;
  }
  bool fail(std::string_view what) {
    if (problem.empty()) problem = (depth == 0 ? std::string("data") : path()) + ": " + std::string(what);
    return false;
  }
};

// The first problem of a record by its keys' order, as a record read key by key reports it.
struct FirstProblem {
  size_t index = SIZE_MAX;
  std::string text;
  // Keys may come in any order in the text, so the lowest index wins: problems offered at 3, 1 and
  // 2 leave the one at 1. On a tie the earlier offer stays.
  void offer(size_t i, std::string&& t) {
    if (i < index) {
      index = i;
      text = std::move(t);
    }
  }
};

// For a key that was never pushed: with the trail at "a" and the key "b" it gives "a/b: missing",
// where c.fail would name only the parent.
std::string problemAt(const Trail& c, std::string_view key, std::string_view what) {
  std::string p = c.path();
  if (!p.empty()) p += '/';
  p += key;
  return p + ": " + std::string(what);
}

// Up to eight keys are compared in pairs, at most 28 comparisons. A longer list is sorted in
// place, so the caller must not rely on its order afterwards.
bool repeats(std::vector<std::string_view>& keys) {
  size_t n = keys.size();
  if (n <= 8) {
    for (size_t i = 0; i < n; ++i)
      for (size_t j = i + 1; j < n; ++j)
        if (keys[i] == keys[j]) return true;
    return false;
  }
  std::sort(keys.begin(), keys.end());
  return std::adjacent_find(keys.begin(), keys.end()) != keys.end();
}

// type() only peeks, so the value can still be read or skipped after this.
bool typeOf(od::value& v, od::json_type& t, Walk& w) {
  if (auto e = v.type().get(t)) return w.error(e);
  return true;
}

// Reads a value that no record takes, checking it as fully as one that is taken.
bool skip(od::value& v, Walk& w, int depth) {
  od::json_type t;
  if (!typeOf(v, t, w)) return false;
  switch (t) {
    case od::json_type::object: {
      // depth is the number of containers around this one. With max_depth 3, containers at depths
      // 0, 1 and 2 open and the next is refused, while a plain value at depth 3 passes.
      if (depth >= w.limits.max_depth) return w.fail("nested too deep");
      od::object o;
      if (auto e = v.get_object().get(o)) return w.error(e);
      std::vector<std::string_view> keys;
      for (auto f : o) {
        if (auto e = f.error()) return w.error(e);
        od::field& fd = f.value_unsafe();
        std::string_view k;
        if (auto e = fd.unescaped_key().get(k)) return w.error(e);
        if (keys.size() >= w.limits.max_keys_per_object) return w.fail("too many keys in one object");
        keys.push_back(k);
        if (!skip(fd.value(), w, depth + 1)) return false;
      }
      return !repeats(keys) || w.fail("a key repeats in one object");
    }
    case od::json_type::array: {
      if (depth >= w.limits.max_depth) return w.fail("nested too deep");
      od::array a;
      if (auto e = v.get_array().get(a)) return w.error(e);
      size_t n = 0;
      for (auto item : a) {
        if (auto e = item.error()) return w.error(e);
        od::value& x = item.value_unsafe();
        if (n++ >= w.limits.max_array_items) return w.fail("too many items in one array");
        if (!skip(x, w, depth + 1)) return false;
      }
      return true;
    }
    case od::json_type::number: {
      // The parser checks a number, string or flag only when it is fetched, so each is fetched and
      // dropped to find broken text.
      od::number n;
      if (auto e = v.get_number().get(n)) return w.error(e);
      return true;
    }
    case od::json_type::string: {
      std::string_view s;
      if (auto e = v.get_string().get(s)) return w.error(e);
      return true;
    }
    case od::json_type::boolean: {
      bool b = false;
      if (auto e = v.get_bool().get(b)) return w.error(e);
      return true;
    }
    case od::json_type::null: {
      bool is = false;
      // The type is told by the first letter, so "nope" also arrives here and only is_null tells
      // it from a true null.
      if (auto e = v.is_null().get(is)) return w.error(e);
      return is || w.fail("not JSON: a broken null");
    }
  }
  return w.fail("not JSON");
}

// A number as a whole number in [lo, hi] (written as 2 or 2.0), or nothing; false when the
// text is not a number at all.
bool wholeNumber(od::value& v, int64_t lo, int64_t hi, std::optional<int64_t>& out, Walk& w) {
  od::number n;
  if (auto e = v.get_number().get(n)) return w.error(e);
  // Nothing in `out` with a true result means the text was a sound number that does not fit, such
  // as 2.5 or one out of bounds.
  out.reset();
  int64_t i = 0;
  switch (n.get_number_type()) {
    case od::number_type::signed_integer: i = n.get_int64(); break;
    case od::number_type::unsigned_integer: return true;  // beyond int64
    case od::number_type::floating_point_number: {
      double d = n.get_double();
      // Up to 9.0e15, just under 2^53, a double holds each whole number exactly and the cast
      // cannot overflow. 2.0 gives 2.
      if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9.0e15) return true;
      i = static_cast<int64_t>(d);
      break;
    }
  }
  if (i >= lo && i <= hi) out = i;
  return true;
}

bool realNumber(od::value& v, double& out, Walk& w) {
  od::number n;
  if (auto e = v.get_number().get(n)) return w.error(e);
  out = n.as_double();
  return true;
}

template <class V>
bool readValue(od::value& v, V& out, int64_t lo, int64_t hi, Trail& c, Walk& w, int depth);

// The field list and its keys as compile-time constants. An index into them means the same field
// everywhere: in withField, in the bits of `seen` and in FirstProblem.
template <class R>
inline constexpr auto kFieldsOf = net_record::RecordFields<R>::fields();
template <class R>
inline constexpr size_t kFieldCount = std::tuple_size_v<std::decay_t<decltype(kFieldsOf<R>)>>;
template <class R>
inline constexpr auto kKeysOf = std::apply(
    [](const auto&... fd) { return std::array<std::string_view, sizeof...(fd)>{fd.key...}; }, kFieldsOf<R>);

// Calls `fn(field, index)` with the record's key named `key`; false when it has none. Keys come
// in the record's order as a rule, so the one after `hint` is tried first.
template <class R, class Fn>
bool withField(std::string_view key, size_t& hint, Fn&& fn) {
  constexpr size_t n = kFieldCount<R>;
  size_t at = n;
  // With fields a, b, c and a text holding a, c: after a the hint is at b, so c is found by the
  // scan and the hint moves past it. An unknown key leaves the hint alone.
  if (hint < n && kKeysOf<R>[hint] == key) {
    at = hint;
  } else {
    for (size_t i = 0; i < n; ++i)
      if (kKeysOf<R>[i] == key) {
        at = i;
        break;
      }
  }
  if (at == n) return false;
  hint = at + 1;
  [&]<size_t... I>(std::index_sequence<I...>) {
    ((I == at ? (fn(std::get<I>(kFieldsOf<R>), I), 0) : 0), ...);
  }(std::make_index_sequence<n>{});
  return true;
}

template <net_record::Record R>
bool readRecord(od::value& v, R& r, Trail& c, Walk& w, int depth, size_t* key_count = nullptr) {
  od::json_type t;
  if (!typeOf(v, t, w)) return false;
  if (t != od::json_type::object) {
    c.fail("not an object");
    // The misfit is noted and the value is still checked to its end, since text that is not JSON
    // outranks it in the result.
    return skip(v, w, depth);
  }
  if (depth >= w.limits.max_depth) return w.fail("nested too deep");
  od::object o;
  if (auto e = v.get_object().get(o)) return w.error(e);
  static_assert(kFieldCount<R> <= 64);
  uint64_t seen = 0;
  size_t hint = 0;
  FirstProblem first;
  std::vector<std::string_view> unknown;
  size_t keys = 0;
  for (auto f : o) {
    if (auto e = f.error()) return w.error(e);
    od::field& fd = f.value_unsafe();
    std::string_view k;
    if (auto e = fd.unescaped_key().get(k)) return w.error(e);
    if (keys++ >= w.limits.max_keys_per_object) return w.fail("too many keys in one object");
    // A return inside the lambda below leaves only the lambda, so it passes a stop out through
    // `go`.
    bool go = true;
    bool known = withField<R>(k, hint, [&](const auto& d, size_t i) {
      if (seen & (uint64_t{1} << i)) {
        go = w.fail("a key repeats in one object");
        return;
      }
      seen |= uint64_t{1} << i;
      auto& m = r.*(d.member);
      using M = std::decay_t<decltype(m)>;
      c.push(d.key);
      if constexpr (IsOptional<M>::value) {
        typename IsOptional<M>::type item{};
        od::json_type it;
        go = typeOf(fd.value(), it, w);
        bool empty_none = false;
        if constexpr (net_record::Record<typename IsOptional<M>::type>)
          empty_none = go && (d.flags & net_record::kEmptyObjectNone) && it == od::json_type::object;
        if (empty_none) {
          if constexpr (net_record::Record<typename IsOptional<M>::type>) {
            // An empty object stands for none, but its required keys are also reported as missing,
            // so those problems are dropped. n counts unknown keys too: an object holding only a
            // key the record does not have is not empty and is judged as a record.
            size_t n = 0;
            go = readRecord(fd.value(), item, c, w, depth + 1, &n);
            if (n == 0) {
              m.reset();
              c.problem.clear();
            } else if (c.problem.empty()) {
              m = std::move(item);
            }
          }
        } else if (go) {
          go = readValue(fd.value(), item, d.lo, d.hi, c, w, depth + 1);
          if (c.problem.empty()) m = std::move(item);
        }
      } else {
        go = readValue(fd.value(), m, d.lo, d.hi, c, w, depth + 1);
      }
      // The problem is filed under the field's index and cleared, because the next field takes an
      // empty c.problem as the sign that its own value fits.
      if (!c.problem.empty()) {
        first.offer(i, std::move(c.problem));
        c.problem.clear();
      }
      c.pop();
    });
    // A key the record does not have is no problem, but it must not repeat and its value must
    // still be sound JSON.
    if (!known) {
      if (std::find(unknown.begin(), unknown.end(), k) != unknown.end())
        return w.fail("a key repeats in one object");
      unknown.push_back(k);
      go = skip(fd.value(), w, depth + 1);
    }
    if (!go) return false;
  }
  // Keys may stand anywhere in the object, so what is missing is known only now. `i` steps through
  // the fields in the same order as the bits in `seen`. As in read_record, an optional is cleared
  // even if its key may be absent.
  size_t i = 0;
  std::apply(
      [&](const auto&... fd) {
        auto one = [&](const auto& d) {
          if (!(seen & (uint64_t{1} << i))) {
            auto& m = r.*(d.member);
            if constexpr (IsOptional<std::decay_t<decltype(m)>>::value) m.reset();
            if (!(d.flags & net_record::kOptionalKey)) first.offer(i, problemAt(c, d.key, "missing"));
          }
          ++i;
        };
        (one(fd), ...);
        (void)one;
      },
      kFieldsOf<R>);
  // Problems are moved out as they come, so the first of this record is the one to report.
  if (!first.text.empty()) c.problem = std::move(first.text);
  if (key_count) *key_count = keys;
  return true;
}

// An axis that fits is stored at once, so `out` can be half set when the other fails; the problem
// left on the trail then keeps the record from being handed out.
bool readVector(od::value& v, Vec2& out, int64_t lo, int64_t hi, Trail& c, Walk& w, int depth) {
  od::json_type t;
  if (!typeOf(v, t, w)) return false;
  if (t != od::json_type::object) {
    c.fail("not a vector");
    return skip(v, w, depth);
  }
  if (depth >= w.limits.max_depth) return w.fail("nested too deep");
  od::object o;
  if (auto e = v.get_object().get(o)) return w.error(e);
  bool seen[2] = {false, false};
  FirstProblem first;
  std::vector<std::string_view> unknown;
  size_t keys = 0;
  for (auto f : o) {
    if (auto e = f.error()) return w.error(e);
    od::field& fd = f.value_unsafe();
    std::string_view k;
    if (auto e = fd.unescaped_key().get(k)) return w.error(e);
    if (keys++ >= w.limits.max_keys_per_object) return w.fail("too many keys in one object");
    // The axis number is also the order of reporting: if y is out of range and x is missing, the
    // problem is "x: missing", whatever the text's order.
    int axis = k == "x" ? 0 : k == "y" ? 1 : -1;
    if (axis < 0) {
      if (std::find(unknown.begin(), unknown.end(), k) != unknown.end())
        return w.fail("a key repeats in one object");
      unknown.push_back(k);
      if (!skip(fd.value(), w, depth + 1)) return false;
      continue;
    }
    if (seen[axis]) return w.fail("a key repeats in one object");
    seen[axis] = true;
    od::value& x = fd.value();
    od::json_type xt;
    if (!typeOf(x, xt, w)) return false;
    if (xt != od::json_type::number) {
      first.offer(static_cast<size_t>(axis), std::string(k) + ": not a number");
      if (!skip(x, w, depth + 1)) return false;
      continue;
    }
    double d = 0;
    if (!realNumber(x, d, w)) return false;
    if (!std::isfinite(d) || d < static_cast<double>(lo) || d > static_cast<double>(hi))
      first.offer(static_cast<size_t>(axis), std::string(k) + ": number out of range");
    else
      (axis == 0 ? out.x : out.y) = d;
  }
  if (!seen[0]) first.offer(0, "x: missing");
  if (!seen[1]) first.offer(1, "y: missing");
  if (!first.text.empty()) c.fail(first.text);
  return true;
}

template <class V>
bool readMap(od::value& v, V& out, int64_t hi, Trail& c, Walk& w, int depth) {
  od::json_type t;
  if (!typeOf(v, t, w)) return false;
  if (t != od::json_type::object) {
    c.fail("not a map");
    return skip(v, w, depth);
  }
  if (depth >= w.limits.max_depth) return w.fail("nested too deep");
  od::object o;
  if (auto e = v.get_object().get(o)) return w.error(e);
  using Item = typename IsStringMap<V>::type;
  const size_t most = static_cast<size_t>(std::min(hi, kMaxNetMapEntries));
  size_t n = 0;
  std::string entry_problem;
  // The keys' hashes in the map's order: a repeat is looked for among equal hashes only.
  std::vector<size_t> hashes;
  hashes.reserve(out.size() + 32);
  // hashes[i] must belong to the i-th entry of `out`, so entries already there come first and each
  // append below adds one to both.
  for (const auto& [key, item] : out) hashes.push_back(std::hash<std::string_view>{}(key));
  for (auto f : o) {
    if (auto e = f.error()) return w.error(e);
    od::field& fd = f.value_unsafe();
    std::string_view k;
    if (auto e = fd.unescaped_key().get(k)) return w.error(e);
    if (n++ >= w.limits.max_keys_per_object) return w.fail("too many keys in one object");
    const size_t h = std::hash<std::string_view>{}(k);
    for (size_t i = 0; i < hashes.size(); ++i)
      if (hashes[i] == h && (out.begin() + static_cast<std::ptrdiff_t>(i))->first == k)
        return w.fail("a key repeats in one object");
    hashes.push_back(h);
    // Appended even when it is over a limit, so that hashes and entries stay in step and a later
    // repeat is still found.
    Item& item = out.append(std::string(k));
    if (n > most || static_cast<int64_t>(k.size()) > kMaxNetTextBytes) {
      if (n <= most && entry_problem.empty()) entry_problem = (c.depth == 0 ? "data" : c.path()) + ": key too long";
      if (!skip(fd.value(), w, depth + 1)) return false;
      continue;
    }
    c.push(k);
    bool go = readValue(fd.value(), item, net_record::DefaultLimits<Item>::lo, net_record::DefaultLimits<Item>::hi,
                        c, w, depth + 1);
    if (!c.problem.empty()) {
      if (entry_problem.empty()) entry_problem = std::move(c.problem);
      c.problem.clear();
    }
    c.pop();
    if (!go) return false;
  }
  // Too many entries outranks a bad entry, as in read_value, which counts before it reads any.
  if (n > most)
    c.fail("too many entries");
  else if (!entry_problem.empty())
    c.problem = std::move(entry_problem);
  return true;
}

template <class V>
bool readValue(od::value& v, V& out, int64_t lo, int64_t hi, Trail& c, Walk& w, int depth) {
  if constexpr (net_record::Record<V>) {
    (void)lo;
    (void)hi;
    return readRecord(v, out, c, w, depth);
  } else if constexpr (std::is_same_v<V, Vec2>) {
    return readVector(v, out, lo, hi, c, w, depth);
  } else if constexpr (IsStringMap<V>::value) {
    (void)lo;
    return readMap(v, out, hi, c, w, depth);
  } else {
    od::json_type t;
    if (!typeOf(v, t, w)) return false;
    if constexpr (std::is_same_v<V, bool>) {
      if (t != od::json_type::boolean) {
        c.fail("not a flag");
        return skip(v, w, depth);
      }
      if (auto e = v.get_bool().get(out)) return w.error(e);
      return true;
    } else if constexpr (std::is_same_v<V, std::string>) {
      if (t != od::json_type::string) {
        c.fail("not text");
        return skip(v, w, depth);
      }
      std::string_view s;
      if (auto e = v.get_string().get(s)) return w.error(e);
      if (static_cast<int64_t>(s.size()) < lo || static_cast<int64_t>(s.size()) > hi)
        c.fail("text length out of range");
      else
        out.assign(s);
      return true;
    } else if constexpr (std::is_enum_v<V> || std::is_integral_v<V>) {
      if (t != od::json_type::number) {
        c.fail(std::is_enum_v<V> ? "not a member of its enumeration" : "not a whole number in range");
        return skip(v, w, depth);
      }
      std::optional<int64_t> n;
      if constexpr (std::is_enum_v<V>) {
        if (!wholeNumber(v, std::max<int64_t>(lo, 0), std::min<int64_t>(hi, enum_count<V>() - 1), n, w)) return false;
        // fail returns false, which here would stop the whole reading; `|| true` lets it go on
        // after a misfit.
        if (!n) return c.fail("not a member of its enumeration") || true;
      } else {
        if (!wholeNumber(v, lo, hi, n, w)) return false;
        if (!n) return c.fail("not a whole number in range") || true;
      }
      out = static_cast<V>(*n);
      return true;
    } else if constexpr (std::is_same_v<V, double>) {
      if (t != od::json_type::number) {
        c.fail("not a number");
        return skip(v, w, depth);
      }
      double d = 0;
      if (!realNumber(v, d, w)) return false;
      if (!std::isfinite(d) || d < static_cast<double>(lo) || d > static_cast<double>(hi))
        c.fail("number out of range");
      else
        out = d;
      return true;
    } else {
      static_assert(sizeof(V) == 0, "a payload member of a kind the level state does not carry");
    }
  }
}

// The envelope's keys beside "method" and "data", with the general reader's limits.
struct EnvelopeExtras {
  std::string ip;
  int port = 0;
  int ret_code = kRetCodeSuccess;
  std::string ret_desc;
  // Shaped like a record's field list so that withField can search it. No pass looks for missing
  // keys here, so an absent one leaves the default above.
  static constexpr auto fields() {
    using T = EnvelopeExtras;
    return std::tuple{net_record::field("ip", &T::ip, 0, net_limits::kMaxAddressBytes, net_record::kOptionalKey),
                      net_record::field("port", &T::port, 0, 65535, net_record::kOptionalKey),
                      net_record::field("ret_code", &T::ret_code, net_record::kOptionalKey),
                      net_record::field("ret_desc", &T::ret_desc, net_record::kOptionalKey)};
  }
};

}  // namespace

bool read_level_state_message(std::string_view bytes, NetSide side, NetRead& out) {
  // The start has to match byte for byte: a blank, or another key before "method", makes this
  // return false with `out` untouched, as does a longer message than the limit or the discovery
  // side.
  if (side == NetSide::kDiscovery || bytes.size() > kMaxNetMessageBytes || bytes.substr(0, kHead.size()) != kHead)
    return false;
  // The parser reads a little past the end of the text. Each thread keeps its parser and copy of
  // the text, so a read allocates only the record.
  thread_local std::string padded;
  thread_local od::parser parser;
  // Reserved before the copy so that the capacity covers the padding; iterate is told the capacity
  // and may read past bytes.size().
  padded.reserve(bytes.size() + simdjson::SIMDJSON_PADDING);
  padded.assign(bytes);
  Walk w;
  Trail data;
  Trail envelope;
  // Puts the envelope's problems under a name of their own, such as "envelope/port: not a whole
  // number in range".
  envelope.push("envelope");
  auto state = std::make_shared<LevelStateData>();
  EnvelopeExtras extras;
  // A lambda so that each early return ends only the scan. Its result is not used: the code below
  // looks at w.problem and the trails.
  [&] {
    od::document doc;
    if (auto e = parser.iterate(padded.data(), bytes.size(), padded.capacity()).get(doc)) return w.error(e);
    od::object root;
    if (auto e = doc.get_object().get(root)) return w.error(e);
    bool seen_method = false;
    bool seen_data = false;
    uint64_t seen_extra = 0;
    size_t hint = 0;
    std::vector<std::string_view> unknown;
    size_t keys = 0;
    for (auto f : root) {
      if (auto e = f.error()) return w.error(e);
      od::field& fd = f.value_unsafe();
      std::string_view k;
      if (auto e = fd.unescaped_key().get(k)) return w.error(e);
      if (keys++ >= w.limits.max_keys_per_object) return w.fail("too many keys in one object");
      bool go = true;
      if (k == "method" || k == "data") {
        bool& seen = k == "method" ? seen_method : seen_data;
        if (seen) return w.fail("a key repeats in one object");
        seen = true;
        // The head holds the method's name and opens the data object.
        go = k == "method" ? skip(fd.value(), w, 1) : readRecord(fd.value(), *state, data, w, 1);
      } else if (!withField<EnvelopeExtras>(k, hint, [&](const auto& d, size_t i) {
                   if (seen_extra & (uint64_t{1} << i)) {
                     go = w.fail("a key repeats in one object");
                     return;
                   }
                   seen_extra |= uint64_t{1} << i;
                   envelope.push(d.key);
                   go = readValue(fd.value(), extras.*(d.member), d.lo, d.hi, envelope, w, 1);
                   envelope.pop();
                 })) {
        if (std::find(unknown.begin(), unknown.end(), k) != unknown.end())
          return w.fail("a key repeats in one object");
        unknown.push_back(k);
        go = skip(fd.value(), w, 1);
      }
      if (!go) return false;
    }
    // Past the end of the message the document has no place left.
    if (doc.current_location().error() == simdjson::SUCCESS) return w.fail("not JSON: text after the message");
    return true;
  }();

  out = NetRead{};
  // Broken text and breached limits come first, even when a field earlier in the text did not fit.
  if (!w.problem.empty()) {
    out.result = NetReadResult::kNotJson;
    out.problem = std::move(w.problem);
    if (out.problem.rfind("not JSON", 0) != 0) log("NetMessage read refused, {}", out.problem);
    return true;
  }
  out.message.method = std::string(API_SYNC_LEVEL_STATE);
  // An envelope problem goes ahead of one in the data. A data path gets its prefix here, so "a/b:
  // missing" becomes "data/a/b: missing"; one about the data object itself already starts with
  // "data:".
  std::string problem = !envelope.problem.empty() ? std::move(envelope.problem)
                        : data.problem.empty()    ? std::string()
                        : data.problem.rfind("data:", 0) == 0 ? std::move(data.problem)
                                                              : "data/" + data.problem;
  if (!problem.empty()) {
    out.result = NetReadResult::kBadField;
    out.problem = std::move(problem);
    log("NetMessage read refused, method: {}, {}", out.message.method, out.problem);
    return true;
  }
  out.result = NetReadResult::kOk;
  out.message.ip = std::move(extras.ip);
  out.message.port = extras.port;
  out.message.ret_code = extras.ret_code;
  out.message.ret_desc = std::move(extras.ret_desc);
  // Handed over only on this path, so a partly filled record never leaves the function.
  out.message.level_state = std::move(state);
  return true;
}

}  // namespace zk

#else

namespace zk {

// Answers as for a message the reader above does not take, and leaves the NetRead untouched.
bool read_level_state_message(std::string_view, NetSide, NetRead&) { return false; }

}  // namespace zk

#endif
