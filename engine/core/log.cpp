#include "engine/core/log.h"

#include <cstdio>
#include <mutex>

namespace zk {
namespace {

// Logging is the single process-wide channel (as stdout itself is); everything else lives in a
// Context.
struct LogState {
  std::mutex mutex;
  Log::Sink sink;
  bool to_stdout = true;
};

LogState& state() {
  static LogState s;
  return s;
}

}  // namespace

void Log::line(std::string_view text) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  if (s.to_stdout) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
  }
  if (s.sink) s.sink(text);
}

Log::Sink Log::set_sink(Sink sink) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  Sink old = std::move(s.sink);
  s.sink = std::move(sink);
  return old;
}

void Log::set_stdout_enabled(bool enabled) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  s.to_stdout = enabled;
}

}  // namespace zk
