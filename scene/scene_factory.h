#pragma once

namespace zk {

class SceneTransition;

// Tells the scene transition which scene to build for every destination.
void register_scene_factories(SceneTransition& transition);

}  // namespace zk
