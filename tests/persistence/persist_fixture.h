/*
 * Gives each persistence test surroundings of its own: a temporary data directory, a clock that
 * moves only when told to, and log output collected in lines. The file helpers take paths relative
 * to that directory, and util reads its time and services from the fixture's clock and context, so
 * a test changes its behaviour through those two.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/context.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/render/canvas.h"
#include "global/global_util.h"

namespace zk::test {

// Stands in for the renderer: "captures" by writing a small file.
struct FakeCapture : FrameCapture {
  bool fail = false;
  std::vector<std::string> paths;
  bool save_png(const std::string& p, int w, int h) override {
    // Recorded before the outcome is decided, so refused captures are listed too; with fail set,
    // no file is touched.
    paths.push_back(p + " " + std::to_string(w) + "x" + std::to_string(h));
    return !fail && files::write_file_atomic(p, "PNG");
  }
};

// A fresh data directory, a simulated clock in UTC and captured log lines.
class PersistFixture : public ::testing::Test {
 protected:
  PersistFixture() {
    setenv("TZ", "UTC", 1);
    tzset();
    std::string tmpl = (std::filesystem::temp_directory_path() / "zk_persist_XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable buffer.
    dir = mkdtemp(tmpl.data());
    Log::set_stdout_enabled(false);
    Log::set_sink([this](std::string_view line) { lines.emplace_back(line); });
  }
  ~PersistFixture() override {
    // The sink holds this, so it must be gone before lines is destroyed.
    Log::set_sink({});
    Log::set_stdout_enabled(true);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // Moves the clock forward to the given UTC moment.
  void set_time(int y, int mo, int d, int h, int mi, int s) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    int64_t target = timegm(&t);
    // Time cannot go back; an earlier moment fails the test and leaves the clock alone.
    ASSERT_GE(target, clock.unix_seconds());
    clock.advance(static_cast<double>(target - clock.unix_seconds()));
  }

  std::string path(const std::string& rel) const { return files::join(dir, rel); }
  std::string read(const std::string& rel) const { return files::read_file(path(rel)).value_or("<missing>"); }
  void write(const std::string& rel, const std::string& text) const {
    // The atomic write does not create folders such as "archive".
    files::make_dirs(std::filesystem::path(path(rel)).parent_path().string());
    ASSERT_TRUE(files::write_file_atomic(path(rel), text));
  }
  // Files in the data directory (or a subdirectory) whose names end in ".bad".
  std::vector<std::string> set_aside(const std::string& sub = "") const {
    std::vector<std::string> out;
    for (const auto& n : files::list_files(sub.empty() ? dir : path(sub)))
      if (n.ends_with(".bad")) out.push_back(n);
    return out;
  }
  bool logged(std::string_view prefix) const {
    for (const auto& l : lines)
      if (l.rfind(prefix, 0) == 0) return true;
    return false;
  }

  std::string dir;
  std::vector<std::string> lines;
  // clock and context must stay declared before util, which is built from them.
  SimulatedClock clock{1669150861};  // 2022-11-22 21:01:01 UTC
  Context context;
  GlobalUtil util{clock, &context};
};

}  // namespace zk::test
