#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/input/input_map.h"

namespace zk {

class GlobalUtil;

inline constexpr std::string_view kBindingsFilePath = "game_bindings.json";

// The players' own controls: each seat's move, fly, throw and borrow actions as the player bound
// them, kept in "game_bindings.json" in the per-user data directory beside the settings. What the
// file does not name keeps the game's bindings (asset/input/bindings.json).
class GlobalBindings {
 public:
  GlobalBindings(const std::string& data_dir, const GlobalUtil& util, InputMap& input);

  // The actions a player can bind, seat by seat: move left, move right, fly, throw, borrow.
  static const std::vector<std::string>& RemappableActions();
  // The action of `seat` (0..3) in row `row` (0..4) of that order.
  static std::string SeatAction(int seat, int row);

  // Takes the game's bindings as the defaults, then the file's. A damaged file is moved aside: the
  // bindings in it that read are kept, the bad ones skipped, and the kept set is saved.
  void loadBindings();
  bool saveBindings();
  // Binds and saves: a key replaces the action's keys, a gamepad button its gamepad buttons, for
  // the gamepad that serves the action's seat.
  bool rebind(std::string_view action, InputMap::Binding binding);
  // Every remappable action back to the game's bindings, saved.
  bool resetBindings();
  // The remappable actions that share a key or a gamepad button with another one.
  std::vector<std::string> conflicts() const;
  bool inConflict(std::string_view action) const;
  // What a player presses for an action: its first key ("J"), else its first gamepad button
  // ("A"), else "".
  std::string keyLabel(std::string_view action) const;
  std::string padLabel(std::string_view action) const;
  // The face of a gamepad button as players know it: "A", "LB", "←".
  static std::string PadFace(const InputMap::Binding& binding);

  std::string filePath() const { return path_; }

 private:
  std::string path_;
  const GlobalUtil& util_;
  InputMap& input_;
  std::map<std::string, std::vector<InputMap::Binding>> defaults_;
};

}  // namespace zk
