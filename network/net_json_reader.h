#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "network/net_limits.h"

namespace zk {

using ordered_json = nlohmann::ordered_json;

// The JSON reader for what arrives from other devices. It builds the value in one pass, in time
// linear in the text: keys are appended in order without a lookup per key, and each object is
// checked once for repeated keys when it closes. It refuses, with a reason, text nested deeper,
// objects with more keys and arrays with more items than any message of the game carries.
struct NetJsonLimits {
  int max_depth = net_limits::kMaxJsonDepth;
  size_t max_keys_per_object = static_cast<size_t>(net_limits::kMaxMapEntries);
  size_t max_array_items = static_cast<size_t>(net_limits::kMaxMapEntries);
};

// Nothing (discarded) when the text is not JSON or breaks a limit; `problem` then says why.
ordered_json read_net_json(std::string_view text, const NetJsonLimits& limits = {}, std::string* problem = nullptr);

}  // namespace zk
