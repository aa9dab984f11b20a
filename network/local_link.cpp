/*
 * Queues texts by channel: Send appends, and take moves the whole queue out and erases it, so a
 * second take returns nothing until another Send.
 */
#include "network/local_link.h"

#include <utility>

namespace zk {

bool LocalLink::Send(int channel_id, const std::string& text) {
  queued_[channel_id].push_back(text);
  return true;
}

std::vector<std::string> LocalLink::take(int channel_id) {
  auto it = queued_.find(channel_id);
  if (it == queued_.end()) return {};
  std::vector<std::string> texts = std::move(it->second);
  queued_.erase(it);
  return texts;
}

void LocalLink::drop(int channel_id) { queued_.erase(channel_id); }

}  // namespace zk
