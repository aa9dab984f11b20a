#pragma once

#include <memory>
#include <string>

#include "engine/core/clock.h"
#include "engine/core/context.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input_map.h"
#include "engine/ui/focus_manager.h"

namespace zk::test {

// A headless tree with the game's real bindings, sampled every frame, and a focus manager.
struct InteractionFixture {
  Context context;
  SceneTree tree{context, std::make_unique<SimulatedClock>(), 7};
  InputMap& input = context.emplace<InputMap>();
  FocusManager& focus = context.emplace<FocusManager>(input);

  InteractionFixture() {
    input.load_bindings(std::string(ZK_SOURCE_ASSET_DIR) + "/input/bindings.json");
    input.attach(tree);
    focus.attach(tree);
    tree.change_scene(std::make_unique<Node2D>("Scene"));
    tree.step();
  }
  Node* scene() { return tree.current_scene(); }
};

}  // namespace zk::test
