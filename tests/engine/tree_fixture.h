#pragma once

#include <memory>

#include "engine/core/clock.h"
#include "engine/core/context.h"
#include "engine/core/scene_tree.h"

namespace zk::test {

// A fresh headless tree with a simulated clock and its own context.
struct TreeFixture {
  Context context;
  SceneTree tree{context, std::make_unique<SimulatedClock>(), 42};

  template <class T = Node>
  T* scene() {
    if (!tree.current_scene()) {
      tree.change_scene(std::make_unique<T>("Scene"));
      tree.step();
    }
    return static_cast<T*>(tree.current_scene());
  }
};

}  // namespace zk::test
