#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/game_app.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto options = zk::CommandLine::parse(args, error);
  if (!options) {
    std::fprintf(stderr, "zephyrkin: %s\n%s", error.c_str(), zk::CommandLine::usage().c_str());
    return 2;
  }
  if (options->help) {
    std::fputs(zk::CommandLine::usage().c_str(), stdout);
    return 0;
  }
  if (options->version) {
    std::fputs(zk::CommandLine::version_text().c_str(), stdout);
    return 0;
  }
#ifdef __EMSCRIPTEN__
  // The page's loop outlives main: the game stays for as long as the page is open.
  auto* app = new zk::GameApp(std::move(*options));
  return app->run();
#else
  zk::GameApp app(std::move(*options));
  return app.run();
#endif
}
