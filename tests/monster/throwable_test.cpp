/*
 * Checks the flight of throwables and the two copies, body and ghost, by which throwables and
 * monsters wrap around the view. The ghost is held one view width, 2560 px, from the body, and
 * getThrowable gives the copy that is in view. Flight is compared with positions worked out from
 * speed and frame count, wrapping is driven through keepInStep or pre_draw, and a remote copy is
 * fed snapshots.
 */
#include <gtest/gtest.h>

#include "tests/monster/arena_fixture.h"

namespace zk::test {
namespace {

TEST(Throwable, FliesSevenHundredAcrossAndSixHundredTenDownInItsSecondThenIsRemoved) {
  ArenaFixture f(ArenaFixture::bare(false));
  f.level->game_playing = false;  // only a paused game stops a throwable
  f.level->generateThrowable("zephyrkin_0", "t1", ThrowableType::SNOWBALL, {500.0, 300.0},
                             {1.0, 0.0});
  ThrowablePivot* w = f.level->throwable_node_map.get("t1");
  ASSERT_NE(w, nullptr);
  // Turns empty once the pivot is removed, so the checks after the last frame need not touch w,
  // which is gone by then.
  auto ref = w->ref<ThrowablePivot>();
  Vec2 last;
  int frames_alive = 0;
  // Runs at the end of a physics step, before the removal: the 60th step is still counted and last
  // holds the final position.
  f.tree.physics_step_finished.connect([&](double) {
    if (ThrowablePivot* p = ref.get()) {
      last = p->body()->levelPosition();
      ++frames_alive;
    }
  });
  f.tree.step_frames(59);
  EXPECT_TRUE(ref) << "still flying before its second is over";
  f.tree.step();
  EXPECT_FALSE(ref) << "removed when its second is over";
  EXPECT_FALSE(f.level->throwable_node_map.contains("t1"));
  EXPECT_EQ(frames_alive, 60);
  EXPECT_NEAR(last.x - 500.0, 700.0, 1e-6);
  EXPECT_NEAR(last.y - 300.0, 610.0, 1e-6);
}

TEST(Throwable, ThrownRightNearTheRightEdgeComesInAtTheLeft) {
  ArenaFixture f(ArenaFixture::bare(false));
  // The 0.3 gives the side, not a slower throw: 30 frames at 700 / 60 still make 350 px and take
  // the body to 2750.
  f.level->generateThrowable("zephyrkin_0", "t1", ThrowableType::BANANA, {2400.0, 300.0},
                             {0.3, 0.0});
  ThrowablePivot* w = f.level->throwable_node_map.get("t1");
  f.tree.step_frames(30);  // 350 px: past the right edge
  f.tree.step();           // the copies are kept in step before this frame's motion
  Throwable* shown = w->getThrowable();
  ASSERT_EQ(shown, w->ghost());
  EXPECT_FALSE(w->body()->is_in_screen);
  // 31 frames carry the body to 2761.67, and one view width less leaves the ghost at 201.67.
  EXPECT_NEAR(shown->levelPosition().x, 2400.0 + 31 * 700.0 / 60.0 - 2560.0, 1e-6);
  EXPECT_DOUBLE_EQ(shown->levelPosition().y, w->body()->levelPosition().y);
  EXPECT_DOUBLE_EQ(w->getThrowableState().location.x, shown->levelPosition().x);
}

TEST(ActorWrap, TwinGoesOneViewWidthToTheFarSideOfTheHalfWidth) {
  struct Case {
    double x, twin;
  };
  // The half width itself counts as the right half: at 1280 the twin goes left (1280 - 2560 =
  // -1280), while 1279.5 still sends it right (1279.5 + 2560 = 3839.5).
  const Case cases[] = {{1280.0, -1280.0}, {1279.5, 3839.5}, {0.0, 2560.0}, {2559.0, -1.0}};
  for (const Case& c : cases) {
    ArenaFixture f(ArenaFixture::bare(false));
    f.level->generateThrowable("zephyrkin_0", "t", ThrowableType::BANANA, {c.x, 300.0}, {1, 0});
    ThrowablePivot* t = f.level->throwable_node_map.get("t");
    t->setThrowableControlMode(ControlMode::REMOTE);
    t->keepInStep();
    EXPECT_DOUBLE_EQ(t->ghost()->levelPosition().x, c.twin) << "throwable at " << c.x;
    MonsterPivot* m = f.quietMonster(MonsterType::CRAB, {c.x, 300.0});
    m->keepInStep();
    EXPECT_DOUBLE_EQ(m->ghost()->levelPosition().x, c.twin) << "monster at " << c.x;
    // Each x in the table lies inside the view, so the body is the copy shown.
    EXPECT_EQ(m->getMonster(), m->body());
  }
}

TEST(ActorWrap, ActorSteppingFrom2559To2562IsDrawnAt2WithItsVelocityAndHeight) {
  ArenaFixture f(ArenaFixture::bare(false));
  f.level->generateThrowable("zephyrkin_0", "t", ThrowableType::BANANA, {2559.0, 300.0}, {1, 0});
  ThrowablePivot* w = f.level->throwable_node_map.get("t");
  for (Throwable* t : {w->body(), w->ghost()}) t->speed = 180.0;  // 3 px per frame
  f.tree.pre_draw.emit();  // a rendered frame: from now on the copies are kept in step only here
  f.tree.step();
  EXPECT_NEAR(w->body()->levelPosition().x, 2562.0, 1e-9);
  // Places the ghost by where the body now stands: 2562 - 2560 = 2.
  f.tree.pre_draw.emit();
  Throwable* shown = w->getThrowable();
  ASSERT_EQ(shown, w->ghost());
  EXPECT_NEAR(shown->levelPosition().x, 2.0, 1e-9);
  EXPECT_EQ(shown->velocity, w->body()->velocity);
  EXPECT_DOUBLE_EQ(shown->levelPosition().y, w->body()->levelPosition().y);
}

TEST(Throwable, RemoteCopyMovesOnlyBySnapshotsAndIgnoresIncompleteOrBrokenOnes) {
  ArenaFixture f(ArenaFixture::bare(false));
  f.level->generateThrowable("zephyrkin_3", "t", ThrowableType::PERSIMMON, {800.0, 300.0}, {-1, 0});
  ThrowablePivot* w = f.level->throwable_node_map.get("t");
  w->setThrowableControlMode(ControlMode::REMOTE);
  f.tree.step_frames(5);
  EXPECT_EQ(w->body()->levelPosition(), Vec2(800.0, 300.0));

  auto apply = [w](const nlohmann::ordered_json& j) {
    if (auto r = ThrowableStateData::from_json(j)) w->processThrowableState(*r);
  };
  nlohmann::ordered_json good = {{"client_id", "zephyrkin_3"},
                                 {"throwable_id", "t"},
                                 {"throwable_type", to_int(ThrowableType::PERSIMMON)},
                                 {"velocity", {{"x", -11.0}, {"y", 2.0}}},
                                 {"location", {{"x", 700.0}, {"y", 320.0}}},
                                 {"direction", {{"x", -1.0}, {"y", 0.0}}}};
  for (const char* drop : {"velocity", "location", "direction"}) {
    nlohmann::ordered_json partial = good;
    partial.erase(drop);
    apply(partial);
    EXPECT_EQ(w->body()->levelPosition(), Vec2(800.0, 300.0)) << "without " << drop;
  }
  nlohmann::ordered_json broken = good;
  // The key is there but holds a string, a different failure from a missing field; the empty array
  // below has no fields at all.
  broken["location"] = "left";
  apply(broken);
  apply(nlohmann::ordered_json::array());
  EXPECT_EQ(w->body()->levelPosition(), Vec2(800.0, 300.0));

  apply(good);
  EXPECT_EQ(w->body()->levelPosition(), Vec2(700.0, 320.0));
  // The mirror goes with it at once, one view width away, never on top of it.
  EXPECT_EQ(w->ghost()->levelPosition(), Vec2(700.0 + 2560.0, 320.0)) << "both copies jump";
  EXPECT_EQ(w->body()->velocity, Vec2(-11.0, 2.0));
  // One more frame must not move the pair, although the snapshot gave the body a velocity of -11
  // across.
  f.tree.step();
  EXPECT_DOUBLE_EQ(w->ghost()->levelPosition().x, 700.0 + 2560.0);
  EXPECT_EQ(w->getPlayerId(), "zephyrkin_3");
  EXPECT_EQ(w->getThrowableState().client_id, "zephyrkin_3");
  EXPECT_EQ(w->getThrowableState().throwable_type, ThrowableType::PERSIMMON);
}

}  // namespace
}  // namespace zk::test
