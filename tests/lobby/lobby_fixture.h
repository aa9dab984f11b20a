#pragma once

#include <string>

#include "engine/core/log.h"
#include "engine/input/input_map.h"
#include "engine/text/label.h"
#include "engine/ui/base_button.h"
#include "global/global_archive.h"
#include "global/global_progress.h"
#include "scene/lobby.h"
#include "tests/workflow/game_fixture.h"

namespace zk::test {

// A whole game that has walked from the home screen into the lobby.
struct LobbyFixture : GameFixture {
  explicit LobbyFixture(bool network = false, GameScene max_level = GameScene::LEVEL0, bool game_plus = false) {
    settle();
    auto& progress = context.get<GlobalProgress>().progress;
    progress.game_max_level = max_level;
    progress.game_plus = game_plus;
    workflow().is_network_game = network;
    workflow().transferScene(GameScene::LOBBY);
    settle();
  }

  Lobby& lobby() {
    auto* l = dynamic_cast<Lobby*>(tree.current_scene());
    if (!l) throw std::runtime_error("the lobby is not the current scene");
    return *l;
  }
  template <class T = Node>
  T* node(std::string_view path) {
    auto* n = lobby().find_as<T>(path);
    if (!n) throw std::runtime_error("no node at " + std::string(path));
    return n;
  }
  BaseButton* button(std::string_view path) { return node<BaseButton>(path); }
  bool shown(std::string_view path) { return node(path)->is_visible_in_tree(); }
  // Presses a button and lets any slide it starts finish.
  void press(std::string_view path) {
    button(path)->press();
    seconds(0.6);
  }
  void seconds(double s) { tree.step_frames(static_cast<int>(s * 60.0 + 0.5)); }
  // A tap of an input action, as a key press and release would give it.
  void tap(std::string_view action) {
    auto& input = context.get<InputMap>();
    input.action_press(action);
    tree.step();
    input.action_release(action);
    tree.step();
  }
  std::string reminder() {
    auto* l = node<Label>("UI/ReminderLabel");
    return l->is_visible_in_tree() ? l->key() : std::string();
  }
};

}  // namespace zk::test
