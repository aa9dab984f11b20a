#pragma once

#include <string_view>

#include "network/net_message.h"

namespace zk {

// Reads a "sync_level_state" message straight into its record in one pass over the text, with
// the limits and refusals of the general reader (nesting, keys, items, repeated keys, every key
// of the record) and the same result and reason. It takes the text as the game writes it, the
// envelope opening with the method and then the data object; false (and `out` untouched) for any
// other text, which the general reader then reads.
bool read_level_state_message(std::string_view bytes, NetSide side, NetRead& out);

}  // namespace zk
