#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zk::utf8 {

// Number of code points (a broken byte counts as one).
size_t length(std::string_view s);
// The first `n` code points (all of `s` if it has fewer).
std::string_view prefix(std::string_view s, size_t n);
// Decodes into code points; a broken byte becomes U+FFFD.
std::vector<uint32_t> decode(std::string_view s);
// Byte length of the code point starting at s[i] (1 for a broken byte).
size_t sequence_length(std::string_view s, size_t i);

}  // namespace zk::utf8
