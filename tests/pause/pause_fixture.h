#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "element/net_sender.h"
#include "engine/core/log.h"
#include "tests/level/level_fixture.h"

namespace zk::test {

// Keeps every log line written while it lives.
struct LogLines {
  std::vector<std::string> lines;
  Log::Sink previous;
  LogLines() {
    previous = Log::set_sink([this](std::string_view l) { lines.emplace_back(l); });
  }
  ~LogLines() { Log::set_sink(std::move(previous)); }
  int count(std::string_view text) const {
    int n = 0;
    for (const auto& l : lines)
      if (l.find(text) != std::string::npos) ++n;
    return n;
  }
};

// Stands in for the network hub: remembers the in-level messages the level sends.
struct SentMessages : NetSender {
  std::vector<std::string> methods;
  void send(const std::string& method, nlohmann::ordered_json) override { methods.push_back(method); }
};

}  // namespace zk::test
