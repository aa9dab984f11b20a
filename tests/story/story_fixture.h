#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "element/UI/dialogue.h"
#include "element/UI/storyboard.h"
#include "element/net_sender.h"
#include "engine/core/log.h"
#include "engine/core/node2d.h"
#include "engine/input/input_map.h"
#include "engine/ui/base_button.h"
#include "global/global_setting.h"
#include "tests/workflow/game_fixture.h"

namespace zk::test {

inline CommandLine story_options() {
  CommandLine o;
  o.scene = "story_test";  // no game scene: the test builds its own
  return o;
}

// Records what would go to the room server.
struct FakeNetSender : NetSender {
  std::vector<std::pair<std::string, nlohmann::ordered_json>> sent;
  void send(const std::string& method, nlohmann::ordered_json payload) override {
    sent.emplace_back(method, std::move(payload));
  }
};

// A whole headless game with an empty scene holding a dialogue player and a storyboard.
struct StoryGame {
  struct Quiet {
    Quiet() { Log::set_stdout_enabled(false); }
    ~Quiet() { Log::set_stdout_enabled(true); }
  } quiet;
  GameFixture game{story_options()};
  FakeNetSender net;
  Dialogue* dialogue = nullptr;
  StoryBoard* storyboard = nullptr;
  int dialogue_finished = 0;
  int almost_finished = 0;
  int story_finished = 0;

  StoryGame() {
    game.context.provide<NetSender>(&net);
    game.tree.change_scene(std::make_unique<Node2D>("Scene"));
    game.tree.step();
    Node* scene = game.tree.current_scene();
    dialogue = scene->add<Dialogue>();
    storyboard = scene->add<StoryBoard>();
    dialogue->dialogue_finished.connect([this] { ++dialogue_finished; });
    storyboard->story_almost_finished.connect([this] { ++almost_finished; });
    storyboard->story_finished.connect([this] { ++story_finished; });
    game.tree.step();
  }

  GameWorkflow& wf() { return game.workflow(); }
  void setLanguage(const std::string& language) {
    game.context.get<GlobalSetting>().setting.language = language;
  }
  void step(int frames = 1) { game.tree.step_frames(frames); }
  void seconds(double s) { step(static_cast<int>(s * 60.0 + 0.5)); }
  // Frames stepped until `done` holds (-1 if it never does within `limit`).
  int framesUntil(const std::function<bool()>& done, int limit = 3600) {
    for (int i = 0; i <= limit; ++i) {
      if (done()) return i;
      step();
    }
    return -1;
  }
  // A fresh press of an input action, held for one frame.
  void press(const std::string& action) {
    auto& input = game.context.get<InputMap>();
    input.action_press(action);
    step();
    input.action_release(action);
    step();
  }
  bool arrowShown() const { return dialogue->nextIndicator()->is_visible_in_tree(); }
};

inline DialogueLine line(const std::string& role, const std::string& side, const std::string& en,
                         const std::string& zh = "") {
  return DialogueLine{role, side, StoryText{zh.empty() ? en : zh, en}};
}

inline RoleMap two_roles() {
  return {{"role_bear", "actor/bear/idle_0.svg"}, {"role_fox", "actor/fox/idle_0.svg"}};
}

}  // namespace zk::test
