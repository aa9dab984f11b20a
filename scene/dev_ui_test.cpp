#include "engine/core/node2d.h"
#include "scene/dev_scenes.h"

namespace zk {

std::unique_ptr<Node> make_ui_test_scene() { return std::make_unique<Node2D>("ui_test"); }

}  // namespace zk
