#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "network/level_state_delta.h"
#include "network/net_message.h"

namespace zk {

// The room's side of the level state sent as changes (network/level_state_delta.h). Each state
// published is numbered. Each channel is sent what changed since the state it holds: on a channel
// that delivers in order and in full, the last state sent to it; on one that may lose or reorder,
// the newest state its device has said back ("ack" in its share). A channel gets whole states
// until its device first says what it holds (a device that never does, one that reads only whole
// states, gets nothing else), when it asks, and every ten seconds.
//
// Changes leave out a place within half a pixel of where the device moves it on, a speed within
// a small step of the one it holds (`kTolerance`), and the device's own player, which it never
// takes from the room. So each channel keeps the states its device holds as the writer put them
// together, and changes are written against those, never against the true states: the device's
// held state and the room's copy of it agree to the bit.
class LevelStateSender {
 public:
  using ChannelId = int;
  // Frames between whole states to a channel whose device says what it holds: that is known to
  // the bit, so a whole state only puts right what nothing else would (a fault). A device that
  // has not said yet gets nothing but whole states.
  static constexpr int64_t kWholeEvery = 600;
  // Frames between whole states sent because a device asked (its asks keep coming until the
  // whole state reaches it).
  static constexpr int64_t kAskedWholeEvery = 6;
  // States kept to write changes against: a second's worth, fewer than a device keeps.
  static constexpr size_t kKeptStates = 48;
  // In tenths: a place half a pixel off, a speed 20 pixels per second (a third of a pixel per
  // frame) off.
  static constexpr level_state_delta::Tolerance kTolerance{5, 200, 3};

  LevelStateSender();

  // Numbers and keeps the state published this frame; its number.
  int64_t publish(std::shared_ptr<const LevelStateData> state);
  // The texts that carry the last published state to `channel` (`ordered`: the channel delivers
  // in order and in full), each at most `max_bytes` long (0: any length). Changes leave out the
  // player `own`, the channel's device's own.
  const std::vector<std::string>& textsFor(ChannelId channel, bool ordered, size_t max_bytes,
                                           std::string_view own = {});
  // What a device said back in its share: the newest state it holds, 0 to ask for a whole one.
  void acknowledged(ChannelId channel, int64_t ack);
  // The state numbered `seq` as the room put it together for the device on `channel`: what that
  // device holds once every text of it arrived; null when not kept.
  const LevelStateData* holds(ChannelId channel, int64_t seq) const;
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
    // The states sent to it, as its device holds them.
    std::deque<std::pair<int64_t, std::shared_ptr<const LevelStateData>>> held;
  };
  struct Written {
    const LevelStateData* base = nullptr;
    size_t max_bytes = 0;
    std::string own;
    std::vector<std::string> texts;
    std::shared_ptr<const LevelStateData> held;
  };

  static const LevelStateData* heldBy(const Channel& c, int64_t seq);

  std::map<ChannelId, Channel> channels_;
  std::shared_ptr<const LevelStateData> last_;
  std::vector<Written> written_;  // this frame's texts, by base and limit
  int64_t seq_ = 0;
  size_t whole_texts_ = 0;
  size_t change_texts_ = 0;
};

}  // namespace zk
