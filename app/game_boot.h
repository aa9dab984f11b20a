#pragma once

#include <string>

#include "app/command_line.h"
#include "engine/ui/ui_theme.h"

namespace zk {

class Context;
class SceneTree;

// Creates one game instance's singletons in their start-up order and opens the first scene.
class GameBoot {
 public:
  // The per-user data directory: the --data-dir option, else the XDG data home.
  static std::string data_directory(const CommandLine& options);

  // Builds every singleton into `context` and `tree` and opens the first scene. Returns false when
  // the requested scene is not a game scene, so the caller may open a developer scene instead.
  // The home screen opens at once, without a fade over an empty scene: it fades itself in.
  // With `defer_audio` the sound device is left for the caller to open (AudioDevice::open).
  static bool boot(SceneTree& tree, Context& context, const CommandLine& options,
                   bool defer_audio = false);

  // Fills the seats as the lobby does for a local game: `players` people, then `bots` bots, four
  // seats at most (bots keep their seats when both together ask for more).
  static void fill_local_seats(Context& context, int players, int bots);

  // The look of the game's controls (every button of one rounded family), put in the context.
  static UiTheme game_theme();

  // --bot-skill (for the seats --bots fills), --friendly-fire and --handling, for this run.
  static void applyChoiceOptions(Context& context, const CommandLine& options);
};

}  // namespace zk
