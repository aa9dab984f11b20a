#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "app/command_line.h"
#include "app/game_boot.h"
#include "engine/core/clock.h"
#include "engine/core/context.h"
#include "engine/core/scene_tree.h"
#include "global/game_workflow.h"
#include "global/scene_transition.h"

namespace zk::test {

// A whole headless game instance with its singletons, in a fresh temporary data directory.
struct GameFixture {
  std::string data_dir;
  Context context;
  SceneTree tree{context, std::make_unique<SimulatedClock>(), 7};

  explicit GameFixture(CommandLine options = {}) {
    static int counter = 0;
    data_dir = (std::filesystem::temp_directory_path() /
                ("zk_game_" + std::to_string(::getpid()) + "_" + std::to_string(counter++)))
                   .string();
    std::filesystem::remove_all(data_dir);
    options.headless = true;
    options.data_dir = data_dir;
    GameBoot::boot(tree, context, options);
  }
  // A game started again on the data directory of an earlier one, which it leaves in place.
  GameFixture(CommandLine options, const std::string& reused_dir) : data_dir(reused_dir), keep_dir(true) {
    options.headless = true;
    options.data_dir = data_dir;
    GameBoot::boot(tree, context, options);
  }
  ~GameFixture() {
    if (!keep_dir) std::filesystem::remove_all(data_dir);
  }
  bool keep_dir = false;

  GameWorkflow& workflow() { return context.get<GameWorkflow>(); }
  SceneTransition& transition() { return context.get<SceneTransition>(); }
  // Steps until no transition runs (and at least one frame).
  void settle(int max_frames = 600) {
    tree.step();
    tree.step_until([this] { return !transition().is_running(); }, max_frames);
  }
};

}  // namespace zk::test
