/*
 * Runs the complete app with the display variables removed, once windowed and once headless. The
 * windowed run must end with status 2 and a one-line message; the headless run must succeed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "app/game_app.h"
#include "engine/core/log.h"

namespace zk {
namespace {

// Takes environment variables away while it lives.
struct WithoutEnv {
  // An empty optional marks a variable that was not set, which differs from one set to an empty
  // string; the destructor puts back only those that had a value.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  explicit WithoutEnv(std::initializer_list<const char*> names) {
    for (const char* n : names) {
      const char* v = std::getenv(n);
      saved.emplace_back(n, v ? std::optional<std::string>(v) : std::nullopt);
      ::unsetenv(n);
    }
  }
  ~WithoutEnv() {
    for (auto& [n, v] : saved)
      if (v) ::setenv(n.c_str(), v->c_str(), 1);
  }
};

TEST(GameAppTest, WithoutADisplayAWindowedGameSaysSoAndEndsWithStatusTwo) {
  std::string dir = (std::filesystem::temp_directory_path() / ("zk_nodisplay_" + std::to_string(::getpid()))).string();
  Log::set_stdout_enabled(false);
  {
    // SDL_VIDEODRIVER goes too, because it could select a driver that needs no display.
    WithoutEnv no_display{"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    CommandLine o;
    o.data_dir = dir;
    o.frames = 3;
    testing::internal::CaptureStderr();
    int code = GameApp(o).run();
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 2);
    EXPECT_NE(said.find("no display"), std::string::npos);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
  {
    // Headless needs none.
    WithoutEnv no_display{"DISPLAY", "WAYLAND_DISPLAY"};
    CommandLine o;
    o.data_dir = dir;
    o.headless = true;
    o.frames = 3;
    EXPECT_EQ(GameApp(o).run(), 0);
  }
  Log::set_stdout_enabled(true);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zk
