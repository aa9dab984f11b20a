#include "scene/scene_factory.h"

#include "global/scene_transition.h"
#include "scene/home.h"

namespace zk {

void register_scene_factories(SceneTransition& t) {
  t.set_scene_factory(GameScene::HOME, [] { return std::make_unique<Home>(); });
}

}  // namespace zk
