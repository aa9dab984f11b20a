#pragma once

#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>

namespace zk {

// One line per notable step on standard output: "Component operation, details".
// A capture sink (for tests) may be installed; output to stdout can be muted.
class Log {
 public:
  using Sink = std::function<void(std::string_view)>;

  static void line(std::string_view text);
  // Installs a sink that sees every line; returns the previous one. Pass {} to remove.
  static Sink set_sink(Sink sink);
  static void set_stdout_enabled(bool enabled);
};

template <class... A>
void log(fmt::format_string<A...> f, A&&... args) {
  Log::line(fmt::format(f, std::forward<A>(args)...));
}

}  // namespace zk
