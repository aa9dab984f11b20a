// A monster and its wrap-around twin are one monster: one course, one count of hits, one death.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "element/guard.h"
#include "tests/monster/arena_fixture.h"

namespace zk::test {
namespace {

constexpr double kOnGround = 1270.0;

// Holds the two copies to the same action, counts, velocity and facing. Only y of the position is
// compared, because the twins stand a view width apart in x.
void expectCopiesAgree(MonsterPivot* w, const std::string& why) {
  Monster* a = w->body();
  Monster* b = w->ghost();
  EXPECT_EQ(a->action, b->action) << why;
  EXPECT_EQ(a->lives, b->lives) << why;
  EXPECT_EQ(a->balloons, b->balloons) << why;
  EXPECT_EQ(a->velocity, b->velocity) << why;
  EXPECT_EQ(a->patrol_direction, b->patrol_direction) << why;
  EXPECT_EQ(a->face_direction, b->face_direction) << why;
  EXPECT_EQ(a->sprite()->flip_h(), b->sprite()->flip_h()) << why;
  EXPECT_NEAR(a->levelPosition().y, b->levelPosition().y, 1e-6) << why;
}

// Sends a penguin over the right edge and follows it for up to 3600 frames, comparing the copies
// after each step. Only the body's timer runs at the start, so its decisions have to reach the
// ghost.
TEST(OneMonster, KeepsOneCourseAcrossTheEdge) {
  ArenaFixture f(ArenaFixture::bare(false));
  MonsterPivot* w = f.level->monsterBorn(MonsterType::PENGUIN, {2450.0, 700.0});
  w->body()->velocity = {250.0, 0.0};
  w->body()->patrol_direction = {1.0, 1.0};
  EXPECT_FALSE(w->body()->moveAdjustTimer()->is_stopped());
  EXPECT_TRUE(w->ghost()->moveAdjustTimer()->is_stopped()) << "one decision stream";
  // The pivot goes away once it falls out of the level, so the reference is tested again right
  // after the step, before `w` is used.
  NodeRef<MonsterPivot> alive = w->ref<MonsterPivot>();
  Monster* shown = w->getMonster();
  int crossings = 0;
  for (int i = 0; i < 60 * 60 && alive; ++i) {
    // Kept in the middle band so it patrols on and on.
    Monster* lead = w->lead();
    if (lead->levelPosition().y > 1100.0) lead->patrol_direction.y = -1.0;
    if (lead->levelPosition().y < 300.0) lead->patrol_direction.y = 1.0;
    f.tree.step();
    if (!alive) break;  // fell out of the level
    expectCopiesAgree(w, fmt::format("frame {}", i));
    // A crossing is a change of the copy that getMonster() returns. A null result is passed over
    // and `shown` keeps the last copy.
    if (w->getMonster() && w->getMonster() != shown) {
      ++crossings;
      shown = w->getMonster();
    }
    // One bad frame is enough; going on could repeat the same report thousands of times.
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_GE(crossings, 1);
}

TEST(OneMonster, AHitAcrossTheEdgeCountsOnce) {
  ArenaFixture f;
  // Half across the right edge: its twin shows the other half at the left.
  MonsterPivot* w = f.quietMonster(MonsterType::CRAB, {2545.0, kOnGround});
  f.tree.step_frames(20);
  f.throwAtBalloon(w->body(), "zephyrkin_1", "t1", 80.0);
  ASSERT_TRUE(f.tree.step_until([&] { return w->body()->action == MonsterAction::INJURED; }, 30));
  // Time for the twin's contact to land too. Counted as a second hit, it would leave the monster
  // dead with no lives instead of injured with one.
  f.tree.step_frames(5);
  for (Monster* m : {w->body(), w->ghost()}) {
    EXPECT_EQ(m->action, MonsterAction::INJURED) << "two copies touched, one hit";
    EXPECT_EQ(m->lives, 1);
  }
}

TEST(OneMonster, AGuardsKillReachesBothCopies) {
  ArenaFixture f;
  MonsterPivot* w = f.quietMonster(MonsterType::MARMOT, {600.0, kOnGround});
  auto* guard = Guard::addTo(*f.level, GuardType::COW, {1800.0, 1200.0}, ControlMode::LOCAL);
  f.tree.step_frames(5);
  // The attack is made on the ghost alone, with the guard placed 1200 px away, so the body's death
  // has to come through the ghost.
  guard->attack(w->ghost(), false);
  f.tree.step();
  for (Monster* m : {w->body(), w->ghost()}) {
    EXPECT_EQ(m->action, MonsterAction::DIE);
    EXPECT_EQ(m->lives, 0);
    EXPECT_FALSE(m->attackArea()->monitorable());
  }
}

TEST(OnePlayerInTheArena, AThrowableHitIsTakenAndReportedOnce) {
  // Wherever a throwable meets a balloon, its twin meets the balloon's twin as well.
  for (double x : {1000.0, 2520.0, 2600.0, -40.0}) {
    SCOPED_TRACE(x);
    ArenaFixture f;
    f.level->is_network_game = true;
    f.level->is_room_host = true;
    RecordingSender sender;
    f.context.provide<NetSender>(&sender);
    PlayerPivot* pw = f.level->spawnPlayer(PlayerType::P1, false, {x, 1200.0});
    f.tree.step_frames(30);
    Player* p = pw->lead();
    const Vec2 balloon = p->levelPosition() + Vec2{-65.0, -149.0};
    f.level->generateThrowable("zephyrkin_9", "zephyrkin_9-throwable_1", ThrowableType::BANANA,
                               balloon - Vec2{50.0, 0.0}, {1.0, 0.0});
    ASSERT_TRUE(f.tree.step_until([&] { return pw->lead()->balloons == 1; }, 30));
    // Five more frames leave room for the twin throwable's contact; counted separately, it would
    // take a second balloon and send a second event.
    f.tree.step_frames(5);
    EXPECT_EQ(pw->body()->balloons, 1);
    EXPECT_EQ(pw->ghost()->balloons, 1);
    EXPECT_EQ(sender.count(std::string(API_PLAYER_INJURED)), 1);
    // `sender` is declared after `f` and so destroyed before it; the context must drop the pointer
    // first.
    f.context.provide<NetSender>(nullptr);
  }
}

}  // namespace
}  // namespace zk::test
