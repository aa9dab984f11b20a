#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace zk {

// Bad network conditions on what this device sends, for tests, soak runs and players who want to
// try them: every message waits `delay` ms, give or take `jitter`; `loss` percent of those that
// may be lost (datagrams, snapshots) are dropped; `reorder` percent of those wait longer, so later
// ones overtake them. What a transport delivers in order (a WebSocket, ENet's event channel) keeps
// its order. Written "delay=30,jitter=10,loss=2,reorder=25" (any subset).
class NetSim {
 public:
  struct Settings {
    double delay_ms = 0.0;
    double jitter_ms = 0.0;
    double loss_percent = 0.0;
    double reorder_percent = 0.0;
  };

  // Nothing for text that is not such a list (`error` says why).
  static std::optional<Settings> parse(std::string_view text, std::string* error = nullptr);

  void configure(const Settings& s, uint64_t seed);
  bool active() const { return active_; }
  const Settings& settings() const { return settings_; }

  // Sends `send` later (or never, when `may_lose` and it is lost). `in_order`: not before any
  // earlier in-order message.
  void submit(bool may_lose, bool in_order, std::function<void()> send);
  // Runs the sends that are due.
  void flush();
  size_t waiting() const { return queue_.size(); }
  int64_t dropped() const { return dropped_; }

 private:
  using Clock = std::chrono::steady_clock;
  struct Item {
    Clock::time_point due;
    std::function<void()> send;
  };
  Settings settings_;
  bool active_ = false;
  std::mt19937_64 rng_{1};
  std::deque<Item> queue_;  // kept sorted by due time
  Clock::time_point last_in_order_{};
  int64_t dropped_ = 0;
};

}  // namespace zk
