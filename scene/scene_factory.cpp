/*
 * Gives the scene transition one factory for each destination listed below; a scene object is
 * built when its factory is called, not at registration.
 */
#include "scene/scene_factory.h"

#include "global/scene_transition.h"
#include "scene/home.h"
#include "scene/level0.h"
#include "scene/level1_1.h"
#include "scene/level1_2.h"
#include "scene/level1_3.h"
#include "scene/level2_1.h"
#include "scene/level2_2.h"
#include "scene/level2_3.h"
#include "scene/level3_1.h"
#include "scene/level3_2.h"
#include "scene/level3_3.h"
#include "scene/level_boss.h"
#include "scene/level_endless.h"
#include "scene/level_tail.h"
#include "scene/lobby.h"

namespace zk {

namespace {

// T must be default constructible, and its unique_ptr must convert to the factory's result. The
// lambda captures nothing, so each call builds a fresh scene and no state carries over from an
// earlier visit.
template <class T>
SceneTransition::SceneFactory make() {
  return [] { return std::make_unique<T>(); };
}

}  // namespace

// A new destination needs its scene's header above and a line here that pairs it with its class.
void register_scene_factories(SceneTransition& t) {
  t.set_scene_factory(GameScene::HOME, make<Home>());
  t.set_scene_factory(GameScene::LOBBY, make<Lobby>());
  t.set_scene_factory(GameScene::LEVEL0, make<Level0>());
  t.set_scene_factory(GameScene::LEVEL1_1, make<Level1_1>());
  t.set_scene_factory(GameScene::LEVEL1_2, make<Level1_2>());
  t.set_scene_factory(GameScene::LEVEL1_3, make<Level1_3>());
  t.set_scene_factory(GameScene::LEVEL2_1, make<Level2_1>());
  t.set_scene_factory(GameScene::LEVEL2_2, make<Level2_2>());
  t.set_scene_factory(GameScene::LEVEL2_3, make<Level2_3>());
  t.set_scene_factory(GameScene::LEVEL3_1, make<Level3_1>());
  t.set_scene_factory(GameScene::LEVEL3_2, make<Level3_2>());
  t.set_scene_factory(GameScene::LEVEL3_3, make<Level3_3>());
  t.set_scene_factory(GameScene::LEVEL_BOSS, make<LevelBoss>());
  t.set_scene_factory(GameScene::LEVEL_TAIL, make<LevelTail>());
  t.set_scene_factory(GameScene::LEVEL_ENDLESS, make<LevelEndless>());
}

}  // namespace zk
