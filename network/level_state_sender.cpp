/*
 * Writes the published state as texts for each channel, whole or as changes. publish numbers the
 * state and empties the text cache, textsFor picks a base from the states recorded for the channel
 * and records what its device will hold next, and acknowledged moves the base on for channels that
 * may lose texts. publish must come before textsFor, which otherwise returns no texts.
 */
#include "network/level_state_sender.h"

#include <algorithm>
#include <random>

#include "network/level_state_delta.h"

namespace zk {

LevelStateSender::LevelStateSender() {
  // Numbers start anywhere: a room started again never numbers a state as one a device holds.
  std::random_device rd;
  seq_ = static_cast<int64_t>((static_cast<uint64_t>(rd()) << 8) ^ rd()) % (int64_t{1} << 30) + 1;
}

const LevelStateData* LevelStateSender::heldBy(const Channel& c, int64_t seq) {
  for (const auto& [n, state] : c.held)
    if (n == seq) return state.get();
  return nullptr;
}

const LevelStateData* LevelStateSender::holds(ChannelId channel, int64_t seq) const {
  auto it = channels_.find(channel);
  return it == channels_.end() ? nullptr : heldBy(it->second, seq);
}

int64_t LevelStateSender::publish(std::shared_ptr<const LevelStateData> state) {
  ++seq_;
  last_ = std::move(state);
  written_.clear();
  return seq_;
}

const std::vector<std::string>& LevelStateSender::textsFor(ChannelId channel, bool ordered, size_t max_bytes,
                                                           std::string_view own) {
  static const std::vector<std::string> kNone;
  if (!last_) return kNone;
  Channel& c = channels_[channel];
  int64_t base_seq = 0;
  const int64_t since_whole = seq_ - c.whole;
  // Example: with a whole state sent at 1000, an ask at 1003 waits until 1006 while changes still
  // go out, so repeated asks do not each cost a whole state.
  const bool whole_due = c.acked < 0 || since_whole >= kWholeEvery ||
                         (c.asking && since_whole >= kAskedWholeEvery);
  const LevelStateData* base = nullptr;
  if (!whole_due) {
    base_seq = ordered ? c.sent : c.acked;
    base = heldBy(c, base_seq);
  }
  if (!base) {
    base_seq = 0;
    c.whole = seq_;
    c.asking = false;
  }
  c.sent = seq_;
  // Channels that hold the same state share the texts written against it.
  auto w = std::find_if(written_.begin(), written_.end(),
                        [&](const Written& x) { return x.base == base && x.max_bytes == max_bytes && (!base || x.own == own); });
  if (w == written_.end()) {
    w = written_.emplace(written_.end());
    w->base = base;
    w->max_bytes = max_bytes;
    w->own = own;
    auto held = std::make_shared<LevelStateData>();
    level_state_delta::write(w->texts, *last_, seq_, base, base_seq, max_bytes, held.get(), kTolerance, own);
    w->held = std::move(held);
    (base ? change_texts_ : whole_texts_) += w->texts.size();
  }
  c.held.emplace_back(seq_, w->held);
  while (c.held.size() > kKeptStates) c.held.pop_front();
  // The reference lasts until the next textsFor or publish, either of which can move or clear the
  // cache.
  return w->texts;
}

void LevelStateSender::acknowledged(ChannelId channel, int64_t ack) {
  Channel& c = channels_[channel];
  if (ack == 0) {
    c.asking = true;
    return;
  }
  // Only numbers this room gave; a share overtaken on the way says less than one before it.
  if (ack > seq_ || ack <= c.acked || !heldBy(c, ack)) return;
  c.acked = ack;
}

void LevelStateSender::forget(ChannelId channel) { channels_.erase(channel); }

}  // namespace zk
