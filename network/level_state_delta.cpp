#include "network/level_state_delta.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "network/net_record_io.h"

namespace zk::level_state_delta {

namespace {

using net_record::Cursor;
using net_record::on_wire;
using net_record::RecordFields;

constexpr std::string_view kHead = R"({"method":"zephyrkin.game.sync_level_state","data":{"seq":)";
constexpr int64_t kMaxNumber = INT64_MAX / 2;
// What a part's text holds beside its entries: the head with its four numbers, the map keys with
// their braces and the closing braces.
constexpr size_t kPartOverhead = 200;

// Whether a field's value writes the same on the wire.
template <class M>
bool sameOnWire(const M& a, const M& b, unsigned flags) {
  if constexpr (std::is_same_v<M, Vec2>)
    return on_wire(a.x, flags) == on_wire(b.x, flags) && on_wire(a.y, flags) == on_wire(b.y, flags);
  else if constexpr (std::is_same_v<M, double>)
    return on_wire(a, flags) == on_wire(b, flags);
  else
    return a == b;
}

// A field's value as the device reads it back.
template <class M>
M asRead(const M& v, unsigned flags) {
  if constexpr (std::is_same_v<M, Vec2>)
    return {on_wire(v.x, flags), on_wire(v.y, flags)};
  else if constexpr (std::is_same_v<M, double>)
    return on_wire(v, flags);
  else
    return v;
}

template <net_record::Record R>
R asRead(const R& r) {
  R out = r;
  std::apply([&](const auto&... fd) { ((out.*(fd.member) = asRead(r.*(fd.member), fd.flags)), ...); },
             RecordFields<R>::fields());
  return out;
}

std::optional<int64_t> tenths(double d);
double movedOn(double place, double speed, int64_t frames, int64_t per);

// Whether `a` lies more than `tolerance` tenths from `b` on either axis (a place or speed too large
// to count in tenths always does).
bool beyond(const Vec2& a, const Vec2& b, int64_t tolerance) {
  auto ax = tenths(a.x), ay = tenths(a.y), bx = tenths(b.x), by = tenths(b.y);
  if (!ax || !ay || !bx || !by) return !(sameOnWire(a, b, net_record::kTenths));
  return std::abs(*ax - *bx) > tolerance || std::abs(*ay - *by) > tolerance;
}

// Appends `{"key":value,...}` with what a device holding `held` (as in the base) needs to come
// near enough to `cur`, and moves `held` on to what the device then holds; false (and nothing
// appended) when nothing is written. The speed goes when it is beyond its tolerance; the place
// when the device's own move (by the speed it then holds) leaves it beyond the place's, and then
// the speed with it.
template <net_record::Record R>
bool writeEntry(std::string& out, R& held, const R& cur, int64_t frames, int64_t per, int64_t place_tolerance,
                int64_t speed_tolerance) {
  const R was = held;
  const bool speed_differs = !sameOnWire(cur.velocity, was.velocity, net_record::kTenths);
  bool send_speed = speed_differs && beyond(cur.velocity, was.velocity, speed_tolerance);
  Vec2 speed = send_speed ? asRead(cur.velocity, net_record::kTenths) : was.velocity;
  const Vec2 moved{movedOn(was.location.x, speed.x, frames, per), movedOn(was.location.y, speed.y, frames, per)};
  const bool send_place = beyond(cur.location, moved, place_tolerance);
  if (send_place && speed_differs) send_speed = true;
  size_t mark = out.size();
  bool first = true;
  std::apply(
      [&](const auto&... f) {
        auto one = [&](const auto& fd) {
          using M = std::decay_t<decltype(cur.*(fd.member))>;
          const M& b = cur.*(fd.member);
          M& h = held.*(fd.member);
          bool send;
          if constexpr (std::is_same_v<M, Vec2>) {
            if (&(held.*(fd.member)) == &held.velocity) {
              send = send_speed;
              h = send ? asRead(b, fd.flags) : was.velocity;
            } else if (&(held.*(fd.member)) == &held.location) {
              send = send_place;
              h = send ? asRead(b, fd.flags) : moved;
            } else {
              send = !sameOnWire(h, b, fd.flags);
              h = asRead(b, fd.flags);
            }
          } else {
            send = !sameOnWire(h, b, fd.flags);
            h = asRead(b, fd.flags);
          }
          if (!send) return;
          out += first ? '{' : ',';
          first = false;
          net_record::append_json_string(out, fd.key);
          out += ':';
          net_record::append_value(out, b, fd.flags);
        };
        (one(f), ...);
        (void)one;
      },
      RecordFields<R>::fields());
  if (first) {
    out.resize(mark);
    return false;
  }
  out += '}';
  return true;
}

// Updates the fields of `r` that `j` carries, each checked as a whole record's would be.
template <net_record::Record R>
bool patchRecord(const ordered_json& j, R& r, Cursor& c) {
  if (!j.is_object()) return c.fail("not an object");
  bool ok = true;
  std::apply(
      [&](const auto&... f) {
        auto one = [&](const auto& fd) {
          if (!ok) return;
          auto it = j.find(fd.key);
          if (it == j.end()) return;
          size_t mark = c.path.size();
          c.path += '/';
          c.path += fd.key;
          ok = net_record::read_value(*it, r.*(fd.member), fd.lo, fd.hi, c);
          c.path.resize(mark);
        };
        (one(f), ...);
        (void)one;
      },
      RecordFields<R>::fields());
  return ok;
}

// One entry of a map as a piece of text: `"id":{...}` or `"id":null`; the guard as its value.
struct Piece {
  int map;  // kMapKeys' index
  std::string text;
};
constexpr std::string_view kMapKeys[] = {"players", "monsters", "guard", "throwables", "props"};
constexpr int kGuard = 2;

// The entries of `cur` against what the device holds (`held`, moved on to what it will hold);
// without a held map, every entry whole.
template <class Map>
void diffMap(std::vector<Piece>& pieces, int map, const Map& cur, Map* held, int64_t frames, int64_t per,
             int64_t place_tolerance, int64_t speed_tolerance, std::string_view own = {}) {
  // The device's own entry is never written: it moves on as any entry a change leaves out.
  if (held && !own.empty()) {
    if (auto it = held->find(own); it != held->end()) {
      Vec2& at = it->second.location;
      const Vec2& v = it->second.velocity;
      at = {movedOn(at.x, v.x, frames, per), movedOn(at.y, v.y, frames, per)};
    }
  }
  size_t i = 0;
  for (const auto& [id, entry] : cur) {
    if (held && !own.empty() && id == own) {
      ++i;
      continue;
    }
    Piece p{map, {}};
    net_record::append_json_string(p.text, id);
    p.text += ':';
    typename Map::value_type::second_type* was = nullptr;
    if (held) {
      // Entries mostly keep their order from frame to frame.
      auto hint = held->begin() + static_cast<std::ptrdiff_t>(std::min(i, held->size()));
      if (hint != held->end() && hint->first == id)
        was = &hint->second;
      else if (auto it = held->find(id); it != held->end())
        was = &it->second;
    }
    ++i;
    if (!was) {
      net_record::append_record(p.text, entry);
      if (held) held->insert_or_assign(id, asRead(entry));
    } else if (!writeEntry(p.text, *was, entry, frames, per, place_tolerance, speed_tolerance)) {
      continue;
    }
    pieces.push_back(std::move(p));
  }
  if (!held) return;
  std::vector<std::string> gone;
  for (const auto& [id, entry] : *held) {
    if (cur.contains(id) || (!own.empty() && id == own)) continue;
    Piece p{map, {}};
    net_record::append_json_string(p.text, id);
    p.text += ":null";
    pieces.push_back(std::move(p));
    gone.push_back(id);
  }
  for (const auto& id : gone) held->erase(id);
}

void appendGuard(std::string& out, const std::optional<GuardStateData>& g) {
  if (g)
    net_record::append_record(out, *g);
  else
    out += "{}";
}

void writeText(std::string& out, int64_t seq, int64_t base_seq, int part, int parts, bool every_key,
               const std::vector<Piece>& pieces, size_t from, size_t to) {
  out.clear();
  out += kHead;
  net_record::append_json_number(out, seq);
  if (base_seq) {
    out += ",\"base\":";
    net_record::append_json_number(out, base_seq);
  }
  if (parts > 1) {
    out += ",\"part\":";
    net_record::append_json_number(out, int64_t{part});
    out += ",\"parts\":";
    net_record::append_json_number(out, int64_t{parts});
  }
  size_t k = from;
  for (int map = 0; map < 5; ++map) {
    size_t end = k;
    while (end < to && pieces[end].map == map) ++end;
    if (end == k && !every_key) continue;
    out += ",\"";
    out += kMapKeys[map];
    out += "\":";
    if (map == kGuard) {
      out += end > k ? pieces[k].text : std::string("{}");
    } else {
      out += '{';
      for (size_t i = k; i < end; ++i) {
        if (i > k) out += ',';
        out += pieces[i].text;
      }
      out += '}';
    }
    k = end;
  }
  out += "}}";
}

bool readNumber(std::string_view& s, std::string_view key, int64_t& n) {
  if (s.substr(0, key.size()) != key) return false;
  s.remove_prefix(key.size());
  auto r = std::from_chars(s.data(), s.data() + s.size(), n);
  if (r.ec != std::errc{} || n < 0 || n > kMaxNumber) return false;
  s.remove_prefix(static_cast<size_t>(r.ptr - s.data()));
  return true;
}

// Tenths of a place or speed as the wire writes it; nothing when too large to move on.
std::optional<int64_t> tenths(double d) {
  constexpr double kLimit = 1e14;
  const double t = std::round(d * 10.0);
  if (!std::isfinite(t) || t > kLimit || t < -kLimit) return std::nullopt;
  return static_cast<int64_t>(t);
}

// `a / b` rounded half away from zero (b > 0).
int64_t dividedRounded(int64_t a, int64_t b) { return a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b); }

double movedOn(double place, double speed, int64_t frames, int64_t per) {
  auto p = tenths(place);
  auto v = tenths(speed);
  if (!p || !v) return place;
  return static_cast<double>(*p + dividedRounded(*v * frames, per)) / 10.0;
}

// Further than a device keeps states is never asked; the cap keeps the arithmetic in range.
int64_t frameCount(int64_t frames) { return std::clamp<int64_t>(frames, 0, 600); }

// Moves `e`'s place on by `speed` (its own, or the one the state written holds).
template <class E>
void moveOn(E& e, const Vec2& speed, int64_t frames, int64_t per) {
  e.location.x = movedOn(e.location.x, speed.x, frames, per);
  e.location.y = movedOn(e.location.y, speed.y, frames, per);
}

constexpr int64_t kPerSecond = 60;
// The frames a map's speeds are given for: per second or per frame.
constexpr int64_t kPer[] = {kPerSecond, kPerSecond, kPerSecond, 1, 1};

// The base's places where the device will expect them: moved on by the speed the written state
// holds, the base's for an entry gone.
template <class Map>
void expectMap(Map& expected, const Map& cur, int64_t frames, int64_t per) {
  for (auto& [id, e] : expected) {
    auto it = cur.find(id);
    moveOn(e, it != cur.end() ? it->second.velocity : e.velocity, frames, per);
  }
}

// A base's place moved on by the speed a change gives its entry without a place: a speed
// changed moves the place from the base by the new speed (the rest was moved on already).
template <class E>
void moveBySentSpeed(const ordered_json& j, E& e, const E* was, int64_t frames, int64_t per) {
  if (was && frames > 0 && j.contains("velocity") && !j.contains("location")) {
    e.location = was->location;
    moveOn(e, e.velocity, frames, per);
  }
}

template <class Map>
bool applyMap(const ordered_json& j, Map& state, Map* touched, const Map* base, int64_t frames, int64_t per,
              Cursor& c) {
  if (!j.is_object()) return c.fail("not a map");
  if (static_cast<int64_t>(j.size()) > kMaxNetMapEntries) return c.fail("too many entries");
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& id = it.key();
    if (static_cast<int64_t>(id.size()) > kMaxNetTextBytes) return c.fail("key too long");
    size_t mark = c.path.size();
    c.path += '/';
    c.path += id;
    auto held = state.find(id);
    bool ok = true;
    if (it->is_null()) {
      if (held != state.end()) state.erase(id);
    } else if (held != state.end()) {
      ok = patchRecord(*it, held->second, c);
      if (ok && base) {
        auto was = base->find(id);
        moveBySentSpeed(*it, held->second, was != base->end() ? &was->second : nullptr, frames, per);
      }
      if (ok && touched) touched->insert_or_assign(id, held->second);
    } else {
      typename Map::value_type::second_type entry{};
      ok = net_record::read_record(*it, entry, c);
      if (ok) {
        if (touched) touched->insert_or_assign(id, entry);
        state.insert_or_assign(id, std::move(entry));
      }
    }
    c.path.resize(mark);
    if (!ok) return false;
  }
  if (static_cast<int64_t>(state.size()) > kMaxNetMapEntries) return c.fail("too many entries");
  return true;
}

}  // namespace

void predict(LevelStateData& state, int64_t frames) {
  predict(state, state, frames);
}

void predict(LevelStateData& state, const LevelStateData& written, int64_t frames) {
  frames = frameCount(frames);
  if (frames == 0) return;
  expectMap(state.players, written.players, frames, kPer[0]);
  expectMap(state.monsters, written.monsters, frames, kPer[1]);
  if (state.guard) moveOn(*state.guard, written.guard ? written.guard->velocity : state.guard->velocity, frames, kPer[2]);
  expectMap(state.throwables, written.throwables, frames, kPer[3]);
  expectMap(state.props, written.props, frames, kPer[4]);
}

void write(std::vector<std::string>& out, const LevelStateData& state, int64_t seq, const LevelStateData* base,
           int64_t base_seq, size_t max_bytes, LevelStateData* held, const Tolerance& tolerance,
           std::string_view own) {
  if (!base) base_seq = 0;
  // What the device will hold, from what it holds now (the base, moved on by its own rules).
  LevelStateData holds = base ? *base : LevelStateData{};
  LevelStateData* h = base ? &holds : nullptr;
  const int64_t frames = frameCount(seq - base_seq);
  const int64_t place = tolerance.place;
  const int64_t per_second = tolerance.speed_per_second;
  const int64_t per_frame = tolerance.speed_per_frame;
  std::vector<Piece> pieces;
  pieces.reserve(state.players.size() + state.monsters.size() + state.throwables.size() + state.props.size() + 1);
  diffMap(pieces, 0, state.players, h ? &h->players : nullptr, frames, kPer[0], place, per_second, own);
  diffMap(pieces, 1, state.monsters, h ? &h->monsters : nullptr, frames, kPer[1], place, per_second);
  // The guard: whole when new or when the state is whole, its changed fields when it moved, {}
  // when gone.
  {
    Piece g{kGuard, {}};
    if (h && h->guard && state.guard) {
      if (writeEntry(g.text, *h->guard, *state.guard, frames, kPer[kGuard], place, per_second))
        pieces.push_back(std::move(g));
    } else if (!h || h->guard || state.guard) {
      appendGuard(g.text, state.guard);
      if (h || state.guard) pieces.push_back(std::move(g));
      if (h) h->guard = state.guard ? std::optional(asRead(*state.guard)) : std::nullopt;
    }
  }
  diffMap(pieces, 3, state.throwables, h ? &h->throwables : nullptr, frames, kPer[3], place, per_frame);
  diffMap(pieces, 4, state.props, h ? &h->props : nullptr, frames, kPer[4], place, per_frame);
  if (held) {
    if (h) {
      *held = std::move(holds);
    } else {
      *held = state;
      for (auto& [id, e] : held->players) e = asRead(e);
      for (auto& [id, e] : held->monsters) e = asRead(e);
      if (held->guard) held->guard = asRead(*held->guard);
      for (auto& [id, e] : held->throwables) e = asRead(e);
      for (auto& [id, e] : held->props) e = asRead(e);
    }
    held->seq = seq;
    held->ack.reset();
  }

  // Pieces packed in order into parts under the limit.
  std::vector<size_t> starts{0};
  if (max_bytes > 0) {
    size_t total = 0;
    for (const Piece& p : pieces) total += p.text.size() + 1;
    if (total + kPartOverhead > max_bytes) {
      size_t used = 0;
      for (size_t i = 0; i < pieces.size(); ++i) {
        size_t len = pieces[i].text.size() + 1;
        if (used > 0 && used + len + kPartOverhead > max_bytes) {
          starts.push_back(i);
          used = 0;
        }
        used += len;
      }
    }
  }
  const int parts = static_cast<int>(starts.size());
  out.resize(starts.size());
  for (int part = 0; part < parts; ++part) {
    size_t from = starts[part];
    size_t to = part + 1 < parts ? starts[part + 1] : pieces.size();
    writeText(out[part], seq, base_seq, part, parts, !base && parts == 1, pieces, from, to);
  }
}

std::optional<Header> read_header(std::string_view text) {
  if (text.substr(0, kHead.size()) != kHead) return std::nullopt;
  std::string_view s = text.substr(kHead.size() - 6);  // from "seq":
  Header h;
  if (!readNumber(s, "\"seq\":", h.seq)) return std::nullopt;
  if (s.starts_with(",\"base\":")) {
    s.remove_prefix(1);
    if (!readNumber(s, "\"base\":", h.base)) return std::nullopt;
  }
  if (s.starts_with(",\"part\":")) {
    int64_t part = 0;
    int64_t parts = 0;
    s.remove_prefix(1);
    if (!readNumber(s, "\"part\":", part) || !s.starts_with(',')) return std::nullopt;
    s.remove_prefix(1);
    if (!readNumber(s, "\"parts\":", parts)) return std::nullopt;
    if (parts < 1 || parts > 64 || part >= parts) return std::nullopt;
    h.part = static_cast<int>(part);
    h.parts = static_cast<int>(parts);
  }
  return h;
}

std::optional<Header> read_header(const ordered_json& data, std::string& problem) {
  Header h;
  auto number = [&](std::string_view key, int64_t lo, int64_t hi, bool required) -> std::optional<int64_t> {
    auto it = data.find(key);
    if (it == data.end()) {
      if (required) problem = std::string(key) + ": missing";
      return required ? std::nullopt : std::optional<int64_t>(0);
    }
    auto n = net_record::whole_number(*it, lo, hi);
    if (!n) problem = std::string(key) + ": not a whole number in range";
    return n;
  };
  auto seq = number("seq", 1, kMaxNumber, true);
  auto base = number("base", 0, kMaxNumber, false);
  auto parts = number("parts", 1, 64, data.contains("part"));
  auto part = parts ? number("part", 0, *parts - 1, data.contains("parts")) : std::nullopt;
  if (!seq || !base || !parts || !part) return std::nullopt;
  h.seq = *seq;
  h.base = *base;
  h.parts = static_cast<int>(std::max<int64_t>(*parts, 1));
  h.part = static_cast<int>(*part);
  return h;
}

bool replaceable(std::string_view text) {
  auto h = read_header(text);
  return !h || h->whole();
}

bool apply(const ordered_json& data, LevelStateData& state, LevelStateData* touched, std::string& problem,
           const LevelStateData* base, int64_t frames) {
  Cursor c;
  c.path = "data";
  bool ok = true;
  frames = frameCount(frames);
  int map_index = 0;
  auto map = [&](std::string_view key, auto& m, auto* t, const auto* b) {
    const int64_t per = kPer[map_index++];
    auto it = data.find(key);
    if (!ok || it == data.end()) return;
    size_t mark = c.path.size();
    c.path += '/';
    c.path += key;
    ok = applyMap(*it, m, t, b, frames, per, c);
    c.path.resize(mark);
  };
  map("players", state.players, touched ? &touched->players : nullptr, base ? &base->players : nullptr);
  map("monsters", state.monsters, touched ? &touched->monsters : nullptr, base ? &base->monsters : nullptr);
  ++map_index;  // the guard's
  if (auto it = data.find("guard"); ok && it != data.end()) {
    c.path = "data/guard";
    if (it->is_object() && it->empty()) {
      state.guard.reset();
    } else if (state.guard) {
      ok = patchRecord(*it, *state.guard, c);
      if (ok && base && base->guard) moveBySentSpeed(*it, *state.guard, &*base->guard, frames, kPer[kGuard]);
    } else {
      GuardStateData g;
      ok = net_record::read_record(*it, g, c);
      if (ok) state.guard = g;
    }
    if (touched && ok) touched->guard = state.guard;
    c.path = "data";
  }
  map("throwables", state.throwables, touched ? &touched->throwables : nullptr, base ? &base->throwables : nullptr);
  map("props", state.props, touched ? &touched->props : nullptr, base ? &base->props : nullptr);
  if (!ok) problem = c.problem;
  return ok;
}

}  // namespace zk::level_state_delta
