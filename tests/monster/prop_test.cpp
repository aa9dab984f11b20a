/*
 * Checks how props move, turn back at the edges of the view, load snapshots and get taken by
 * players. Each test builds an arena, asks its level for props, runs frames by hand and then reads
 * the prop or the player back. Position, direction and velocity come from the prop itself, while
 * whether it was taken shows in the level's lookup by id, so ids have to differ within one arena.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/monster/arena_fixture.h"

namespace zk::test {
namespace {

TEST(Prop, ReversesTheAxisOnWhichItLeftTheViewAndComesBackInTheNextFrame) {
  struct Case {
    Vec2 start, direction;
    bool x_axis;
  };
  const double d = std::sqrt(0.5);
  // Each start lies a few frames from the edge it heads for. From x = 10 a bonus prop covers 2.5 *
  // 0.7071 = 1.77 px per axis and frame, so it is out in frame 6 (10 - 10.6 = -0.6), well within
  // the 20 frames allowed below.
  const Case cases[] = {{{10.0, 700.0}, {-d, -d}, true},
                        {{2550.0, 700.0}, {d, d}, true},
                        {{1000.0, 10.0}, {d, -d}, false},
                        {{1000.0, 1430.0}, {-d, d}, false}};
  for (const Case& c : cases) {
    ArenaFixture f(ArenaFixture::bare(false));
    Prop* p = f.level->generateProp("prop_1", PropType::BONUS, ThrowableType::BANANA, c.start);
    p->direction = c.direction;
    auto outside = [&] {
      Vec2 q = p->position();
      return q.x < 0.0 || q.x > kViewSize.x || q.y < 0.0 || q.y > kViewSize.y;
    };
    ASSERT_TRUE(f.tree.step_until(outside, 20)) << "prop from " << c.start.x << "," << c.start.y;
    EXPECT_EQ(p->direction, c.direction) << "it turns only when it finds itself outside";
    // This frame both turns the prop and moves it: -0.6 + 1.77 puts it at about 1.2, so one frame
    // is enough to be inside again.
    f.tree.step();
    EXPECT_FALSE(outside());
    Vec2 turned =
        c.x_axis ? Vec2{-c.direction.x, c.direction.y} : Vec2{c.direction.x, -c.direction.y};
    EXPECT_EQ(p->direction, turned);
    EXPECT_NEAR(p->velocity.length(), 150.0 / 60.0, 1e-9) << "bonus speed along the diagonal";
  }
}

TEST(Prop, KindsSetSpeedAndPictureAndStartOnARandomDiagonal) {
  ArenaFixture f(ArenaFixture::bare(false));
  struct Case {
    PropType type;
    ThrowableType throwable;
    double speed;
    const char* animation;
  };
  // Only the THROW rows vary the throwable, since their picture depends on it: SECRET gives
  // throw_secret, SNOWBALL gives throw_snowball.
  const Case cases[] = {{PropType::BONUS, ThrowableType::BANANA, 150, "bonus"},
                        {PropType::BOOST, ThrowableType::BANANA, 250, "boost"},
                        {PropType::THROW, ThrowableType::SECRET, 300, "throw_secret"},
                        {PropType::THROW, ThrowableType::SNOWBALL, 300, "throw_snowball"},
                        {PropType::LIFE, ThrowableType::BANANA, 350, "life"},
                        {PropType::SPIKE, ThrowableType::BANANA, 400, "spike"}};
  int n = 0;
  for (const Case& c : cases) {
    Prop* p = f.level->generateProp("prop_" + std::to_string(++n), c.type, c.throwable, {900, 700});
    EXPECT_EQ(p->speed, c.speed);
    EXPECT_EQ(p->sprite()->animation(), c.animation);
    // The signs are random, so only the size of each component can be checked.
    EXPECT_NEAR(std::abs(p->direction.x), std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(std::abs(p->direction.y), std::sqrt(0.5), 1e-12);
  }
}

TEST(Prop, StandsStillWhileTheGameIsNotPlayedOrWhenDrivenElsewhere) {
  ArenaFixture f(ArenaFixture::bare(false));
  Prop* still = f.level->generateProp("prop_1", PropType::LIFE, ThrowableType::BANANA, {900, 700});
  Prop* remote = f.level->generateProp("prop_2", PropType::LIFE, ThrowableType::BANANA, {500, 700},
                                       ControlMode::REMOTE);
  f.level->game_playing = false;
  f.tree.step_frames(10);
  EXPECT_EQ(still->position(), Vec2(900, 700));
  f.level->game_playing = true;
  f.tree.step_frames(10);
  EXPECT_NE(still->position(), Vec2(900, 700));
  EXPECT_EQ(remote->position(), Vec2(500, 700));

  // A received snapshot is read through its record and applied only when it reads.
  auto apply = [remote](const nlohmann::ordered_json& j) {
    if (auto r = PropStateData::from_json(j)) remote->processPropState(*r);
  };
  // Taken from prop_1 and handed straight to prop_2, which stands some 400 px away, so a snapshot
  // that was applied cannot go unnoticed.
  nlohmann::ordered_json snap = still->state.to_json();
  for (const char* drop : {"velocity", "location", "direction"}) {
    nlohmann::ordered_json partial = snap;
    partial.erase(drop);
    apply(partial);
    EXPECT_EQ(remote->position(), Vec2(500, 700)) << "without " << drop;
  }
  apply(snap);
  // Places travel to a tenth of a pixel.
  EXPECT_NEAR(remote->position().x, still->position().x, 0.05);
  // 0.05 is half of that tenth, the most that rounding can shift a coordinate.
  EXPECT_NEAR(remote->position().y, still->position().y, 0.05);
  EXPECT_EQ(remote->direction, still->direction);
  EXPECT_EQ(snap["prop_id"], "prop_1");
  EXPECT_EQ(snap["prop_type"], to_int(PropType::LIFE));
}

TEST(Prop, OffersItselfToAPlayerDrivenHereWhoTakesItOrLeavesIt) {
  ArenaFixture f;
  PlayerPivot* w = f.level->spawnPlayer(PlayerType::P1, false, {300.0, 1200.0});
  f.tree.step_frames(30);  // lands on the ground
  Player* p = w->getPlayer();
  ASSERT_NE(p, nullptr);

  // Full hands: a throw prop passes through and keeps moving.
  p->throwables = kMaxThrowableNum;
  Prop* full =
      f.level->generateProp("prop_1", PropType::THROW, ThrowableType::BANANA, p->levelPosition());
  f.tree.step_frames(2);
  EXPECT_NE(f.level->prop("prop_1"), nullptr);
  EXPECT_EQ(p->throwables, kMaxThrowableNum);
  // It has to go before the player has room again: still close by, it could be taken along with
  // prop_2 and make the count 4 instead of 3.
  full->queue_free();
  f.level->prop_node_map.erase("prop_1");

  // Room for one more: taken and gone.
  p->throwables = 2;
  f.level->generateProp("prop_2", PropType::THROW, ThrowableType::BANANA, p->levelPosition());
  f.tree.step_frames(2);
  EXPECT_EQ(f.level->prop("prop_2"), nullptr);
  EXPECT_EQ(p->throwables, 3);

  // A body driven by another device is not offered the prop.
  w->setPlayerControlMode(ControlMode::REMOTE);
  f.level->generateProp("prop_3", PropType::BONUS, ThrowableType::BANANA, p->levelPosition());
  f.tree.step_frames(2);
  EXPECT_NE(f.level->prop("prop_3"), nullptr);
  EXPECT_EQ(f.level->score(p->player_id), 0);
}

}  // namespace
}  // namespace zk::test
