/*
 * Walks UTF-8 text by code point. The other functions all step with sequence_length(), so their
 * counts agree even on broken input.
 */
#include "engine/text/utf8.h"

namespace zk::utf8 {

// `i` must be below s.size(). A sequence that is cut off or lacks a continuation byte counts as 1,
// so callers always advance.
size_t sequence_length(std::string_view s, size_t i) {
  auto c = static_cast<unsigned char>(s[i]);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  if (i + n > s.size()) return 1;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
  return n;
}

size_t length(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); i += sequence_length(s, i)) ++n;
  return n;
}

std::string_view prefix(std::string_view s, size_t n) {
  size_t i = 0;
  for (; i < s.size() && n > 0; --n) i += sequence_length(s, i);
  return s.substr(0, i);
}

std::vector<uint32_t> decode(std::string_view s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    size_t n = sequence_length(s, i);
    auto c = static_cast<unsigned char>(s[i]);
    uint32_t cp;
    if (n == 1)
      cp = c < 0x80 ? c : 0xFFFD;
    else {
      // The mask keeps the lead byte's payload: E4 B8 AD gives 4, then 0x138, then 0x4E2D.
      cp = c & (0x7F >> n);
      for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    out.push_back(cp);
    i += n;
  }
  return out;
}

}  // namespace zk::utf8
