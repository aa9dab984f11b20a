/*
 * Plays story levels to check the guard a level places and the ice cliffs of level3_1. The guard
 * tests look at its kind, visibility, control mode and first kill. IceGame narrows a level to the
 * slabs: begin() stills the monsters and hides the guard, run() holds parked players out of the
 * way, and touch() puts one on a slab. The cliff tests then follow a slab from break to fall, and
 * the left one on to regrowth.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "element/guard.h"
#include "element/monster.h"
#include "element/monster_pivot.h"
#include "element/player.h"
#include "element/player_pivot.h"
#include "engine/audio/sound_player.h"
#include "engine/core/timer.h"
#include "engine/physics/area.h"
#include "engine/render/sprite.h"
#include "scene/level2_1.h"
#include "scene/level3.h"
#include "tests/level/level_fixture.h"

namespace zk {
namespace {

using test::LevelGame;

Player* body_of(LevelGame& g, int seat) {
  PlayerPivot* w = g.level()->player_node_map.get(LevelGame::id(seat));
  return w ? w->getPlayer() : nullptr;
}

TEST(LevelGuard, EachStoryLevelHasItsKindHiddenUntilPlayAndDeadlyThen) {
  struct Case {
    const char* scene;
    GuardType type;
  };
  // The kind goes by the first number of the scene name: 1 has the shark, 2 the cow, 3 the seal.
  const Case cases[] = {{"level1_1", GuardType::SHARK}, {"level1_2", GuardType::SHARK},
                        {"level1_3", GuardType::SHARK}, {"level2_1", GuardType::COW},
                        {"level2_2", GuardType::COW},   {"level2_3", GuardType::COW},
                        {"level3_1", GuardType::SEAL},  {"level3_2", GuardType::SEAL},
                        {"level3_3", GuardType::SEAL}};
  for (const Case& c : cases) {
    LevelGame g(c.scene, 1, 0);
    ASSERT_TRUE(g.game.tree.step_until([&] { return g.level() != nullptr; }, 300)) << c.scene;
    auto* guard = dynamic_cast<Guard*>(g.level()->guard_node.get());
    ASSERT_NE(guard, nullptr) << c.scene;
    EXPECT_EQ(guard->guard_type, c.type) << c.scene;
    EXPECT_EQ(guard->position(), g.level()->layout().guard->position) << c.scene;
    EXPECT_FALSE(guard->visible()) << c.scene;
    ASSERT_TRUE(g.start()) << c.scene;
    EXPECT_TRUE(guard->visible()) << c.scene;
    EXPECT_EQ(guard->control_mode, ControlMode::LOCAL);

    Player* p = body_of(g, 0);
    ASSERT_NE(p, nullptr);
    p->setLevelPosition(guard->position());
    g.step(2);
    EXPECT_EQ(p->action, PlayerAction::DIE) << c.scene;
    EXPECT_EQ(guard->action, GuardAction::ATTACK) << c.scene;
  }
}

TEST(LevelGuard, OnAGuestDeviceTheLevelsGuardIsRemote) {
  LevelGame g("level2_1", 1, 0);
  ASSERT_TRUE(g.game.tree.step_until([&] { return g.level() != nullptr; }, 300));
  g.wf().is_network_game = true;
  g.wf().is_room_host = false;
  // The level is built anew after the flags are set, since the one already running was made as a
  // local game. The two steps then let the tree swap scenes.
  g.game.tree.change_scene(std::make_unique<Level2_1>());
  g.step(2);
  ASSERT_NE(dynamic_cast<Level2_1*>(g.level()), nullptr);
  auto* guard = dynamic_cast<Guard*>(g.level()->guard_node.get());
  ASSERT_NE(guard, nullptr);
  EXPECT_EQ(guard->control_mode, ControlMode::REMOTE);
}

// --- Ice cliffs ---------------------------------------------------------------------------------

struct IceGame : LevelGame {
  Level3* l3 = nullptr;
  // Players held high above the middle, out of everyone's way, until they touch a slab.
  std::set<int> parked{0, 1};
  IceGame() : LevelGame("level3_1", 2, 0) {}
  // Must return true before the slab helpers are used, as it sets `l3`. False means the game did
  // not start or the level is not a Level3.
  bool begin() {
    if (!start()) return false;
    l3 = dynamic_cast<Level3*>(level());
    if (!l3) return false;
    for (int seat : {0, 1}) record(seat).lives = 30;
    // The monsters stand still on the ground, away from the slabs (without them the level
    // would be won).
    for (const auto& [id, ref] : level()->monster_node_map)
      if (MonsterPivot* w = ref.get())
        for (Monster* m : {w->body(), w->ghost()}) {
          m->moveAdjustTimer()->stop();
          m->patrol_direction = {0.0, 1.0};
        }
    level()->guard_node.get()->hide();
    run(1);
    return true;
  }
  void run(int frames) {
    for (int i = 0; i < frames; ++i) {
      for (int seat : parked)
        if (Player* p = body_of(*this, seat)) {
          // Repeated before each step, as the player would otherwise fall away; clearing the
          // velocity keeps fall speed from building up. Seat 0 hangs at x 1180 and seat 1 at 1380.
          // A seat with no body is skipped.
          p->velocity = {};
          p->setLevelPosition({1180.0 + 200.0 * seat, 300.0});
        }
      step();
    }
  }
  // Tests `done` before each step, so a condition that already holds costs no frame, and once more
  // after the last one.
  bool runUntil(const std::function<bool()>& done, int max_frames) {
    for (int i = 0; i < max_frames; ++i) {
      if (done()) return true;
      run(1);
    }
    return done();
  }
  uint64_t frame() { return game.tree.frame_count(); }
  Node2D* part(bool left, const char* name) {
    return level()->find_as<Node2D>(std::string(left ? "IceCliffLeft/" : "IceCliffRight/") + name);
  }
  Vec2 slab(bool left) { return l3->trap(left)->global_position(); }
  // Lets a player go and puts it just above and inside the slab, standing still.
  Player* touch(bool left, int seat) {
    // Without this, the next run() would carry the player back to its parking place before the
    // slab could be touched.
    parked.erase(seat);
    Player* p = body_of(*this, seat);
    if (!p) return nullptr;
    p->velocity = {};
    // 60 units toward the middle of the level and 30 up: plus on the left slab, minus on the
    // right.
    p->setLevelPosition(slab(left) + Vec2{left ? 60.0 : -60.0, -30.0});
    return p;
  }
};

TEST(IceCliff, SlabBreaksShakesFallsKillsAndGrowsBackOnTime) {
  IceGame g;
  ASSERT_TRUE(g.begin());
  Level3* l3 = g.l3;
  const Vec2 start = g.slab(true);

  Player* breaker = g.touch(true, 0);
  ASSERT_NE(breaker, nullptr);
  ASSERT_TRUE(g.runUntil([&] { return !l3->is_left_trap_recovered; }, 3));
  // Zero point for the times below: fall at 72 frames, regrowth at 1200, whole at 1380.
  const uint64_t broke = g.frame();
  EXPECT_GT(breaker->velocity.x, 0.0);  // thrown back, away from the slab
  EXPECT_LT(breaker->velocity.y, 0.0);
  EXPECT_NE(breaker->action, PlayerAction::DIE);
  EXPECT_EQ(l3->environmentSound()->sound(), Level3::kIceBreakSound);
  EXPECT_FALSE(g.part(true, "Full")->visible());
  EXPECT_TRUE(g.part(true, "Base")->visible());
  EXPECT_TRUE(g.part(true, "Trap/Sprite")->visible());
  g.parked.insert(0);

  // Shaking: someone else touching it is ignored.
  g.run(30);
  Player* other = g.touch(true, 1);
  ASSERT_NE(other, nullptr);
  g.run(3);
  // About 33 frames after the break, well before the fall at 72: a second touch neither kills nor
  // brings the fall forward.
  EXPECT_NE(other->action, PlayerAction::DIE);
  EXPECT_FALSE(l3->is_left_trap_drop);
  EXPECT_NE(l3->trap(true)->rotation(), 0.0);
  g.parked.insert(1);

  // 1.2 s after the break it falls.
  ASSERT_TRUE(g.runUntil([&] { return l3->is_left_trap_drop; }, 60));
  EXPECT_NEAR(static_cast<double>(g.frame() - broke) / 60.0, 1.2, 2.5 / 60.0);
  EXPECT_EQ(l3->environmentSound()->sound(), Level3::kIceDropSound);

  // The player it meets on the way down dies, though the other one broke it.
  g.run(10);
  EXPECT_GT(g.slab(true).y, start.y);
  // slab() gives the place reached after ten frames of falling, so the player is set on the moving
  // slab and not where it hung.
  other = g.touch(true, 1);
  g.run(2);
  EXPECT_EQ(other->action, PlayerAction::DIE);

  // Below the death line it stops and hides.
  ASSERT_TRUE(g.runUntil([&] { return !l3->is_left_trap_drop; }, 200));
  EXPECT_GT(g.slab(true).y, kViewSize.y + kBottomDeathMargin);
  EXPECT_FALSE(g.part(true, "Trap/Sprite")->visible());
  EXPECT_EQ(l3->trap(true)->rotation(), 0.0);
  EXPECT_EQ(l3->left_trap_velocity, Vec2{});
  g.parked.insert(1);  // reborn meanwhile

  // 20 s after the break it grows back in its place, blinking; touching it then does nothing.
  g.run(static_cast<int>(broke + 20 * 60 + 2 - g.frame()));
  // The wait is counted from the break, not from the last event, so the time the slab took to fall
  // does not shift it. The two extra frames leave room for the recovery to show.
  EXPECT_EQ(l3->environmentSound()->sound(), Level3::kIceRecoverSound);
  EXPECT_EQ(g.slab(true), start);
  EXPECT_TRUE(g.part(true, "Trap/Sprite")->visible());
  EXPECT_FALSE(l3->is_left_trap_recovered);
  g.run(60);
  breaker = g.touch(true, 0);
  g.run(3);
  // A slab that broke would have thrown the player and played the break sound; neither happens
  // while it is blinking.
  EXPECT_EQ(l3->environmentSound()->sound(), Level3::kIceRecoverSound);
  EXPECT_DOUBLE_EQ(breaker->velocity.x, 0.0);
  g.parked.insert(0);

  // Whole again 23 s after the break, and it breaks again at once.
  g.run(static_cast<int>(broke + 23 * 60 - 5 - g.frame()));
  // 5 frames before 23 s it is still mending; the 8 frames that follow end 3 past it, so the
  // moment is pinned from both sides.
  EXPECT_FALSE(l3->is_left_trap_recovered);
  g.run(8);
  EXPECT_TRUE(l3->is_left_trap_recovered);
  EXPECT_TRUE(g.part(true, "Full")->visible());
  EXPECT_FALSE(g.part(true, "Base")->visible());
  EXPECT_FALSE(g.part(true, "Trap/Sprite")->visible());
  // Blinking must not leave the hidden sprite half faded, or the next break would show it so.
  EXPECT_DOUBLE_EQ(g.part(true, "Trap/Sprite")->opacity(), 1.0);
  g.touch(true, 0);
  g.run(2);
  EXPECT_FALSE(l3->is_left_trap_recovered);

  // The right slab stayed whole all along.
  EXPECT_TRUE(l3->is_right_trap_recovered);
  EXPECT_FALSE(l3->is_right_trap_drop);
  EXPECT_TRUE(g.part(false, "Full")->visible());
}

TEST(IceCliff, MonstersBreakSlabsAndAFallingSlabKillsThem) {
  IceGame g;
  ASSERT_TRUE(g.begin());
  Level3* l3 = g.l3;
  l3->monsterBorn("monster_90", MonsterType::PENGUIN, g.slab(false) + Vec2{-60.0, -20.0});
  g.run(2);
  EXPECT_FALSE(l3->is_right_trap_recovered);
  EXPECT_TRUE(l3->is_left_trap_recovered);
  MonsterPivot* breaker = l3->monster_node_map.get("monster_90");
  ASSERT_NE(breaker, nullptr);
  EXPECT_NE(breaker->getMonster()->action, MonsterAction::DIE);

  ASSERT_TRUE(g.runUntil([&] { return l3->is_right_trap_drop; }, 90));
  g.run(5);
  // Born at the slab's present place while it falls. The first monster touched a resting slab and
  // lived, so the fall is what kills.
  l3->monsterBorn("monster_91", MonsterType::PENGUIN, g.slab(false));
  g.run(2);
  MonsterPivot* victim = l3->monster_node_map.get("monster_91");
  ASSERT_NE(victim, nullptr);
  EXPECT_EQ(victim->getMonster()->action, MonsterAction::DIE);
}

}  // namespace
}  // namespace zk
