// Levels played by bots for minutes of game time: every second, each player's record and body
// tell the same story, and each actor is one actor (its two copies agree, one view width apart).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "element/monster.h"
#include "element/monster_pivot.h"
#include "element/player.h"
#include "element/player_pivot.h"
#include "engine/physics/collision_shape.h"
#include "tests/level/level_fixture.h"

namespace zk::test {
namespace {

// The mirror may stand on either side of its lead, so the checks compare the absolute x distance
// with this value: a lead at x 100 passes with its mirror at 2660 or at -2460.
constexpr double kWrap = 2560.0;

// Tallies of one run. They let the test prove that the checks really ran, since a run without play
// or without a death would otherwise pass having looked at nothing.
struct Soak {
  int seconds_played = 0;
  int checks = 0;
  // Counts samples, not deaths: a body still in DIE at two successive checks adds two, and a death
  // that begins and ends between two checks adds nothing.
  int deaths_seen = 0;
};

// What the record and the body of one player must agree on, at any moment of play.
void checkPlayer(BaseLevel* lv, const PlayerInfo& info, const std::string& when, Soak& soak) {
  const std::string& id = info.client_id;
  PlayerPivot* w = lv->player_node_map.get(id);
  // A missing body is accepted only for a record that has run out of lives. The rest of the
  // function reads the body, so it must return here.
  if (!w) {
    EXPECT_EQ(info.lives, 0) << id << " has lives but no body, " << when;
    return;
  }
  EXPECT_GE(info.lives, 1) << id << " is in play without a life, " << when;
  Player* lead = w->lead();
  Player* mirror = w->mirror();
  const bool dying = lead->action == PlayerAction::DIE;
  soak.deaths_seen += dying;
  if (!dying) {
    EXPECT_EQ(lead->lives, info.lives) << id << ", " << when;
    EXPECT_GE(lead->balloons, 1) << id << " alive without balloons, " << when;
    // The body may hold fewer balloons than its record, but never more.
    EXPECT_LE(lead->balloons, info.balloons) << id << ", " << when;
    EXPECT_FALSE(lead->bodyShape()->disabled()) << id << " alive without a shape, " << when;
  } else {
    // While the body is dying the two life counts may differ by one, with the body behind: for a
    // record of 3, a body with 2 or 3 passes.
    EXPECT_GE(lead->lives, info.lives - 1) << id << ", " << when;
    EXPECT_LE(lead->lives, info.lives) << id << ", " << when;
    EXPECT_TRUE(lead->bodyShape()->disabled()) << id << " dying but solid, " << when;
  }
  EXPECT_EQ(lead->throwables, info.throwables) << id << ", " << when;
  // One player: the mirror shows the lead, one view width away, never on screen.
  EXPECT_EQ(mirror->action, lead->action) << id << ", " << when;
  EXPECT_EQ(mirror->lives, lead->lives) << id << ", " << when;
  EXPECT_EQ(mirror->balloons, lead->balloons) << id << ", " << when;
  EXPECT_EQ(mirror->speed, lead->speed) << id << ", " << when;
  EXPECT_EQ(mirror->bodyShape()->disabled(), lead->bodyShape()->disabled()) << id << ", " << when;
  EXPECT_NEAR(std::abs(mirror->levelPosition().x - lead->levelPosition().x), kWrap, 1e-6)
      << id << ", " << when;
  EXPECT_FALSE(mirror->is_in_screen) << id << ", " << when;
  ++soak.checks;
}

void checkMonsters(BaseLevel* lv, const std::string& when) {
  for (const auto& [id, ref] : lv->monster_node_map) {
    MonsterPivot* w = ref.get();
    // An entry whose reference yields no node is skipped; monsters have no record here that could
    // say whether the body should exist.
    if (!w) continue;
    Monster* lead = w->lead();
    Monster* mirror = w->mirror();
    EXPECT_EQ(mirror->action, lead->action) << id << ", " << when;
    EXPECT_EQ(mirror->lives, lead->lives) << id << ", " << when;
    EXPECT_EQ(mirror->patrol_direction, lead->patrol_direction) << id << ", " << when;
    EXPECT_NEAR(std::abs(mirror->levelPosition().x - lead->levelPosition().x), kWrap, 1e-6)
        << id << ", " << when;
    EXPECT_FALSE(mirror->is_in_screen) << id << ", " << when;
  }
}

// Samples the level once per game second and returns early when the level ends or a check fails,
// so the caller has to judge from the counts whether the run was long enough.
Soak playFor(const std::string& scene, int people, int bots, int minutes) {
  LevelGame g(scene, people + bots, bots);
  Soak soak;
  EXPECT_TRUE(g.start()) << scene;
  BaseLevel* lv = g.level();
  // EXPECT_TRUE does not stop the function, and ASSERT cannot be used in one that returns a value,
  // so a level that failed to start is caught here.
  if (!lv) return soak;
  for (int s = 0; s < minutes * 60; ++s) {
    g.seconds(1.0);
    // Must come before the checks: once another level is current, lv may point to a level that is
    // gone and must not be followed.
    if (g.level() != lv || !g.wf().game_playing) break;  // the level ended
    ++soak.seconds_played;
    const std::string when = scene + " at " + std::to_string(s + 1) + " s";
    for (const auto& [id, info] : g.wf().player_info_map) checkPlayer(lv, info, when, soak);
    checkMonsters(lv, when);
    // HasFailure looks at the whole test, so after a failure in one scene each later scene stops
    // at its first check, and then also misses the 20 second minimum.
    if (::testing::Test::HasFailure()) break;
  }
  return soak;
}

TEST(ActorsSoak, BotsPlayLevelsForMinutesWithRecordsAndBodiesInStep) {
  struct Case {
    const char* scene;
    int people, bots, minutes;
  } cases[] = {{"level3_3", 0, 4, 4}, {"level_boss", 1, 3, 3}, {"level_endless", 0, 4, 4},
               {"level1_2", 1, 3, 3}};
  int seconds = 0, deaths = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    Soak s = playFor(c.scene, c.people, c.bots, c.minutes);
    EXPECT_GT(s.seconds_played, 20) << "hardly any play";
    EXPECT_GT(s.checks, 0);
    std::printf("%s: %d s of play, %d checks, %d dying\n", c.scene, s.seconds_played, s.checks, s.deaths_seen);
    seconds += s.seconds_played;
    deaths += s.deaths_seen;
  }
  // The cases allow 4 + 3 + 4 + 3 = 14 minutes, but levels may end early, so only 300 of the 840
  // seconds are demanded.
  EXPECT_GE(seconds, 5 * 60) << "minutes of play in all";
  EXPECT_GT(deaths, 0) << "bots died along the way, so dying bodies were checked";
}

}  // namespace
}  // namespace zk::test
