#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "network/net_message.h"

namespace zk {

// The room's side of the level state sent as changes (network/level_state_delta.h). Each state
// published is numbered and kept a moment. Each channel is sent what changed since the state it
// holds: on a channel that delivers in order and in full, the last state sent to it; on one that
// may lose or reorder, the newest state its device has said back ("ack" in its share). A channel is
// sent the whole state once a second, until its device first says what it holds (a device that
// never does, one that reads only whole states, gets nothing else), and when it asks.
class LevelStateSender {
 public:
  using ChannelId = int;
  // Frames between whole states to one channel.
  static constexpr int64_t kWholeEvery = 60;
  // Frames between whole states sent because a device asked (its asks keep coming until the
  // whole state reaches it).
  static constexpr int64_t kAskedWholeEvery = 6;
  // States kept to write changes against: a second's worth, fewer than a device keeps.
  static constexpr size_t kKeptStates = 48;

  LevelStateSender();

  // Numbers and keeps the state published this frame; its number.
  int64_t publish(std::shared_ptr<const LevelStateData> state);
  // The texts that carry the last published state to `channel` (`ordered`: the channel delivers
  // in order and in full), each at most `max_bytes` long (0: any length).
  const std::vector<std::string>& textsFor(ChannelId channel, bool ordered, size_t max_bytes);
  // What a device said back in its share: the newest state it holds, 0 to ask for a whole one.
  void acknowledged(ChannelId channel, int64_t ack);
  void forget(ChannelId channel);

  int64_t seq() const { return seq_; }
  size_t wholeTexts() const { return whole_texts_; }
  size_t changeTexts() const { return change_texts_; }

 private:
  struct Channel {
    int64_t acked = -1;  // -1: never said
    int64_t sent = 0;
    int64_t whole = 0;
    bool asking = false;
  };
  struct Written {
    int64_t base = 0;
    size_t max_bytes = 0;
    std::vector<std::string> texts;
  };

  const LevelStateData* kept(int64_t seq) const;

  std::map<ChannelId, Channel> channels_;
  std::deque<std::pair<int64_t, std::shared_ptr<const LevelStateData>>> kept_;
  std::vector<Written> written_;  // this frame's texts, by base and limit
  int64_t seq_ = 0;
  size_t whole_texts_ = 0;
  size_t change_texts_ = 0;
};

}  // namespace zk
