/*
 * Steps a scene tree frame by frame and checks the exact speeds, actions and places that player
 * bodies reach, so a changed movement constant shows up here as a wrong number. A test spawns a
 * wrapper through the fixture, sets velocity, held input or level flags by hand, steps the tree at
 * 60 frames a second and then reads the body. Input has to be pressed before the step that should
 * feel it. Each test builds its own fixture, so no held key or level flag carries over. The last
 * test works on the wrapper, which keeps a twin one view width from the body.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/timer.h"
#include "player_fixture.h"

namespace zk::test {
namespace {

// Expected speeds follow one step of v + (target - v) x weight. Starting from rest uses 0.02,
// turning against the motion 0.01 and letting go 0.005, with targets of 250 either way and 0.
struct SteerCase {
  const char* name;
  double start_vx;
  bool left, right;
  double expected_vx;
};

TEST(PlayerMovement, OneFrameOfSteeringMovesTowardSpeedByItsWeight) {
  const SteerCase cases[] = {
      {"right from rest", 0.0, false, true, 5.0},      // 250 x 0.02
      {"left from rest", 0.0, true, false, -5.0},
      {"reversing from 250", 250.0, true, false, 245.0},  // 250 - 500 x 0.01
      {"both held steer right", 0.0, true, true, 5.0},
      {"released drifts down gently", 200.0, false, false, 199.0},  // 200 - 200 x 0.005
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerFixture f;
    Player* p = f.spawn()->body();
    // One step runs before the velocity is set, so the measured frame starts from exactly
    // start_vx.
    f.tree.step();
    p->velocity = {c.start_vx, 0.0};
    if (c.left) f.input.action_press("ui_left");
    if (c.right) f.input.action_press("ui_right");
    f.tree.step();
    EXPECT_DOUBLE_EQ(p->velocity.x, c.expected_vx);
    if (c.left || c.right) {
      EXPECT_DOUBLE_EQ(p->face_direction.x, c.right ? 1.0 : -1.0);
    }
  }
}

TEST(PlayerMovement, ReleasedOnTheFloorKeepsWalkingUntilBelowTenThenIdles) {
  PlayerFixture f;
  Player* p = f.spawn("zephyrkin_0", {1000.0, PlayerFixture::kStandingY})->body();
  f.tree.step_frames(30);
  ASSERT_TRUE(p->is_on_floor());
  f.input.action_press("ui_right");
  f.tree.step_frames(10);
  ASSERT_EQ(p->action, PlayerAction::WALK);
  f.input.action_release("ui_right");
  // Fixes the start of the decay whatever speed the ten walking frames reached; the frame count at
  // the end depends on it.
  p->velocity.x = 250.0;
  int frames = 0;
  // The cap of 2000 ends the loop if the speed never gets below ten. The frame that does get below
  // it skips the WALK check, because the action turns to IDLE there.
  while (p->velocity.x >= 10.0 && frames < 2000) {
    f.tree.step();
    ++frames;
    if (p->velocity.x >= 10.0) {
      ASSERT_EQ(p->action, PlayerAction::WALK) << "frame " << frames;
    }
  }
  EXPECT_EQ(p->action, PlayerAction::IDLE);
  // 250 x 0.995^n < 10 first at n = 643.
  EXPECT_EQ(frames, 643);
}

TEST(PlayerMovement, FlapWhileStandingCountsAsFloorInThatFrameThenFlies) {
  PlayerFixture f;
  Player* p = f.spawn("zephyrkin_0", {1000.0, PlayerFixture::kStandingY})->body();
  f.tree.step_frames(30);
  ASSERT_TRUE(p->is_on_floor());
  ASSERT_EQ(p->action, PlayerAction::IDLE);
  f.input.action_press("fly_j");
  f.tree.step();
  EXPECT_FALSE(p->is_flying);  // cleared by the floor contact of the last motion
  EXPECT_NE(p->action, PlayerAction::FLY);
  EXPECT_DOUBLE_EQ(p->velocity.y, -8.0);  // -18 + 10
  f.tree.step_frames(3);
  EXPECT_EQ(p->action, PlayerAction::FLY);
  EXPECT_LT(p->position().y, PlayerFixture::kStandingY);
}

TEST(PlayerMovement, NotPlayedHangsStillInIdleAndFallsWhenPlayResumes) {
  PlayerFixture f;
  PlayerPivot* pivot = f.spawn();
  Player* p = pivot->body();
  f.tree.step_frames(5);
  p->velocity = {120.0, 300.0};
  p->glide();
  f.level->playing = false;
  Vec2 before = p->position();
  const PlayerStateData snapshot = p->state;
  f.input.action_press("ui_right");
  f.tree.step_frames(60);
  EXPECT_EQ(p->position(), before);
  EXPECT_EQ(p->action, PlayerAction::IDLE);
  EXPECT_EQ(p->state, snapshot);
  f.level->playing = true;
  f.tree.step();
  EXPECT_GT(p->position().y, before.y);
}

TEST(PlayerMovement, DyingBodyFallsFromFifteenGainingSevenThroughFloorsUntilOut) {
  PlayerFixture f;
  f.level->record_lives = 1;
  Player* p = f.spawn("zephyrkin_0", {1000.0, PlayerFixture::kStandingY})->body();
  f.tree.step_frames(30);
  p->lives = 1;
  p->die();
  EXPECT_EQ(p->velocity, (Vec2{0.0, 15.0}));
  f.input.action_press("ui_left");
  f.input.action_press("fly_j");
  for (int n = 1; n <= 30; ++n) {
    f.tree.step();
    ASSERT_DOUBLE_EQ(p->velocity.y, 15.0 + 7.0 * n);
    ASSERT_DOUBLE_EQ(p->velocity.x, 0.0);
  }
  EXPECT_GT(p->levelPosition().y, PlayerFixture::kStandingY + 62.0);  // sunk through the floor
  // The reference reads false once its node is gone, so it can still be asked after the removal,
  // when p may no longer be used.
  auto ref = p->ref<Player>();
  f.tree.step_frames(30);
  EXPECT_EQ(p->lives, 0);  // dropped one second after death
  ASSERT_TRUE(f.tree.step_until([&] { return f.level->count("lost:") > 0; }, 600));
  // The loss is told on the frame that passes 1690, so the overshoot stays under one frame of
  // falling; 30 px would take 1800 px/s.
  EXPECT_GT(f.level->lost_at.y, 1690.0);
  EXPECT_LT(f.level->lost_at.y, 1690.0 + 30.0);
  // On its last life nobody asks for rebirth and the level removes the wrapper.
  EXPECT_EQ(f.level->count("reborn:"), 0);
  f.tree.step();
  EXPECT_FALSE(ref);
}

TEST(PlayerMovement, LivingBodyFallingOutIsRebornWhileLivesRemain) {
  PlayerFixture f;
  PlayerPivot* pivot = f.spawn("zephyrkin_0", {1000.0, 1600.0});
  // The place is relative to the wrapper: 1600 + 200 = 1800 in the level, already past the 1690
  // limit.
  pivot->body()->set_position({0.0, 200.0});  // below the floor, above nothing
  ASSERT_TRUE(f.tree.step_until([&] { return f.level->count("reborn:") > 0; }, 120));
  EXPECT_EQ(f.level->calls.front(), "lost:zephyrkin_0");
  f.tree.step();
  EXPECT_NE(f.level->player_node_map.get("zephyrkin_0"), nullptr);
  EXPECT_NE(f.level->player_node_map.get("zephyrkin_0"), pivot);
}

TEST(PlayerMovement, RemoteBodyNeverMovesByItself) {
  PlayerFixture f;
  PlayerPivot* pivot = f.spawn();
  pivot->setPlayerControlMode(ControlMode::REMOTE);
  Player* p = pivot->body();
  p->velocity = {300.0, -300.0};
  Vec2 before = p->position();
  f.input.action_press("ui_right");
  f.tree.step_frames(60);
  EXPECT_EQ(p->position(), before);
  EXPECT_FALSE(p->leftBalloonArea()->monitoring());
}

TEST(PlayerMovement, BotThatDecidedToFlapKeepsRisingForTheWholePeriod) {
  PlayerFixture f;
  PlayerPivot* pivot = f.level->spawn("zephyrkin_1", PlayerType::P2, {1000.0, 700.0}, true);
  Player* p = pivot->body();
  // Decide by hand with a known outcome, then let the timer's next decision come after 1.5 s.
  p->wander_direction = {0.0, -1.0};
  p->velocity = {};
  double last_vy = 0.0;
  // 80 frames last 1.33 s, inside the 1.5 s before the next decision. Starting last_vy at 0 makes
  // the very first frame rise too.
  for (int n = 1; n <= 80; ++n) {
    f.tree.step();
    ASSERT_LT(p->velocity.y, last_vy) << "frame " << n;
    last_vy = p->velocity.y;
  }
  EXPECT_FALSE(p->behaviourTimer()->is_stopped());
}

TEST(PlayerWrap, TwinSitsOneViewWidthAwayAndTakesOverAtTheEdge) {
  PlayerFixture f;
  PlayerPivot* pivot = f.spawn("zephyrkin_0", {0.0, 300.0});
  struct Case {
    // From 1280 on the twin stands at x - 2560, below that at x + 2560, so half a pixel moves it
    // from one side to the other.
    double x, twin_x;
  } cases[] = {{1280.0, -1280.0}, {1279.5, 3839.5}, {10.0, 2570.0}};
  for (const auto& c : cases) {
    pivot->body()->set_position({c.x, 0.0});
    pivot->keepInStep();
    EXPECT_DOUBLE_EQ(pivot->ghost()->position().x, c.twin_x);
    EXPECT_EQ(pivot->getPlayer(), pivot->body());
  }
  // Moving right at 180 px/s (3 px a frame) from 2559: the next frame shows the twin at 2.
  f.level->playing = false;
  pivot->body()->set_position({2559.0, 0.0});
  pivot->keepInStep();
  f.level->playing = true;
  for (Player* p : {pivot->body(), pivot->ghost()}) {
    p->velocity = {180.0, -10.0};  // gravity brings the vertical speed back to 0 this frame
    // With the target speed equal to the velocity, steering adds nothing and the step is exactly 3
    // px: 2559 + 3 - 2560 = 2.
    p->speed = 180.0;
  }
  f.input.action_press("ui_right");
  f.tree.step();
  pivot->keepInStep();
  Player* shown = pivot->getPlayer();
  ASSERT_EQ(shown, pivot->ghost());
  EXPECT_NEAR(shown->position().x, 2.0, 1e-9);
  EXPECT_DOUBLE_EQ(shown->velocity.x, 180.0);
  EXPECT_DOUBLE_EQ(pivot->body()->position().y, shown->position().y);
  EXPECT_EQ(pivot->getPlayerState().location.x, 2.0);
}

}  // namespace
}  // namespace zk::test
