#pragma once

#include <memory>

#include "engine/core/node.h"

namespace zk {

// What the command line tells a developer scene.
struct DevSceneOptions {
  int bots = 3;  // --bots N: seats after P1 played by the computer
};

// Developer scenes, reachable with --scene NAME; not shipped in menus.
std::unique_ptr<Node> make_render_test_scene();  // --scene render_test
std::unique_ptr<Node> make_ui_test_scene();      // --scene ui_test
std::unique_ptr<Node> make_gallery_scene();      // --scene gallery
std::unique_ptr<Node> make_sandbox_scene(const DevSceneOptions& options = {});  // --scene sandbox

}  // namespace zk
