#pragma once

#include <map>
#include <string>
#include <vector>

namespace zk {

// The room server's side of devices that share one process, in place of sockets: what the host's
// hub sends to a channel is queued here, in order, until the device on that channel takes it.
// Tests and tools use it to play several devices in one process, step by step and the same way
// each run; the game itself never sets one.
class LocalLink {
 public:
  bool Send(int channel_id, const std::string& text);
  // The texts queued for a channel, oldest first; the channel's queue is then empty.
  std::vector<std::string> take(int channel_id);
  // Drops what waits for a channel (its device has gone).
  void drop(int channel_id);

 private:
  std::map<int, std::vector<std::string>> queued_;
};

}  // namespace zk
