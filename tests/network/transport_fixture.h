#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "../engine/tree_fixture.h"

namespace zk::test {

// A headless tree whose frames take a millisecond of real time, so that sockets on 127.0.0.1 get
// their bytes across while the transports are polled from the tree. Every wait is bounded.
struct TransportFixture : ::testing::Test, TreeFixture {
  std::vector<std::string> log_lines;
  Log::Sink previous_sink;

  TransportFixture() {
    previous_sink = Log::set_sink([this](std::string_view l) { log_lines.emplace_back(l); });
    scene();
  }
  ~TransportFixture() { Log::set_sink(previous_sink); }

  // Steps frames until `cond` holds; false after about `seconds` of real time.
  bool frames_until(const std::function<bool()>& cond, double seconds = 5.0) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      tree.step();
      if (cond()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  // Steps frames for about `seconds` of real time (to see that nothing more happens).
  void frames_for(double seconds) {
    frames_until([] { return false; }, seconds);
  }
  bool logged(std::string_view part) const {
    for (const auto& l : log_lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
};

}  // namespace zk::test
