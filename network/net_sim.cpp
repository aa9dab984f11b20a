/*
 * Holds outgoing messages back, drops some and lets some be overtaken, by settings read from text.
 * parse turns the text into Settings and configure takes them with a seed; submit then draws the
 * fate of each message and queues it by due time, and flush, which has to be called again and
 * again, sends what is due.
 */
#include "network/net_sim.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace zk {

namespace {

// A plain decimal number, the whole text ("30", "2.5", "1e2"); no blanks, signs first or words
// such as "inf". Read with strtod: the web build's library has no floating-point from_chars.
bool read_number(std::string_view text, double& out) {
  if (text.empty() || text.size() > 32) return false;
  // Keeps strtod from taking blanks, hex, "inf" or "nan", which it would accept.
  if (text.find_first_not_of("0123456789.eE+-") != std::string_view::npos) return false;
  if (text.front() == '+' || text.front() == '-') return false;
  std::string copy(text);
  char* end = nullptr;
  out = std::strtod(copy.c_str(), &end);
  // "1e" is refused because strtod stops after the 1, and "1e999" because it overflows to
  // infinity.
  return end == copy.c_str() + copy.size() && std::isfinite(out);
}

}  // namespace

std::optional<NetSim::Settings> NetSim::parse(std::string_view text, std::string* error) {
  Settings s;
  auto fail = [&](std::string why) -> std::optional<Settings> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  if (text.empty()) return fail("empty");
  while (!text.empty()) {
    size_t comma = text.find(',');
    std::string_view part = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    if (comma != std::string_view::npos && text.empty()) return fail("nothing after the last comma");
    size_t eq = part.find('=');
    if (eq == std::string_view::npos) return fail("expected key=value: " + std::string(part));
    std::string_view key = part.substr(0, eq), value = part.substr(eq + 1);
    double v = 0.0;
    if (!read_number(value, v) || v < 0.0) return fail("bad number: " + std::string(part));
    if (key == "delay" && v <= 10000.0) s.delay_ms = v;
    else if (key == "jitter" && v <= 10000.0) s.jitter_ms = v;
    else if (key == "loss" && v <= 100.0) s.loss_percent = v;
    else if (key == "reorder" && v <= 100.0) s.reorder_percent = v;
    else return fail("unknown key or out of range: " + std::string(part));
  }
  return s;
}

void NetSim::configure(const Settings& s, uint64_t seed) {
  settings_ = s;
  rng_.seed(seed);
  active_ = s.delay_ms > 0.0 || s.jitter_ms > 0.0 || s.loss_percent > 0.0 || s.reorder_percent > 0.0;
}

void NetSim::submit(bool may_lose, bool in_order, std::function<void()> send) {
  if (!active_) {
    send();
    return;
  }
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  if (may_lose && unit(rng_) * 100.0 < settings_.loss_percent) {
    ++dropped_;
    return;
  }
  double ms = settings_.delay_ms + (unit(rng_) * 2.0 - 1.0) * settings_.jitter_ms;
  // With delay 30 and jitter 10 a message waits 20 to 40 ms; one picked here waits 30 more (10 +
  // 15 + 5), so 50 to 70, and those sent just after it pass it.
  if (!in_order && unit(rng_) * 100.0 < settings_.reorder_percent) ms += settings_.jitter_ms + settings_.delay_ms * 0.5 + 5.0;
  auto due = Clock::now() + std::chrono::microseconds(static_cast<int64_t>(std::max(0.0, ms) * 1000.0));
  if (in_order) {
    due = std::max(due, last_in_order_);
    last_in_order_ = due;
  }
  // upper_bound places equal times after those already queued, so in-order messages held to the
  // same due time go out as submitted.
  auto at = std::upper_bound(queue_.begin(), queue_.end(), due, [](Clock::time_point t, const Item& i) { return t < i.due; });
  queue_.insert(at, Item{due, std::move(send)});
}

void NetSim::flush() {
  auto now = Clock::now();
  while (!queue_.empty() && queue_.front().due <= now) {
    // Taken out of the queue before it runs, so that a send which calls submit can shift the
    // queue.
    auto send = std::move(queue_.front().send);
    queue_.pop_front();
    send();
  }
}

}  // namespace zk
