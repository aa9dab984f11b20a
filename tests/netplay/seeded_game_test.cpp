#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <string>

#include "element/UI/hud.h"
#include "engine/core/log.h"
#include "engine/ui/control.h"
#include "tests/netplay/netplay_fixture.h"

namespace zk::test {
namespace {

// What one seeded four-device game leaves: the log lines of all four devices in the order they
// were written (temporary paths and the client ids each game makes at start-up by chance taken
// out), and every device's records and end.
struct Trace {
  std::string log;
  std::string records;
  size_t lines = 0;
};

std::string hex(uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

// FNV-1a: the same digest on every machine and compiler.
std::string digest(const std::string& text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return hex(h).substr(0, 10);
}

Trace playFourDevices() {
  Trace t;
  const std::regex tmp_path(R"(/tmp/[^ ,"]*)");
  const std::regex made_id(R"(zephyrkin_[0-9._]+_[0-9_]+_[0-9a-f]+|zephyrkin__[0-9_a-f]+)");
  Log::Sink old = Log::set_sink([&](std::string_view line) {
    t.log += std::regex_replace(std::regex_replace(std::string(line), tmp_path, "TMP"), made_id, "ZKID");
    t.log += '\n';
    ++t.lines;
  });
  {
    NetplayGame g("level1_1", 4);
    bool ended = g.startAll() && g.stepUntil([&] {
      for (auto& d : g.devices)
        if (!d->level() || !d->level()->hud()->completeDialog()->visible()) return false;
      return true;
    }, 60 * 900);
    g.seconds(1.0);
    t.records = ended ? "ended\n" : "not ended\n";
    for (size_t i = 0; i < g.devices.size(); ++i) {
      BaseLevel* lv = g.at(i).level();
      t.records += "device " + std::to_string(i) + ":";
      if (lv)
        for (bool win : lv->completions()) t.records += win ? " won" : " lost";
      for (const auto& [id, info] : g.at(i).wf().player_info_map)
        t.records += " " + id + "=" + std::to_string(info.lives) + "/" + std::to_string(info.balloons) + "/" +
                     std::to_string(info.throwables) + "/" + std::to_string(info.score);
      t.records += "\n";
    }
  }
  Log::set_sink(std::move(old));
  return t;
}

// Four devices play level 1-1 through the host's room server, bots on every seat, twice: the log
// and the records are the same each time. Their digests are what a change that must not alter play
// compares before and after; ZK_NETPLAY_TRACE_DIR, when set, keeps the log and the records there.
TEST(NetplaySeeded, AFourDeviceGamePlaysTheSameEachTime) {
  const Trace first = playFourDevices();
  const Trace second = playFourDevices();
  EXPECT_NE(first.records.find("ended\n"), std::string::npos);
  EXPECT_GT(first.lines, 100u);
  EXPECT_EQ(first.records, second.records);
  EXPECT_EQ(first.lines, second.lines);
  EXPECT_TRUE(first.log == second.log) << "the two logs differ";
  std::cout << "four-device game: log " << digest(first.log) << " records " << digest(first.records) << " lines "
            << first.lines << "\n";
  if (const char* dir = std::getenv("ZK_NETPLAY_TRACE_DIR")) {
    std::filesystem::create_directories(dir);
    std::ofstream(std::filesystem::path(dir) / "four_devices.log") << first.log;
    std::ofstream(std::filesystem::path(dir) / "four_devices.records") << first.records;
    std::ofstream(std::filesystem::path(dir) / "four_devices_again.log") << second.log;
  }
}

}  // namespace
}  // namespace zk::test
