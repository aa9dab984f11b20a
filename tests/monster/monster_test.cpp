/*
 * Drives monsters through hits, recovery, death, chasing, patrol, bouncing and network snapshots
 * in a headless arena, one frame at a time. A monster is spawned as a pivot with a body and a
 * ghost, and a hit has to show on both while it is scored and sent once. Tests that count events
 * lend the context a local sender and take it back at the end, since the sender is destroyed
 * before the fixture. The tests of exact velocities use an arena without floors, so that no
 * landing disturbs the numbers.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/monster/arena_fixture.h"

namespace zk::test {
namespace {

constexpr const char* kInjured = "zephyrkin.game.monster_injured";
constexpr const char* kRecover = "zephyrkin.game.monster_recover";
// Resting height of a crab on the arena's ground (its top is at 1310).
constexpr double kOnGround = 1270.0;

// Steps until the fractional part of the clock reaches `fraction`, and returns at once if it is
// already there or past it. The 1e-9 absorbs rounding: a clock at 0.8999999999 counts as 0.9 and
// does not cost one more frame.
void stepUntilSecondFraction(ArenaFixture& f, double fraction) {
  while (std::fmod(f.tree.clock().now(), 1.0) + 1e-9 < fraction) f.tree.step();
}

// Tries two moments within a clock second for the hit and holds the wait to the same bounds for
// both. Afterwards a recovered monster is set against a fresh one, to show that recovery gives
// back lives and balloon but not the chase.
TEST(Monster, HitOnTheFloorRecoversBetweenTwoAndThreeSecondsLaterAndNeverChasesAgain) {
  for (double fraction : {0.05, 0.9}) {
    ArenaFixture f;
    f.level->is_network_game = true;
    f.level->is_room_host = true;
    RecordingSender sender;
    f.context.provide<NetSender>(&sender);
    MonsterPivot* w = f.quietMonster(MonsterType::CRAB, {300.0, kOnGround});
    Monster* m = w->body();
    f.tree.step_frames(30);
    ASSERT_TRUE(m->is_on_floor());
    stepUntilSecondFraction(f, fraction);

    // Thrown on this device (a throwable from another device would only follow snapshots).
    const std::string thrower = f.level->client_id;
    f.throwAtBalloon(m, thrower, thrower + "-throwable_1");
    ASSERT_TRUE(f.tree.step_until([&] { return m->action == MonsterAction::INJURED; }, 20));
    // The wait is measured in whole frames from here, at 60 to the second.
    const uint64_t hit_frame = f.tree.frame_count();
    for (Monster* copy : {w->body(), w->ghost()}) {
      EXPECT_EQ(copy->balloons, 0);
      EXPECT_EQ(copy->lives, 1);
      // With monitoring off, the area no longer notices players. This is what the end of the test
      // relies on when a player comes near.
      EXPECT_FALSE(copy->chaseArea()->monitoring());
    }
    f.tree.step_frames(30);
    EXPECT_EQ(m->balloonSprite()->animation(), "parachute_open");

    // The limit of 240 frames is four seconds, beyond the upper bound below, so a slightly late
    // recovery fails on its measured time and not as a plain timeout.
    ASSERT_TRUE(f.tree.step_until([&] { return m->action == MonsterAction::PATROL; }, 240));
    const double waited = static_cast<double>(f.tree.frame_count() - hit_frame) / 60.0;
    // Strictly more than two seconds: 120 frames would fail, 121 pass.
    EXPECT_GT(waited, 2.0) << "hit at fraction " << fraction;
    // The slack of one and a half frames lets 181 frames pass (3.017 s) and stops 182 (3.033 s).
    EXPECT_LE(waited, 3.0 + 1.5 / 60.0) << "hit at fraction " << fraction;
    for (Monster* copy : {w->body(), w->ghost()}) {
      EXPECT_EQ(copy->lives, 2);
      EXPECT_EQ(copy->balloons, 1);
    }
    EXPECT_EQ(m->balloonSprite()->animation(), "balloon_normal");
    EXPECT_EQ(sender.count(kInjured), 1);
    EXPECT_EQ(sender.count(kRecover), 1);
    ASSERT_FALSE(sender.sent.empty());
    EXPECT_EQ(sender.sent.front().second["throwable_id"], thrower + "-throwable_1");

    // A player walking up to it now is ignored; a fresh monster beside it chases him.
    MonsterPivot* fresh = f.quietMonster(MonsterType::CRAB, {800.0, kOnGround});
    f.tree.step();
    // The player appears 250 px from the starting place of either crab, so distance does not
    // explain why only the fresh one chases.
    PlayerPivot* p = f.level->spawnPlayer(PlayerType::P1, false, {550.0, 1200.0});
    f.tree.step_frames(3);
    EXPECT_EQ(m->action, MonsterAction::PATROL);
    EXPECT_EQ(fresh->body()->action, MonsterAction::CHASE);
    EXPECT_EQ(fresh->body()->chaseTarget(), p->body());
    f.context.provide<NetSender>(nullptr);
  }
}

TEST(Monster, SecondHitUnderTheParachuteKillsItAndItDropsThroughTheFloorsOutOfTheLevel) {
  ArenaFixture f;
  MonsterPivot* w = f.quietMonster(MonsterType::MARMOT, {300.0, kOnGround - 50.0});
  Monster* m = w->body();
  f.tree.step_frames(40);
  f.throwAtBalloon(m, "zephyrkin_1", "t1");
  ASSERT_TRUE(f.tree.step_until([&] { return m->action == MonsterAction::INJURED; }, 20));
  // One second is less than the shortest recovery time of two, so the second throwable still finds
  // the monster injured, with one life.
  f.tree.step_frames(60);
  f.throwAtBalloon(m, "zephyrkin_1", "t2");
  ASSERT_TRUE(f.tree.step_until([&] { return m->action == MonsterAction::DIE; }, 20));
  EXPECT_EQ(m->lives, 0);
  EXPECT_EQ(w->ghost()->lives, 0);
  EXPECT_FALSE(m->balloonArea()->visible());
  EXPECT_FALSE(m->attackArea()->monitorable());
  EXPECT_EQ(m->sprite()->animation(), "marmot_drop");

  // The reference and the id are taken while the monster exists, because `w` and `m` must not be
  // used once it has left the level.
  auto ref = w->ref<MonsterPivot>();
  const std::string id = m->monster_id;
  bool passed_floor = false;
  ASSERT_TRUE(f.tree.step_until(
      [&] {
        // The result is latched with |= since the monster is gone by the time it is checked.
        // Ground starts at 1310, so a height beyond 1340 means it sank through instead of landing.
        if (MonsterPivot* alive = ref.get())
          passed_floor |= alive->body()->levelPosition().y > 1340;
        return !f.level->monster_node_map.contains(id);
      },
      300));
  EXPECT_TRUE(passed_floor);
  // Body and ghost both died, yet they count as one kill.
  EXPECT_EQ(f.level->monstersKilled(), 1);
  // The map entry goes first; the reference is expected to be empty only after a further step.
  f.tree.step();
  EXPECT_FALSE(ref);
}

TEST(Monster, ThrowableHitScoresOnceForItsThrowerAndTrampleBouncesAndScores) {
  ArenaFixture f;
  f.level->is_network_game = true;
  f.level->is_room_host = true;
  RecordingSender sender;
  f.context.provide<NetSender>(&sender);
  PlayerPivot* pw = f.level->spawnPlayer(PlayerType::P1, false, {2200.0, 1200.0});
  MonsterPivot* hit = f.quietMonster(MonsterType::PENGUIN, {300.0, kOnGround - 60.0});
  f.tree.step_frames(40);
  const std::string me = pw->body()->player_id;

  // The throwable and its twin meet the monster and its twin: one hit each, one reward.
  f.throwAtBalloon(hit->body(), me, me + "-throwable_1");
  ASSERT_TRUE(f.tree.step_until([&] { return hit->body()->action == MonsterAction::INJURED; }, 20));
  EXPECT_EQ(hit->ghost()->action, MonsterAction::INJURED);
  f.tree.step_frames(5);
  EXPECT_EQ(f.level->score(me), kMonsterScore);
  EXPECT_EQ(sender.count(kInjured), 1);

  // Trample: the player drops onto a crab's balloon from just above it.
  MonsterPivot* crab = f.quietMonster(MonsterType::CRAB, {1800.0, kOnGround});
  f.tree.step_frames(20);
  Player* p = pw->getPlayer();
  // Heights grow downward, so subtracting moves up. The player is then put another 70 px above
  // this line and has to fall onto the balloon.
  const double balloon_top = crab->body()->balloonLevelPosition().y - 104.0 - 32.0;
  p->setLevelPosition({1800.0, balloon_top - 70.0});
  // Any speed left from before is cleared so that the fall starts from rest.
  p->velocity = {};
  ASSERT_TRUE(
      f.tree.step_until([&] { return crab->body()->action == MonsterAction::INJURED; }, 30));
  f.tree.step();
  EXPECT_LT(p->velocity.y, 0.0) << "the trampler is thrown upward";
  EXPECT_EQ(f.level->score(me), 2 * kMonsterScore);
  // Must hold before back() is read, and shows that the trample sent one event of its own after
  // the throwable's.
  ASSERT_EQ(sender.count(kInjured), 2);
  EXPECT_EQ(sender.sent.back().first, kInjured);
  EXPECT_EQ(sender.sent.back().second["player_id"], me);
  f.context.provide<NetSender>(nullptr);
}

TEST(Monster, PlayerInTwoChaseAreasIsChasedByBothUntilHeLeavesOne) {
  ArenaFixture f;
  MonsterPivot* a = f.quietMonster(MonsterType::CRAB, {300.0, kOnGround});
  MonsterPivot* b = f.quietMonster(MonsterType::CRAB, {800.0, kOnGround});
  f.tree.step_frames(10);
  PlayerPivot* pw = f.level->spawnPlayer(PlayerType::P1, false, {550.0, 1200.0});
  f.tree.step_frames(3);
  Player* p = pw->body();
  EXPECT_EQ(a->body()->action, MonsterAction::CHASE);
  EXPECT_EQ(b->body()->action, MonsterAction::CHASE);

  // The move leaves the player 150 px from the first crab's start and 650 px from the second's. At
  // 250 px both had noticed him, so only the second should lose him.
  p->setLevelPosition({150.0, 1200.0});
  f.tree.step_frames(3);
  EXPECT_EQ(a->body()->action, MonsterAction::CHASE);
  EXPECT_EQ(a->body()->chaseTarget(), p);
  EXPECT_EQ(b->body()->action, MonsterAction::PATROL);
  EXPECT_EQ(b->body()->chaseTarget(), nullptr);
  EXPECT_LT(a->body()->chase_direction.x, 0.0) << "toward the player on its left";
}

TEST(Monster, PatrolApproachesItsSpeedByWeightsAroundAWholeQuarterOfIt) {
  struct Case {
    MonsterType type;
    double decision_x, v0, target, weight;
  };
  // speed / 4 as a whole number: crab 37, penguin 62.
  const Case cases[] = {
      {MonsterType::CRAB, 1, -37.5, 150, Monster::kSlowWeight},   // still going the other way fast
      {MonsterType::CRAB, 1, -37.0, 150, Monster::kBriskWeight},  // not faster than 37
      {MonsterType::CRAB, -1, 37.5, -150, Monster::kSlowWeight},
      {MonsterType::PENGUIN, 1, -62.2, 250, Monster::kSlowWeight},  // 62.5 would be brisk
      {MonsterType::PENGUIN, -1, 0.0, -250, Monster::kBriskWeight},
      {MonsterType::MARMOT, -1, -120.0, -200, Monster::kBriskWeight},
  };
  // A single step applies the weight once, so the new speed is v0 + (target - v0) * weight. The
  // slow weight belongs to a monster moving against its decision faster than the whole quarter: a
  // penguin at -62.2 is beyond 62 and gets it. One at rest, or already going the decided way, gets
  // the brisk weight.
  for (const Case& c : cases) {
    ArenaFixture f(ArenaFixture::bare(false));
    Monster* m = f.quietMonster(c.type, {1280.0, 400.0})->body();
    // Set after quietMonster(), which overwrites the patrol direction with straight down.
    m->patrol_direction = {c.decision_x, 1.0};
    m->velocity = {c.v0, 0.0};
    f.tree.step();
    EXPECT_NEAR(m->velocity.x, c.v0 + (c.target - c.v0) * c.weight, 1e-9)
        << Monster::kindName(c.type) << " from " << c.v0;
    // Facing follows the sign of the resulting velocity, not the decision, so a monster that is
    // still turning round looks where it is really going. The sprite is flipped for movement to
    // the right.
    EXPECT_EQ(m->face_direction.x, m->velocity.x < 0 ? -1.0 : 1.0);
    EXPECT_EQ(m->sprite()->flip_h(), m->velocity.x > 0);
  }
}

TEST(Monster, PatrolDecisionOfNoSidewaysGlidesOnAtItsSpeedWhileRisingOrSinking) {
  ArenaFixture f(ArenaFixture::bare(false));
  Monster* rising = f.quietMonster(MonsterType::MARMOT, {600.0, 700.0})->body();
  Monster* sinking = f.quietMonster(MonsterType::MARMOT, {1600.0, 700.0})->body();
  rising->patrol_direction = {0.0, -1.0};
  rising->velocity = {-90.0, 0.0};
  // The direction stays at the {0, 1} given by quietMonster(), which means no sideways decision
  // and sinking.
  sinking->velocity = {120.0, 0.0};
  f.tree.step_frames(30);
  EXPECT_DOUBLE_EQ(rising->velocity.x, -90.0);
  EXPECT_DOUBLE_EQ(sinking->velocity.x, 120.0);
  EXPECT_TRUE(rising->is_flying);
  EXPECT_NEAR(rising->velocity.y, -30 * 7.0, 1e-9) << "rises 7 px/s faster each frame";
  // Sinking gains 3 px/s each frame, so 30 frames give 90, against 210 upward for the rising one.
  EXPECT_NEAR(sinking->velocity.y, 30 * 3.0, 1e-9);
}

TEST(Monster, BounceThrowsItAwayFromThePointOnEachAxisSeparately) {
  struct Case {
    Vec2 offset, velocity_before, velocity_after;
  };
  const Case cases[] = {{{30, 40}, {5, 6}, {-200, -200}},  // below right: up and left
                        {{-30, -40}, {5, 6}, {200, 200}},  // above left: down and right
                        {{0, 40}, {5, 6}, {5, -200}},      // straight below: x unchanged
                        {{30, 0}, {5, 6}, {-200, 6}}};     // level: y unchanged
  for (const Case& c : cases) {
    ArenaFixture f(ArenaFixture::bare(false));
    Monster* m = f.quietMonster(MonsterType::CRAB, {1280.0, 600.0})->body();
    f.tree.step();
    // Set after the step, so that patrol cannot change it before the bounce.
    m->velocity = c.velocity_before;
    const Vec2 before = m->levelPosition();
    m->bounce(before + c.offset);
    EXPECT_EQ(m->velocity, c.velocity_after);
    // No step is made after bounce(), so the call itself must move the monster by one frame of its
    // new velocity: -200 px/s gives about -3.33 px. An axis left unchanged still moves, by 5 / 60
    // for example.
    EXPECT_NEAR(m->levelPosition().x - before.x, c.velocity_after.x / 60.0, 1e-9)
        << "moved at once";
    EXPECT_NEAR(m->levelPosition().y - before.y, c.velocity_after.y / 60.0, 1e-9);
  }
}

TEST(Monster, SnapshotAppliesOnlyWhenWholeAndWellFormed) {
  ArenaFixture f(ArenaFixture::bare(false));
  MonsterPivot* w = f.level->monsterBorn(MonsterType::CRAB, {300.0, 400.0}, ControlMode::REMOTE);
  f.tree.step();
  Monster* m = w->body();
  // Values differ from the spawned crab's, so a partly applied record would show. The action is
  // written as 2.0 on purpose to be read as a whole number, giving INJURED.
  const nlohmann::ordered_json good = {{"monster_type", 2},
                                       {"face_direction", {{"x", 1.0}, {"y", 0.0}}},
                                       {"velocity", {{"x", 30.0}, {"y", -5.0}}},
                                       {"location", {{"x", 700.0}, {"y", 410.0}}},
                                       {"is_moving", true},
                                       {"is_flying", true},
                                       {"action", 2.0},
                                       {"balloons", 0},
                                       {"lives", 1}};
  auto unchanged = [&](const std::string& why) {
    EXPECT_EQ(m->levelPosition(), Vec2(300.0, 400.0)) << why;
    EXPECT_EQ(m->monster_type, MonsterType::CRAB) << why;
    EXPECT_EQ(m->lives, 2) << why;
    EXPECT_EQ(m->action, MonsterAction::PATROL) << why;
  };
  // What a level does with a received snapshot: read it through its record, apply it if it reads.
  auto apply = [w](const nlohmann::ordered_json& j) {
    if (auto r = MonsterStateData::from_json(j)) w->processMonsterState(*r);
  };
  // Each key is left out in turn; one missing field must reject the whole record.
  for (auto it = good.begin(); it != good.end(); ++it) {
    nlohmann::ordered_json partial = good;
    partial.erase(it.key());
    apply(partial);
    unchanged("without " + it.key());
  }
  // Covers wrong types as well as right types out of range: text or 7 for lives, an unknown
  // action, a negative monster type, an array for a point and a number for a flag.
  const std::pair<const char*, nlohmann::ordered_json> broken[] = {
      {"lives", "two"},          {"lives", 7},         {"action", 9},
      {"monster_type", -1},      {"location", {1, 2}}, {"is_moving", 1},
      {"face_direction", "left"}};
  for (const auto& [key, value] : broken) {
    nlohmann::ordered_json bad = good;
    bad[key] = value;
    apply(bad);
    unchanged(std::string("bad ") + key);
  }
  apply(nlohmann::ordered_json("garbage"));
  unchanged("not a record");

  apply(good);
  // Both copies follow at once, the mirror one view width away.
  EXPECT_EQ(w->body()->levelPosition(), Vec2(700.0, 410.0));
  // The ghost lands at 3260, beyond the right edge.
  EXPECT_EQ(w->ghost()->levelPosition(), Vec2(700.0 + 2560.0, 410.0));
  for (Monster* copy : {w->body(), w->ghost()}) {
    EXPECT_EQ(copy->monster_type, MonsterType::PENGUIN);
    // Changing the type has to bring the speed of the new type with it.
    EXPECT_EQ(copy->speed, kPenguinSpeed);
    EXPECT_EQ(copy->action, MonsterAction::INJURED);
    EXPECT_EQ(copy->lives, 1);
    EXPECT_EQ(copy->balloons, 0);
    EXPECT_TRUE(copy->is_flying);
    EXPECT_TRUE(copy->sprite()->flip_h());
    EXPECT_EQ(copy->balloonSprite()->animation(), "balloon_normal") << "the look follows events";
  }
  // The snapshot's velocity of 30 px/s would shift it by 1.5 px in three frames if it were applied
  // locally.
  f.tree.step_frames(3);
  EXPECT_EQ(m->levelPosition(), Vec2(700.0, 410.0)) << "a mirrored monster does not move by itself";
  EXPECT_EQ(w->getMonsterState().lives, 1);
}

// The guest's own throwable touches the balloon without effect. The host's two events are then fed
// in by hand, first to injure and then to kill, and each pays the thrower once although two copies
// change.
TEST(Monster, OnAGuestOnlyTheHostsEventBurstsTheBalloonOnBothCopiesAndScoresOnce) {
  ArenaFixture f;
  f.level->is_network_game = true;
  f.level->is_room_host = false;
  RecordingSender sender;
  f.context.provide<NetSender>(&sender);
  PlayerPivot* pw = f.level->spawnPlayer(PlayerType::P1, false, {2200.0, 1200.0});
  const std::string me = pw->body()->player_id;
  ASSERT_EQ(me, f.level->client_id);
  MonsterPivot* w = f.level->monsterBorn(MonsterType::CRAB, {300.0, 900.0}, ControlMode::REMOTE);
  f.tree.step_frames(20);

  f.throwAtBalloon(w->body(), me, me + "-throwable_1");
  f.tree.step_frames(20);
  EXPECT_EQ(w->body()->balloons, 1) << "a guest cannot burst it by itself";
  EXPECT_EQ(sender.count(kInjured), 0);

  const std::string id = w->body()->monster_id;
  w->processMonsterInjured(MonsterInjuredData{id, me, ""});
  for (Monster* copy : {w->body(), w->ghost()}) {
    EXPECT_EQ(copy->balloons, 0);
    EXPECT_EQ(copy->lives, 1);
    EXPECT_EQ(copy->action, MonsterAction::INJURED);
  }
  EXPECT_EQ(f.level->score(me), kMonsterScore);

  // Created far from the monster so that it cannot hit. It has to exist because the next event
  // passes its id in place of `me`, and the score must still reach its thrower.
  f.level->generateThrowable(me, me + "-throwable_2", ThrowableType::BANANA, {2000, 300}, {1, 0});
  w->processMonsterInjured(MonsterInjuredData{id, "", me + "-throwable_2"});
  EXPECT_EQ(w->body()->action, MonsterAction::DIE);
  EXPECT_EQ(w->ghost()->action, MonsterAction::DIE);
  EXPECT_EQ(f.level->score(me), 2 * kMonsterScore);

  EXPECT_FALSE(MonsterInjuredData::from_json(nlohmann::ordered_json::array()));
  // Applying the host's events must not send them out again, so the count stays at zero to the
  // end.
  EXPECT_EQ(sender.count(kInjured), 0);
  EXPECT_EQ(sender.count(kRecover), 0);
  f.context.provide<NetSender>(nullptr);
}

}  // namespace
}  // namespace zk::test
