/*
 * Runs live players through a stepped scene tree and measures two choices: the handling mode and
 * the level's friendly-fire flag. Handling is judged by setting a speed or pressing an action,
 * stepping, and reading velocity or height; friendly fire by placing another actor on the victim's
 * balloon and counting balloons. Each case gets a new fixture, so no key, speed or burst carries
 * over.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/scene_tree.h"
#include "player_fixture.h"

namespace zk::test {
namespace {

// --- Handling ------------------------------------------------------------------------------------

// Frames of one physics step until `done` holds, at most `limit`.
template <class Done>
int frames_until(PlayerFixture& f, Done done, int limit = 600) {
  // The step runs before the check, so a condition that already holds still gives 1, not 0.
  for (int n = 1; n <= limit; ++n) {
    f.tree.step();
    if (done()) return n;
  }
  return -1;
}

double seconds(int frames) { return frames / SceneTree::kPhysicsFps; }

TEST(ResponsiveHandling, TopSpeedTurnAndStopComeInTheirTimes) {
  struct Case {
    const char* name;
    double start_vx;
    const char* hold;  // the key held, or null
    bool done_when_stopped;
    double seconds;
  } cases[] = {
      {"top speed from rest", 0.0, "ui_right", false, Player::kResponsiveRiseTime},
      {"turning: a full speed right halted by left", 250.0, "ui_left", true, Player::kResponsiveTurnTime},
      {"stopping on the floor", 250.0, nullptr, true, Player::kResponsiveStopTime},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerFixture f;
    PlayerPivot* pivot = f.spawn("zephyrkin_0", {1000.0, PlayerFixture::kStandingY});
    pivot->setPlayerHandling(Handling::RESPONSIVE);
    Player* p = pivot->body();
    // The spawn leaves the feet 1 px above the floor, so the body needs these frames to land
    // before its speed is set.
    f.tree.step_frames(30);  // settled on the floor
    p->velocity.x = c.start_vx;
    if (c.hold) f.input.action_press(c.hold);
    // Compared with <= and >= because one frame's change in speed can carry it past 0 or 250
    // without landing on the value.
    int n = frames_until(f, [&] { return c.done_when_stopped ? p->velocity.x <= 0.0 : p->velocity.x >= 250.0; });
    // One frame of leeway, since time is counted in whole frames; the 1e-9 absorbs rounding when
    // the gap is exactly one frame.
    EXPECT_NEAR(seconds(n), c.seconds, 1.0 / 60.0 + 1e-9) << n << " frames";
    ::testing::Test::RecordProperty(c.name, n);
  }
  {
    SCOPED_TRACE("gliding on as before when let go in the air");
    PlayerFixture f;
    PlayerPivot* pivot = f.spawn("zephyrkin_0", {1000.0, 300.0});
    pivot->setPlayerHandling(Handling::RESPONSIVE);
    Player* p = pivot->body();
    f.tree.step();
    p->velocity.x = 200.0;
    f.tree.step();
    EXPECT_DOUBLE_EQ(p->velocity.x, 199.0);  // 200 - 200 x 0.005
  }
}

TEST(ResponsiveHandling, TappingFlyClimbsWhereTheClassicTapFalls) {
  // Four taps a second, one frame each, for two seconds from a hover in the air.
  auto climb = [](Handling handling) {
    PlayerFixture f;
    PlayerPivot* pivot = f.spawn("zephyrkin_0", {1000.0, 600.0});
    pivot->setPlayerHandling(handling);
    Player* p = pivot->body();
    f.tree.step();
    // Drops any speed from the first step so that both modes start from rest.
    p->velocity = {};
    double start = p->levelPosition().y;
    for (int n = 0; n < 120; ++n) {
      // Presses at n = 0, 15 and so on up to 105, eight taps in all; the release after the same
      // step makes the next press a new one.
      if (n % 15 == 0) f.input.action_press("fly_j");
      f.tree.step();
      f.input.action_release("fly_j");
    }
    return start - p->levelPosition().y;  // upward is positive
  };
  EXPECT_GT(climb(Handling::RESPONSIVE), 100.0);
  EXPECT_LT(climb(Handling::CLASSIC), -100.0);

  // Held, the climb is the same in both: the kick comes only with the press.
  PlayerFixture f;
  PlayerPivot* pivot = f.spawn("zephyrkin_0", {1000.0, 600.0});
  pivot->setPlayerHandling(Handling::RESPONSIVE);
  Player* p = pivot->body();
  f.tree.step();
  p->velocity = {};
  f.input.action_press("fly_j");
  f.tree.step();
  EXPECT_DOUBLE_EQ(p->velocity.y, -Player::kFlyKick - 18.0 + 10.0);
  f.tree.step();
  // The second held frame adds just -18 + 10 = -8, with no second kick.
  EXPECT_DOUBLE_EQ(p->velocity.y, -Player::kFlyKick - 18.0 + 10.0 - 8.0);
}

// --- Friendly fire -------------------------------------------------------------------------------

struct TwoPlayers : PlayerFixture {
  Player* victim = nullptr;
  explicit TwoPlayers(bool friendly_fire) {
    // The base constructor has already made the level, and the flag is set before any player
    // exists.
    level->friendly_fire = friendly_fire;
    victim = spawn("zephyrkin_0", {1000.0, kStandingY})->body();
    tree.step_frames(30);
  }
  Vec2 leftBalloon() const { return victim->global_position() + Vec2{-65.0, -149.0}; }
};

TEST(FriendlyFire, OffTrampleBouncesAndThrowsPassWithoutABurst) {
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "on: the classic rule" : "off");
    {
      TwoPlayers f(on);
      // Spawned 60 px above the balloon so that the feet, not the body's origin, meet it.
      Player* trampler = f.spawn("zephyrkin_1", f.leftBalloon() - Vec2{5.0, 60.0}, PlayerType::P2)->body();
      f.tree.step_frames(2);
      EXPECT_EQ(f.victim->balloons, on ? 1 : 2);
      EXPECT_LT(trampler->velocity.y, 0.0);  // thrown up off the balloon either way
      EXPECT_EQ(trampler->balloons, 2);
    }
    {
      TwoPlayers f(on);
      // Thrown by the other player, so the rule that spares a thrower's own balloons plays no part
      // and the flag alone decides.
      auto* t = f.level->add<FakeThrowable>("zephyrkin_1-throwable_1", "zephyrkin_1");
      t->set_position(f.leftBalloon());
      f.tree.step_frames(2);
      EXPECT_EQ(f.victim->balloons, on ? 1 : 2);
    }
    {
      // Monsters burst balloons whatever the choice.
      TwoPlayers f(on);
      auto* m = f.level->add<FakeMonster>("monster_1");
      m->set_position(f.leftBalloon());
      f.tree.step_frames(2);
      EXPECT_EQ(f.victim->balloons, 1);
    }
  }
}

}  // namespace
}  // namespace zk::test
