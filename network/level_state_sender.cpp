#include "network/level_state_sender.h"

#include <random>

#include "network/level_state_delta.h"

namespace zk {

LevelStateSender::LevelStateSender() {
  // Numbers start anywhere: a room started again never numbers a state as one a device holds.
  std::random_device rd;
  seq_ = static_cast<int64_t>((static_cast<uint64_t>(rd()) << 8) ^ rd()) % (int64_t{1} << 40) + 1;
}

const LevelStateData* LevelStateSender::kept(int64_t seq) const {
  for (const auto& [n, state] : kept_)
    if (n == seq) return state.get();
  return nullptr;
}

int64_t LevelStateSender::publish(std::shared_ptr<const LevelStateData> state) {
  ++seq_;
  kept_.emplace_back(seq_, std::move(state));
  while (kept_.size() > kKeptStates) kept_.pop_front();
  written_.clear();
  return seq_;
}

const std::vector<std::string>& LevelStateSender::textsFor(ChannelId channel, bool ordered, size_t max_bytes) {
  static const std::vector<std::string> kNone;
  if (kept_.empty()) return kNone;
  Channel& c = channels_[channel];
  int64_t base_seq = 0;
  const bool whole_due = c.acked < 0 || seq_ - c.whole >= kWholeEvery || (c.asking && seq_ - c.whole >= kAskedWholeEvery);
  const LevelStateData* base = nullptr;
  if (!whole_due) {
    base_seq = ordered ? c.sent : c.acked;
    base = kept(base_seq);
  }
  if (!base) {
    base_seq = 0;
    c.whole = seq_;
    c.asking = false;
  }
  c.sent = seq_;
  for (const Written& w : written_)
    if (w.base == base_seq && w.max_bytes == max_bytes) return w.texts;
  Written& w = written_.emplace_back();
  w.base = base_seq;
  w.max_bytes = max_bytes;
  level_state_delta::write(w.texts, *kept_.back().second, seq_, base, base_seq, max_bytes);
  (base ? change_texts_ : whole_texts_) += w.texts.size();
  return w.texts;
}

void LevelStateSender::acknowledged(ChannelId channel, int64_t ack) {
  Channel& c = channels_[channel];
  if (ack == 0) {
    c.asking = true;
    return;
  }
  // Only numbers this room gave; a share overtaken on the way says less than one before it.
  if (ack > seq_ || ack <= c.acked || !kept(ack)) return;
  c.acked = ack;
}

void LevelStateSender::forget(ChannelId channel) { channels_.erase(channel); }

}  // namespace zk
