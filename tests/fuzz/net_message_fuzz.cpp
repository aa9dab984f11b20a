// Fuzz target of the network message reader: every side reads the same bytes, and whatever is
// accepted must write back to text that reads again to the same message.
//   bash tools/fuzz.sh [seconds]      (clang and libFuzzer)
// Built with the tests, its seeds in seeds/net_message run as an ordinary test.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/log.h"
#include "network/net_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  static const bool quiet = [] {
    zk::Log::set_stdout_enabled(false);
    return true;
  }();
  (void)quiet;
  std::string_view text(reinterpret_cast<const char*>(bytes), size);
  for (zk::NetSide side : {zk::NetSide::kClient, zk::NetSide::kServer, zk::NetSide::kDiscovery}) {
    zk::NetRead r = zk::read_net_message(text, side);
    if (!r.ok()) continue;
    zk::NetRead again = zk::read_net_message(r.message.to_text(), side);
    if (!again.ok()) std::abort();
    // A level state's places and speeds are written to a tenth: what has been written once reads
    // back as it was written; every other message reads back as it was read.
    if (r.message.level_state) {
      zk::NetRead third = zk::read_net_message(again.message.to_text(), side);
      if (!third.ok() || !(third.message == again.message)) std::abort();
    } else if (!(again.message == r.message)) {
      std::abort();
    }
  }
  return 0;
}
