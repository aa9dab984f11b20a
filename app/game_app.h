#pragma once

#include <memory>

#include "app/command_line.h"

namespace zk {

class Context;
class Node;
class SceneTree;
class Window;

// Builds one game instance (context, tree, window) from the command line and runs its loop.
class GameApp {
 public:
  explicit GameApp(CommandLine options);
  ~GameApp();

  // Runs until the window closes or the frame limit is reached; returns the exit code.
  int run();

  SceneTree& tree() { return *tree_; }
  Context& context() { return *context_; }

 private:
  void boot();
  std::unique_ptr<Node> make_first_scene();
  int run_headless();
  int run_windowed();

  CommandLine options_;
  std::unique_ptr<Context> context_;
  std::unique_ptr<SceneTree> tree_;
  std::unique_ptr<Window> window_;
};

}  // namespace zk
