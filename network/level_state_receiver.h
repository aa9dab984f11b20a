#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "network/net_message.h"

namespace zk {

// A guest's side of the level state that arrives as changes and parts (network/level_state_delta.h).
// It reads every message the room sends; a level state is put together onto the state it was
// written against and handed on whole, so the level applies what it applied before. A part is
// handed on alone, with the whole entries it carries, as soon as it arrives; once every part of a
// state is in, the rest of that state follows. It keeps the last whole states it had, which the
// room may write changes against; the number of the newest one travels back in the device's own
// share ("ack"). A change against a state it does not hold is dropped and a whole state asked for
// ("ack" 0) meanwhile the level plays on the last good one; a change that does not fit is refused
// with a log line, like a state that does not.
class LevelStateReceiver {
 public:
  // Whole states kept to read changes against: more than the room keeps to write them.
  static constexpr size_t kKeptStates = 64;
  // States put together from their parts at once.
  static constexpr size_t kMaxAssemblies = 4;
  // A whole state numbered this far below the newest one handed on is a new numbering (a room
  // started again), not one overtaken on the way: everything held is forgotten and it is taken.
  static constexpr int64_t kNewNumbering = 600;

  // Reads one received message. Messages other than numbered level states are read as ever.
  NetRead read(std::string_view text);
  // What this device's share says back: the newest whole state held, 0 while it asks for one.
  int64_t ack() const { return want_whole_ ? 0 : newest_whole_; }
  // `share` with its "ack" when it is a level state without one; nothing otherwise.
  std::optional<NetMessage> stamped(const NetMessage& share) const;
  void reset();
  // The whole state numbered `seq` as this device holds it (the room's copy of it must be the
  // same); null when not held.
  const LevelStateData* holds(int64_t seq) const;

  size_t refused() const { return refused_; }
  size_t asked() const { return asked_; }

 private:
  struct Assembly {
    int64_t seq = 0;
    int64_t base = 0;
    std::vector<bool> got;
    int count = 0;
    LevelStateData state;
    LevelStateData handed;  // the entries already handed on, by key
  };

  void keep(int64_t seq, std::shared_ptr<const LevelStateData> state);
  NetRead readPart(std::string_view text, int64_t seq);
  // Whether a state numbered `seq` came too late; a whole one far behind starts anew instead.
  bool overtaken(int64_t seq, bool whole);
  NetRead refuse(NetReadResult result, std::string problem);
  void ask(int64_t seq, int64_t base);

  std::deque<std::pair<int64_t, std::shared_ptr<const LevelStateData>>> kept_;
  std::vector<Assembly> building_;
  int64_t newest_whole_ = 0;
  int64_t newest_handed_ = 0;
  bool want_whole_ = false;
  size_t refused_ = 0;
  size_t asked_ = 0;
  double last_log_ = -1e9;
};

}  // namespace zk
