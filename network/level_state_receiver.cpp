/*
 * Turns received texts into level states for the game. read passes plain messages and whole states
 * through the general reader, and sends changes and parts to readPart, which applies them to a
 * copy of the kept state they name. A finished state goes through keep, which makes it a possible
 * base for later changes. States that come too late are turned away by overtaken, while a missing
 * base makes ack answer 0.
 */
#include "network/level_state_receiver.h"

#include <algorithm>
#include <chrono>

#include "engine/core/log.h"
#include "network/level_state_delta.h"
#include "network/net_json_reader.h"

namespace zk {

namespace {

double seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

template <class Map>
void addUnhanded(Map& out, const Map& all, const Map& handed) {
  for (const auto& [id, entry] : all)
    if (!handed.contains(id)) out.insert_or_assign(id, entry);
}

}  // namespace

void LevelStateReceiver::reset() {
  kept_.clear();
  building_.clear();
  newest_whole_ = 0;
  newest_handed_ = 0;
  want_whole_ = false;
}

const LevelStateData* LevelStateReceiver::holds(int64_t seq) const {
  for (const auto& [n, state] : kept_)
    if (n == seq) return state.get();
  return nullptr;
}

// The queue is in order of arrival, not of number, so a late state can be added last; the maximum
// stops it from lowering the number acknowledged. Any state kept ends the asking for a whole one.
void LevelStateReceiver::keep(int64_t seq, std::shared_ptr<const LevelStateData> state) {
  kept_.emplace_back(seq, std::move(state));
  while (kept_.size() > kKeptStates) kept_.pop_front();
  newest_whole_ = std::max(newest_whole_, seq);
  want_whole_ = false;
}

// Every refusal is counted, but a line is logged at most once a second, so a run of bad texts
// cannot flood the log.
NetRead LevelStateReceiver::refuse(NetReadResult result, std::string problem) {
  ++refused_;
  const double now = seconds();
  if (now - last_log_ >= 1.0) {
    last_log_ = now;
    log("LevelStateReceiver level state refused ({} so far): {}", refused_, problem);
  }
  NetRead r;
  r.result = result;
  r.problem = std::move(problem);
  return r;
}

bool LevelStateReceiver::overtaken(int64_t seq, bool whole) {
  if (seq > newest_handed_) return false;
  if (whole && newest_handed_ - seq > kNewNumbering) {
    log("LevelStateReceiver state {} starts a new numbering (the newest was {})", seq, newest_handed_);
    reset();
    return false;
  }
  // The first part of a state already raises newest_handed_ to its number, so its later parts are
  // not above it; they are let through because their assembly is still open.
  return std::none_of(building_.begin(), building_.end(), [seq](const Assembly& a) { return a.seq == seq; });
}

// Logs only when the asking starts; the flag stays up until keep or reset clears it, so later
// misses add to the count alone.
void LevelStateReceiver::ask(int64_t seq, int64_t base) {
  ++asked_;
  if (!want_whole_) log("LevelStateReceiver state {} is written on state {}, which this device does not hold: asking for a whole state", seq, base);
  want_whole_ = true;
}

std::optional<NetMessage> LevelStateReceiver::stamped(const NetMessage& share) const {
  if (share.method != API_SYNC_LEVEL_STATE || !share.level_state || share.level_state->ack) return std::nullopt;
  auto state = std::make_shared<LevelStateData>(*share.level_state);
  state->ack = ack();
  NetMessage m = share;
  m.level_state = std::move(state);
  return m;
}

NetRead LevelStateReceiver::read(std::string_view text) {
  auto header = level_state_delta::read_header(text);
  if (!header || header->whole()) {
    NetRead r = read_net_message(text, NetSide::kClient);
    if (!r.ok() || !r.message.level_state || !r.message.level_state->seq) return r;
    const int64_t seq = *r.message.level_state->seq;
    if (overtaken(seq, true)) {
      r.result = NetReadResult::kNotDispatched;
      return r;
    }
    keep(seq, r.message.level_state);
    newest_handed_ = seq;
    return r;
  }
  if (text.size() > net_limits::kMaxMessageBytes) return refuse(NetReadResult::kTooLarge, "too large");
  return readPart(text, header->seq);
}

NetRead LevelStateReceiver::readPart(std::string_view text, int64_t seq) {
  std::string problem;
  ordered_json j = read_net_json(text, {}, &problem);
  if (j.is_discarded()) return refuse(NetReadResult::kNotJson, "not JSON: " + problem);
  auto data = j.find("data");
  if (data == j.end() || !data->is_object()) return refuse(NetReadResult::kNotEnvelope, "no data object");
  auto h = level_state_delta::read_header(*data, problem);
  if (!h) return refuse(NetReadResult::kBadField, "data/" + problem);
  if (h->seq != seq) return refuse(NetReadResult::kBadField, "data/seq: not as its head says");

  NetRead r;
  r.message.method = std::string(API_SYNC_LEVEL_STATE);
  if (overtaken(h->seq, h->base == 0)) {
    r.result = NetReadResult::kNotDispatched;
    return r;
  }
  // Looked up after overtaken, which may reset and empty building_; an iterator taken earlier
  // would then be invalid.
  auto assembly = std::find_if(building_.begin(), building_.end(), [&](const Assembly& a) { return a.seq == h->seq; });
  const LevelStateData* base = nullptr;
  if (h->base) {
    base = holds(h->base);
    if (!base) {
      ask(h->seq, h->base);
      r.result = NetReadResult::kNotDispatched;
      return r;
    }
  }

  if (h->parts == 1) {
    // Works on a copy, since the kept base may still be needed by other changes. With seq 812 on
    // base 810, places are first moved on by 2 frames, then the carried fields are written over
    // them.
    auto state = base ? std::make_shared<LevelStateData>(*base) : std::make_shared<LevelStateData>();
    if (base) level_state_delta::predict(*state, h->seq - h->base);
    else state->guard.reset();
    if (!level_state_delta::apply(*data, *state, nullptr, problem, base, h->seq - h->base)) return refuse(NetReadResult::kBadField, problem);
    state->seq = h->seq;
    state->ack.reset();
    keep(h->seq, state);
    newest_handed_ = h->seq;
    // Older states still missing parts are overtaken.
    std::erase_if(building_, [&](const Assembly& b) { return b.seq < h->seq; });
    r.message.level_state = std::move(state);
    r.result = NetReadResult::kOk;
    return r;
  }

  if (assembly == building_.end()) {
    // The assembly begun earliest gives way. Its number has been handed on already, so its
    // remaining parts normally count as overtaken.
    if (building_.size() >= kMaxAssemblies) building_.erase(building_.begin());
    Assembly a;
    a.seq = h->seq;
    a.base = h->base;
    a.got.assign(static_cast<size_t>(h->parts), false);
    if (base) {
      a.state = *base;
      level_state_delta::predict(a.state, h->seq - h->base);
    } else {
      a.state.guard.reset();
    }
    a.handed.guard.reset();
    building_.push_back(std::move(a));
    assembly = building_.end() - 1;
  }
  Assembly& a = *assembly;
  // The part count must match before got is indexed below, as it was sized by the first part to
  // arrive.
  if (a.base != h->base || a.got.size() != static_cast<size_t>(h->parts))
    return refuse(NetReadResult::kBadField, "data/parts: not as the state's other parts say");
  if (a.got[h->part]) {
    r.result = NetReadResult::kNotDispatched;  // a repeat
    return r;
  }
  auto touched = std::make_shared<LevelStateData>();
  touched->guard.reset();
  if (!level_state_delta::apply(*data, a.state, touched.get(), problem, holds(a.base), h->seq - h->base)) {
    // A failed apply may leave the assembly's state half changed, so the whole assembly is
    // dropped.
    building_.erase(assembly);
    return refuse(NetReadResult::kBadField, problem);
  }
  a.got[h->part] = true;
  ++a.count;
  // A part of an older state can arrive after a newer one has begun, so the number must not go
  // back.
  newest_handed_ = std::max(newest_handed_, h->seq);
  // Example: of monsters m1, m2 and m3, part 0 carried m1 and part 1 carries m2; the second
  // message then holds m2 and the unchanged m3, as m1 went out before.
  if (a.count == static_cast<int>(a.got.size())) {
    // Every part is in: the state is whole, and what no part carried is handed on too.
    addUnhanded(touched->players, a.state.players, a.handed.players);
    addUnhanded(touched->monsters, a.state.monsters, a.handed.monsters);
    addUnhanded(touched->throwables, a.state.throwables, a.handed.throwables);
    addUnhanded(touched->props, a.state.props, a.handed.props);
    if (!touched->guard && !a.handed.guard) touched->guard = a.state.guard;
    auto whole = std::make_shared<LevelStateData>(std::move(a.state));
    whole->seq = h->seq;
    keep(h->seq, std::move(whole));
    // Older states still missing parts are overtaken.
    int64_t done = h->seq;
    // This also removes the finished assembly, so a and assembly must not be used afterwards.
    std::erase_if(building_, [done](const Assembly& b) { return b.seq <= done; });
  } else {
    for (const auto& [id, e] : touched->players) a.handed.players.insert_or_assign(id, e);
    for (const auto& [id, e] : touched->monsters) a.handed.monsters.insert_or_assign(id, e);
    for (const auto& [id, e] : touched->throwables) a.handed.throwables.insert_or_assign(id, e);
    for (const auto& [id, e] : touched->props) a.handed.props.insert_or_assign(id, e);
    if (touched->guard) a.handed.guard = touched->guard;
  }
  r.message.level_state = std::move(touched);
  r.result = NetReadResult::kOk;
  return r;
}

}  // namespace zk
