#pragma once

#include <string>

#include "element/UI/hud.h"
#include "element/player_pivot.h"
#include "engine/core/log.h"
#include "engine/input/input_map.h"
#include "engine/text/label.h"
#include "scene/base_level.h"
#include "tests/workflow/game_fixture.h"

namespace zk::test {

inline CommandLine level_options(const std::string& scene, int players, int bots) {
  CommandLine o;
  o.scene = scene;
  o.players = players;
  o.bots = bots;
  o.cutscene = false;
  return o;
}

// A headless game booted straight into a level, quiet on stdout.
struct LevelGame {
  struct Quiet {
    Quiet() { Log::set_stdout_enabled(false); }
    ~Quiet() { Log::set_stdout_enabled(true); }
  } quiet;
  GameFixture game;

  LevelGame(const std::string& scene, int players, int bots)
      : game(level_options(scene, players, bots)) {}

  // Runs the fade-in and the set-up until play has started.
  bool start(int max_frames = 900) {
    return game.tree.step_until([this] { return level() && level()->level_ready; }, max_frames);
  }
  BaseLevel* level() { return dynamic_cast<BaseLevel*>(game.tree.current_scene()); }
  GameWorkflow& wf() { return game.workflow(); }
  PlayerInfo& record(int seat) { return wf().player_info_map.at(id(seat)); }
  static std::string id(int seat) { return "zephyrkin_" + std::to_string(seat); }
  void step(int frames = 1) { game.tree.step_frames(frames); }
  void seconds(double s) { step(static_cast<int>(s * 60.0 + 0.5)); }
  // Holds an input action for one physics frame.
  void press(const std::string& action) {
    auto& input = game.context.get<InputMap>();
    input.action_press(action);
    step();
    input.action_release(action);
    step();
  }
  // Lets a player fall out for good: one life left, then the fall.
  void loseLastLife(int seat) {
    record(seat).lives = 1;
    level()->playerLostLife(id(seat));
  }
  std::string livesText(PlayerType t) { return level()->hud()->indicator(t).lives->text(); }
};

}  // namespace zk::test
