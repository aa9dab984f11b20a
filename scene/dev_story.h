#pragma once

#include <memory>
#include <string>

#include "engine/core/node.h"

namespace zk {

// A developer stage for the story presentation: the storyboard of a story scene, then each of
// its dialogue phases in turn over the scene's backdrop. Keys and clicks turn the pages; a page
// left waiting for 1.5 s turns by itself, so a headless run plays the whole story. "story" names
// the story file (asset/story/<story>.json): "level0" ... "level3_3", "level_boss", "level_tail".
std::unique_ptr<Node> make_story_scene(const std::string& story = "level0");  // --scene story

}  // namespace zk
