#include <gtest/gtest.h>

#include <algorithm>

#include "element/partner_brain.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "player_fixture.h"
#include "tests/level/level_fixture.h"

namespace zk::test {
namespace {

// A bot at rest in the middle of the field, over the ground, holding nothing.
PartnerBrain::Self hovering(Vec2 at = {1000.0, 600.0}) {
  PartnerBrain::Self self;
  self.position = at;
  return self;
}

// The floor along the whole field (and its copies to each side) and the sky's lid above it.
BotSight field() {
  BotSight sight;
  sight.ground = {{0.0, 2560.0}};
  sight.ground_top = 1300.0;
  sight.solids = {{-2560.0, 1300.0, 7680.0, 160.0}, {-2560.0, -120.0, 7680.0, 120.0}};
  return sight;
}

BotSight::Mate mate(Vec2 body, bool person = false) {
  return {body, {}, {body + PartnerBrain::kLeftBalloon, body + PartnerBrain::kRightBalloon}, person, true, {}};
}

// A monster as the level shows it: its body hurts, its balloon (a crab's, 42 px up) is the target.
void add_monster(BotSight& sight, Vec2 body) {
  sight.attackers.push_back({body, {}, body + Vec2{0.0, -42.0}});
  sight.targets.push_back({body + Vec2{0.0, -42.0}, 32.0});
}

TEST(PartnerBrain, ComesDownOnAMonsterFromAboveAndNeverRisesIntoOne) {
  Random rng(7);
  {
    SCOPED_TRACE("monster below, lined up: dive onto its balloon");
    BotSight sight = field();
    add_monster(sight, {1000.0, 800.0});
    PartnerBrain brain;
    BotPresses keys = brain.decide(hovering(), sight, rng);
    EXPECT_EQ(brain.aim(), PartnerBrain::Aim::kDive);
    EXPECT_FALSE(keys.fly);
    EXPECT_FALSE(keys.left || keys.right);
  }
  {
    SCOPED_TRACE("monster above, a little to the right: out from under it, not up into it");
    BotSight sight = field();
    add_monster(sight, {1030.0, 450.0});
    PartnerBrain brain;
    BotPresses keys = brain.decide(hovering(), sight, rng);
    EXPECT_FALSE(keys.fly);
    EXPECT_TRUE(keys.left);
  }
  {
    SCOPED_TRACE("monster far to the side and below: fly over to it, staying above");
    BotSight sight = field();
    add_monster(sight, {1500.0, 900.0});
    PartnerBrain brain;
    BotPresses keys = brain.decide(hovering(), sight, rng);
    EXPECT_EQ(brain.aim(), PartnerBrain::Aim::kTarget);
    EXPECT_TRUE(keys.right);
    EXPECT_LT(brain.goal().y + PartnerBrain::kFeet, 900.0 - 42.0 - 32.0);  // feet above its balloon
  }
}

TEST(PartnerBrain, ForeseesWhatReachesItsBalloonsAndWhatItsFeetBurstFirst) {
  // The bot hovers at (1000, 600): its balloons hang at 415 to 487, its feet at 653 to 667.
  struct Case {
    const char* name;
    Vec2 monster_from_me;  // none when monster_from_me is zero
    Vec2 monster_velocity;
    bool chases_me;
    bool fly;
    bool harm;
    bool tramples;
    std::optional<Rect> danger{};
  } cases[] = {
      {"chasing up from below, off to the side: past the feet into the balloons", {95.0, 220.0}, {0.0, -250.0},
       true, false, true, false},
      {"chasing up from below, lined up: the feet burst its balloon first", {5.0, 220.0}, {0.0, -250.0}, true,
       false, false, true},
      {"sinking from above onto the balloons while it climbs", {40.0, -330.0}, {0.0, 200.0}, false, true, true,
       false},
      {"far to the side", {600.0, 0.0}, {0.0, 0.0}, true, false, false, false},
      {"an attack just under the balloons, falling", {}, {}, false, false, true, false,
       Rect{800.0, 500.0, 400.0, 40.0}},
      {"an attack just under the balloons, flying", {}, {}, false, true, false, false,
       Rect{800.0, 500.0, 400.0, 40.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BotSight sight = field();
    if (c.monster_from_me != Vec2{}) {
      add_monster(sight, Vec2{1000.0, 600.0} + c.monster_from_me);
      sight.attackers.back().velocity = c.monster_velocity;
      sight.attackers.back().chases_me = c.chases_me;
    }
    if (c.danger) sight.dangers.push_back(*c.danger);
    BotPresses keys;
    keys.fly = c.fly;
    const PartnerBrain::Outlook o = PartnerBrain::foresee(hovering(), sight, keys, PartnerBrain::kForesight);
    EXPECT_EQ(o.harm < PartnerBrain::kNever, c.harm);
    EXPECT_EQ(o.tramples, c.tramples);
    EXPECT_GE(o.mate, PartnerBrain::kNever);
  }
  // A mate hanging below: my feet come down on its balloons.
  BotSight sight = field();
  sight.mates.push_back(mate({1070.0, 850.0}));
  EXPECT_LT(PartnerBrain::foresee(hovering(), sight, {}, PartnerBrain::kForesight).mate, PartnerBrain::kNever);
  // A seat's place to come back at, under my feet: a teammate's balloons may appear there at any
  // moment, so my feet coming down there count as meeting them, whether or not one is due.
  BotSight spawn = field();
  EXPECT_GE(PartnerBrain::foresee(hovering(), spawn, {}, PartnerBrain::kForesight).mate, PartnerBrain::kNever);
  spawn.spawns.push_back({1070.0, 850.0});
  EXPECT_LT(PartnerBrain::foresee(hovering(), spawn, {}, PartnerBrain::kForesight).mate, PartnerBrain::kNever);
  // A mate beside me, its balloons a little below my feet: coming down on a monster's balloon just
  // under my feet, I bounce up off it, and my feet rise into the mate's balloons.
  BotSight beside = field();
  beside.mates.push_back(mate({1060.0, 740.0}));
  EXPECT_GE(PartnerBrain::foresee(hovering(), beside, {}, PartnerBrain::kForesight).mate, PartnerBrain::kNever);
  add_monster(beside, {1000.0, 720.0});
  const PartnerBrain::Outlook bounced = PartnerBrain::foresee(hovering(), beside, {}, PartnerBrain::kForesight);
  EXPECT_TRUE(bounced.tramples);
  EXPECT_LT(bounced.mate, PartnerBrain::kNever);
  // The farther ahead, the wider the berth: standing on a platform, my feet would pass 12 px over
  // the balloons of a mate drifting in under it in about half a second, nearer than the look-ahead
  // trusts so far ahead (a gap of 12 px now would be clear).
  BotSight ledge = field();
  ledge.solids.push_back({700.0, 400.0, 600.0, 64.0});
  BotSight::Mate drifting = mate({1300.0, 338.0 + 252.0 + 12.0});
  drifting.velocity = {-400.0, 0.0};
  ledge.mates.push_back(drifting);
  const double passes =
      PartnerBrain::foresee(hovering({1000.0, 338.0}), ledge, {}, PartnerBrain::kForesight).mate;
  EXPECT_GT(passes, 0.4);
  EXPECT_LT(passes, PartnerBrain::kNever);
  // Pushed up past the field's top by a monster, the body is foreseen from where it is: my feet
  // are on the balloons of a mate below already.
  BotSight under = field();
  under.mates.push_back(mate({1060.0, 260.0}));
  EXPECT_LT(PartnerBrain::foresee(hovering({1000.0, 80.0}), under, {}, PartnerBrain::kForesight).mate, 0.05);
}

// The look-ahead moves bodies as the level's solids and the monsters' bodies let them: a platform
// holds up whoever stands on it and stops a climb under it, a monster rising under a body carries
// it up, and a whole snow slab throws back the body that touches it. Each case foresees one thing
// with that part of the world in sight and another without it (a monster's body is always seen:
// without its push, it would rise through mine into my balloons).
TEST(PartnerBrain, ForeseesPlatformsMonstersPushesAndSlabsThrowingBack) {
  const Rect platform{800.0, 400.0, 400.0, 64.0};
  struct Case {
    const char* name;
    Vec2 me;
    bool fly;
    std::optional<Rect> solid;     // a platform in the field besides the floor and the lid
    std::optional<Vec2> monster;   // a monster at rest there, or rising under me when `rising`
    bool rising;
    std::optional<Vec2> mate;
    std::optional<Rect> bouncer;
    bool harm, meets;              // with the thing in sight
    bool harm_without, meets_without;
  } cases[] = {
      {"standing on a platform over a mate's balloons: the top holds the feet off them", {1000.0, 338.0}, false,
       platform, {}, false, Vec2{1050.0, 650.0}, {}, false, false, false, true},
      {"climbing under a platform toward a monster above it: the underside stops the balloons short",
       {1000.0, 600.0}, true, platform, Vec2{1000.0, 200.0}, false, {}, {}, false, false, true, false},
      {"a monster rising under my body carries me up into a mate's feet, not into my balloons", {1000.0, 600.0},
       false, {}, Vec2{1060.0, 698.0}, true, Vec2{1090.0, 300.0}, {}, false, true, false, false},
      {"drifting into a whole slab throws me back into the mate beside me", {1000.0, 600.0}, false, {}, {}, false,
       Vec2{850.0, 900.0}, Rect{1040.0, 560.0, 200.0, 70.0}, false, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A monster's body is always in sight: the case shows the push alone.
    for (bool in_sight : {true, false}) {
      if (c.rising && !in_sight) continue;
      BotSight sight = field();
      if (c.solid && in_sight) sight.solids.push_back(*c.solid);
      if (c.monster) {
        add_monster(sight, *c.monster);
        if (c.rising) {
          // Its balloon high above its body and clear of my feet, as a marmot's hangs.
          sight.attackers.back().balloon = *c.monster + Vec2{0.0, -104.0};
          sight.targets.back().point = *c.monster + Vec2{0.0, -104.0};
          sight.attackers.back().velocity = {0.0, -300.0};
          sight.attackers.back().chases_me = true;
        }
      }
      if (c.mate) sight.mates.push_back(mate(*c.mate));
      if (c.bouncer && in_sight) sight.bouncers.push_back(*c.bouncer);
      PartnerBrain::Self self = hovering(c.me);
      if (c.bouncer) self.velocity = {150.0, 0.0};
      BotPresses keys;
      keys.fly = c.fly;
      const PartnerBrain::Outlook o = PartnerBrain::foresee(self, sight, keys, PartnerBrain::kForesight);
      EXPECT_EQ(o.harm < PartnerBrain::kNever, in_sight ? c.harm : c.harm_without) << (in_sight ? "in sight" : "not");
      EXPECT_EQ(o.mate < PartnerBrain::kNever, in_sight ? c.meets : c.meets_without) << (in_sight ? "in sight" : "not");
    }
  }
}

// A way out that something solid blocks is not taken: pinned under a platform, a partner leaves a
// teammate's band and a danger downward or sideways, not by pressing up into the underside.
TEST(PartnerBrain, LeavesByAWayThatIsOpen) {
  struct Case {
    const char* name;
    std::optional<Vec2> mate;
    std::optional<Rect> danger;
    // Under the platform: whether it still flies (not asked where the look-ahead decides it), and
    // whether it steers left.
    std::optional<bool> fly_under;
    bool left_under;
  } cases[] = {
      // The mate stands on the platform, 176 px above: the near edge of the band is up. Under the
      // platform it drops out of the band instead (and parts from the mate to the left).
      {"a mate standing on the platform above", Vec2{1150.0, 338.0}, {}, false, true},
      // Where a teammate's balloons come back, about my feet: the short way out is up. Under the
      // platform it leaves sideways.
      {"a danger about the feet", {}, Rect{960.0, 530.0, 200.0, 72.0}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool platform : {true, false}) {
      SCOPED_TRACE(platform ? "under a platform" : "in the open");
      Random rng(7);
      BotSight sight = field();
      if (platform) sight.solids.push_back({800.0, 400.0, 400.0, 64.0});
      if (c.mate) sight.mates.push_back(mate(*c.mate));
      if (c.danger) sight.dangers.push_back(*c.danger);
      sight.props.push_back({{1000.0, 200.0}, PropType::BONUS});  // it means to go up
      PartnerBrain brain;
      const BotPresses keys = brain.decide(hovering({1000.0, 514.0}), sight, rng);
      if (!platform) {
        EXPECT_TRUE(keys.fly);
      } else {
        if (c.fly_under) {
          EXPECT_EQ(keys.fly, *c.fly_under);
        }
        EXPECT_EQ(keys.left, c.left_under);
      }
    }
  }
}

TEST(PartnerBrain, KeepsClearOfAMonsterThatWouldReachItsBalloonsWhateverItMeantToDo) {
  // On its way down to the clue, with a monster chasing up from below and to the side: going on
  // would let it rise past the feet into the balloons.
  struct Case {
    const char* name;
    Vec2 monster;
    double rising;
  } cases[] = {
      {"quickly, close", {1080.0, 760.0}, 300.0},
      {"quickly", {1100.0, 800.0}, 300.0},
      {"slowly", {1100.0, 800.0}, 150.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Random rng(7);
    BotSight sight = field();
    sight.clue = Vec2{1000.0, 1150.0};
    add_monster(sight, c.monster);
    sight.attackers.back().velocity = {0.0, -c.rising};
    sight.attackers.back().chases_me = true;
    PartnerBrain brain;
    const BotPresses keys = brain.decide(hovering(), sight, rng);
    EXPECT_EQ(brain.aim(), PartnerBrain::Aim::kClue);
    // It climbs away, or steers onto the monster's balloon to come down on it first.
    const PartnerBrain::Outlook o = PartnerBrain::foresee(hovering(), sight, keys, PartnerBrain::kForesight);
    EXPECT_TRUE(keys.fly || o.tramples);
    EXPECT_GE(o.harm, PartnerBrain::kNever);
  }
}

TEST(PartnerBrain, AMonsterAgainstTheFieldsTopIsNeverGoneForFromBeneath) {
  // Its balloon hangs too near the top for the feet to come down on it.
  Random rng(7);
  BotSight sight = field();
  add_monster(sight, {1100.0, 170.0});
  PartnerBrain brain;
  brain.decide(hovering(), sight, rng);
  EXPECT_EQ(brain.aim(), PartnerBrain::Aim::kPatrol);
  // Lower down, the same monster is a target.
  BotSight lower = field();
  add_monster(lower, {1100.0, 450.0});
  PartnerBrain hunter;
  hunter.decide(hovering({1000.0, 200.0}), lower, rng);
  EXPECT_NE(hunter.aim(), PartnerBrain::Aim::kPatrol);
}

TEST(PartnerBrain, AMateCarriedUpwardIsSeenRisingThoughItsVelocitySaysItStands) {
  // Level 3-3: a partner on a platform, a mate under it standing on a monster that rises. The
  // mate's own velocity stays zero while it climbs six pixels a frame toward the partner's feet.
  Random rng(7);
  PartnerBrain brain;
  BotSight::Mate carried = mate({1010.0, 1000.0});
  carried.id = "zephyrkin_3";
  PartnerBrain::Self self = hovering();
  for (int frame = 0; frame < 2; ++frame) {
    BotSight sight = field();
    sight.props.push_back({{1400.0, 1100.0}, PropType::BONUS});  // it means to go down
    sight.mates.push_back(carried);
    const BotPresses keys = brain.decide(self, sight, rng);
    if (frame == 1) {
      EXPECT_TRUE(keys.fly);  // climbs ahead of it
    }
    carried.body.y -= 6.0;
  }
}

TEST(PartnerBrain, ATeammatesBalloonsBetweenItsFeetAndAMonsterStopTheDive) {
  Random rng(7);
  BotSight sight = field();
  add_monster(sight, {1005.0, 900.0});
  PartnerBrain alone;
  alone.decide(hovering(), sight, rng);
  ASSERT_EQ(alone.aim(), PartnerBrain::Aim::kDive);

  // The mate hangs just below: its balloons are where the feet would come down.
  sight.mates.push_back(mate({1030.0, 820.0}));
  PartnerBrain brain;
  BotPresses keys = brain.decide(hovering(), sight, rng);
  EXPECT_NE(brain.aim(), PartnerBrain::Aim::kDive);
  EXPECT_TRUE(keys.fly);   // keeps clear above its balloons
  EXPECT_TRUE(keys.left);  // and parts from it sideways

  // One that rises toward the bot from below is kept off too: the bot climbs ahead of it.
  BotSight rising = field();
  BotSight::Mate m = mate({1000.0, 900.0});
  m.velocity = {0.0, -200.0};
  rising.mates.push_back(m);
  PartnerBrain climber;
  EXPECT_TRUE(climber.decide(hovering(), rising, rng).fly);
}

// Where a mate near steers the bot and its keys would still bring its feet and the mate's balloons
// together (the two are closing too fast to part sideways in time), the foresight picks the keys
// that keep them apart longest: here, climbing past the band or letting the mate rise past it.
TEST(PartnerBrain, KeysThatWouldMeetAMateGiveWayToTheOnesThatKeepClearLongest) {
  struct Case {
    const char* name;
    Vec2 me, my_velocity, mate, mate_velocity;
  } cases[] = {
      {"climbing past a mate below that comes closer sideways", {1000.0, 600.0}, {200.0, -200.0},
       {1200.0, 800.0}, {-150.0, 0.0}},
      {"a mate above rising and coming closer sideways", {1000.0, 600.0}, {}, {1170.0, 400.0},
       {-150.0, -250.0}},
      {"a mate below falling and coming closer sideways", {1000.0, 600.0}, {}, {830.0, 800.0}, {150.0, 250.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Random rng(7);
    BotSight sight = field();
    BotSight::Mate m = mate(c.mate);
    m.velocity = c.mate_velocity;
    sight.mates.push_back(m);
    PartnerBrain::Self self = hovering(c.me);
    self.velocity = c.my_velocity;
    PartnerBrain brain;
    const BotPresses keys = brain.decide(self, sight, rng);
    double best = 0.0;
    for (int h = -1; h <= 1; ++h)
      for (bool fly : {false, true})
        best = std::max(best, std::min(PartnerBrain::kForesight,
                                       PartnerBrain::foresee(self, sight, {h < 0, h > 0, fly, false},
                                                             PartnerBrain::kForesight).mate));
    EXPECT_DOUBLE_EQ(
        std::min(PartnerBrain::kForesight, PartnerBrain::foresee(self, sight, keys, PartnerBrain::kForesight).mate),
        best);
    EXPECT_EQ(best, PartnerBrain::kForesight);  // and some keys keep clear
  }
}

// Two partners side by side, each keeping level with the other, follow each other's climb only up
// to a moderate speed: followed in full, each would go a little faster than the other, and the pair
// sped up together until one was stopped by a platform and the other's climb carried its feet
// into that one's balloons.
TEST(PartnerBrain, FollowsAMatesClimbOnlyUpToAModerateSpeed) {
  Random rng(7);
  BotSight sight = field();
  BotSight::Mate m = mate({1230.0, 640.0});
  m.velocity = {0.0, -500.0};
  sight.mates.push_back(m);
  PartnerBrain::Self self = hovering();
  struct Case {
    double climbing;
    bool flaps;
  } cases[] = {{100.0, true}, {250.0, false}, {450.0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.climbing);
    self.velocity = {0.0, -c.climbing};
    PartnerBrain brain;
    EXPECT_EQ(brain.decide(self, sight, rng).fly, c.flaps);
  }
}

TEST(PartnerBrain, ThrowsOnlyWhenTheFlightMeetsABalloonAndCrossesNoTeammate) {
  struct Case {
    const char* name;
    double target_x;  // the target's distance to the right; it sits where the throw falls
    double face;
    std::optional<Vec2> mate_at;
    bool throws;
    Vec2 mate_velocity{};
    std::optional<Vec2> birth{};  // where a teammate who is gone comes back
  } cases[] = {
      {"in line, facing it", 400.0, 1.0, {}, true},
      {"in line, facing away", 400.0, -1.0, {}, false},
      {"out of reach", 900.0, 1.0, {}, false},
      {"a teammate in the way", 400.0, 1.0, Vec2{1200.0, 600.0}, false},
      {"a teammate far beyond, under the throw's fall", 400.0, 1.0, Vec2{1700.0, 600.0}, true},
      // A throw flies on through the balloon it bursts.
      {"a teammate just beyond, in the flight", 400.0, 1.0,
       Vec2{1550.0, 600.0 + PartnerBrain::throwDrop(550.0) + 60.0}, false},
      // Clear of the flight now, but flying down into it: the throw meets it further on.
      {"a teammate heading into the flight", 400.0, 1.0, Vec2{1308.0, 928.0}, false, Vec2{250.0, 150.0}},
      {"a teammate heading away from the flight", 400.0, 1.0, Vec2{1308.0, 928.0}, true, Vec2{-250.0, 150.0}},
      {"the place where a teammate comes back", 400.0, 1.0, {}, false, {},
       Vec2{1300.0, 600.0 + PartnerBrain::throwDrop(300.0) + 150.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Random rng(3);
    BotSight sight = field();
    sight.targets.push_back({{1000.0 + c.target_x, 600.0 + PartnerBrain::throwDrop(c.target_x)}, 32.0});
    if (c.mate_at) {
      sight.mates.push_back(mate(*c.mate_at));
      sight.mates.back().velocity = c.mate_velocity;
    }
    if (c.birth) sight.births.push_back(*c.birth);
    PartnerBrain::Self self = hovering();
    self.throwables = 1;
    self.face_direction = {c.face, 0.0};
    PartnerBrain brain;
    EXPECT_EQ(brain.decide(self, sight, rng).throw_, c.throws);
  }
  // Holding nothing, nothing is thrown.
  Random rng(3);
  BotSight sight = field();
  sight.targets.push_back({{1400.0, 600.0 + PartnerBrain::throwDrop(400.0)}, 32.0});
  PartnerBrain brain;
  EXPECT_FALSE(brain.decide(hovering(), sight, rng).throw_);
}

TEST(PartnerBrain, TurnsAwayFromASpikeInTheWayToAProp) {
  Random rng(7);
  BotSight sight = field();
  sight.props.push_back({{1500.0, 600.0}, PropType::BONUS});
  PartnerBrain free_way;
  EXPECT_TRUE(free_way.decide(hovering(), sight, rng).right);
  ASSERT_EQ(free_way.aim(), PartnerBrain::Aim::kProp);

  // A spike drifts in just to the right while the bot heads that way.
  sight.props.push_back({{1180.0, 600.0}, PropType::SPIKE});
  sight.dangers.push_back({1100.0, 520.0, 160.0, 160.0});
  PartnerBrain::Self moving = hovering();
  moving.velocity = {200.0, 0.0};
  PartnerBrain brain;
  BotPresses keys = brain.decide(moving, sight, rng);
  EXPECT_TRUE(keys.left);
  EXPECT_FALSE(keys.right);
}

TEST(PartnerBrain, LeavesTheClueAndLifePropsToThePeopleAndKeepsOutOfTheWater) {
  struct Case {
    const char* name;
    double clue_out_for;
    bool person_near_clue;
    PartnerBrain::Aim aim;
  } clue_cases[] = {
      {"a person near, just out", 1.0, true, PartnerBrain::Aim::kPatrol},
      {"a person near, out a while", PartnerBrain::kClueWait + 0.5, true, PartnerBrain::Aim::kClue},
      {"nobody near", 1.0, false, PartnerBrain::Aim::kClue},
  };
  for (const Case& c : clue_cases) {
    SCOPED_TRACE(c.name);
    Random rng(7);
    BotSight sight = field();
    sight.clue = Vec2{1280.0, 600.0};
    sight.clue_out_for = c.clue_out_for;
    sight.mates.push_back(mate(c.person_near_clue ? Vec2{1500.0, 1200.0} : Vec2{2400.0, 300.0}, true));
    PartnerBrain brain;
    brain.decide(hovering({400.0, 600.0}), sight, rng);
    EXPECT_EQ(brain.aim(), c.aim);
  }
  for (bool person_in_play : {true, false}) {
    SCOPED_TRACE(person_in_play ? "a person plays: the life is theirs" : "no person left: take it");
    Random rng(7);
    BotSight sight = field();
    sight.props.push_back({{1300.0, 600.0}, PropType::LIFE});
    sight.person_in_play = person_in_play;
    PartnerBrain brain;
    brain.decide(hovering(), sight, rng);
    EXPECT_EQ(brain.aim() == PartnerBrain::Aim::kProp, !person_in_play);
  }
  {
    SCOPED_TRACE("low over water: up");
    Random rng(7);
    BotSight sight = field();
    sight.ground = {{0.0, 900.0}};
    PartnerBrain brain;
    EXPECT_TRUE(brain.decide(hovering({1280.0, 1100.0}), sight, rng).fly);
  }
}

TEST(PartnerBrain, OnceTheClueIsCaughtItRisesClearOfEveryone) {
  // A person waits on the floor to press the medal; a monster is still about. The bot, a little
  // above and aside, would have gone for the monster past the person's balloons.
  Random rng(5);
  BotSight sight = field();
  sight.settled = true;
  sight.mates.push_back(mate({1100.0, 1238.0}, true));
  add_monster(sight, {1150.0, 1200.0});
  PartnerBrain::Self self = hovering({1000.0, 950.0});
  self.velocity = {0.0, 150.0};
  PartnerBrain brain;
  BotPresses keys = brain.decide(self, sight, rng);
  EXPECT_TRUE(keys.fly);
  EXPECT_FALSE(keys.right);
  EXPECT_LT(brain.goal().y, 400.0);
}

TEST(PartnerBrain, HeldUpAgainstALedgeItGoesRound) {
  Random rng(7);
  BotSight sight = field();
  sight.props.push_back({{400.0, 600.0}, PropType::BONUS});  // straight ahead, to the left
  PartnerBrain brain;
  PartnerBrain::Self stuck = hovering();  // pressing on, not moving: a wall in the way
  BotPresses keys;
  for (int frame = 0; frame < 40; ++frame) keys = brain.decide(stuck, sight, rng);
  EXPECT_TRUE(keys.left);
  EXPECT_NEAR(brain.goal().y, 600.0, 1e-9);
  brain.decide(stuck, sight, rng);
  keys = brain.decide(stuck, sight, rng);
  EXPECT_GT(brain.goal().y, 800.0);  // first under the ledge it may be caught beneath
  EXPECT_FALSE(keys.fly);
  // Moving again, it makes for the prop once the way round is done.
  stuck.velocity = {-200.0, 0.0};
  for (int frame = 0; frame < 80; ++frame) brain.decide(stuck, sight, rng);
  EXPECT_NEAR(brain.goal().y, 600.0, 1e-9);
}

// --- The bot body ------------------------------------------------------------------------------

struct BotFixture : PlayerFixture {
  Player* bot = nullptr;
  explicit BotFixture(BotSkill skill) {
    PlayerPivot* pivot = level->spawn("zephyrkin_1", PlayerType::P2, {1000.0, 600.0}, true);
    pivot->setPlayerBotSkill(skill);
    bot = pivot->body();
    tree.step();
  }
};

TEST(PartnerBot, PressesThePersonsKeysOnTheDecidingDeviceOnly) {
  for (bool deciding : {true, false}) {
    SCOPED_TRACE(deciding ? "deciding device" : "a guest of a network game");
    BotFixture f(BotSkill::PARTNER);
    f.level->network = !deciding;
    BotSight sight = field();
    sight.targets.push_back({{1400.0, 600.0 + PartnerBrain::throwDrop(400.0)}, 32.0});
    f.level->sight = sight;
    f.bot->throwables = 1;
    f.bot->face_direction = {1.0, 0.0};
    f.bot->velocity = {};
    f.tree.step();
    // The throw goes the person's way: the counter's next id, the scene's type, the facing.
    ASSERT_EQ(f.level->thrown.size(), deciding ? 1u : 0u);
    if (deciding) {
      EXPECT_EQ(f.level->thrown[0].throwable_id, "zephyrkin_1-throwable_1");
      EXPECT_EQ(f.level->thrown[0].direction, (Vec2{1.0, 0.0}));
      EXPECT_GT(f.bot->velocity.x, 0.0);  // steered toward it as the right key does: 250 x 0.02
      EXPECT_DOUBLE_EQ(f.bot->velocity.x, 5.0);
    } else {
      EXPECT_DOUBLE_EQ(f.bot->velocity.x, 0.0);
    }
  }
}

TEST(PartnerBot, SeededRunsRepeat) {
  auto run = [] {
    BotFixture f(BotSkill::PARTNER);
    f.tree.random().seed(42);
    f.level->sight = field();  // nothing to do: it patrols by the random generator
    f.tree.step_frames(400);
    return f.bot->levelPosition();
  };
  Vec2 a = run();
  EXPECT_EQ(a, run());
  EXPECT_NE(a, (Vec2{1000.0, 600.0}));
}

TEST(ClassicBot, DecidesByTheThreeDrawsOfItsPeriod) {
  BotFixture f(BotSkill::CLASSIC);
  f.level->sight = field();  // a partner's sight changes nothing for a classic bot
  for (int period = 0; period < 12; ++period) {
    SCOPED_TRACE(period);
    Random expected = f.tree.random();
    int64_t h = expected.randi_range(0, 4);
    double x = h <= 1 ? 1.0 : (h <= 3 ? -1.0 : 0.0);
    double y = expected.randi_range(0, 1) == 0 ? -1.0 : 1.0;
    bool throws = expected.randi_range(0, 2) == 0;
    int before = f.bot->throwable_index;
    f.bot->decideBehaviour();
    EXPECT_EQ(f.bot->wander_direction, (Vec2{x, y}));
    EXPECT_EQ(f.bot->throwable_index, before + (throws ? 1 : 0));
    EXPECT_EQ(f.tree.random().randi_range(0, 1 << 30), expected.randi_range(0, 1 << 30));
  }
}


// The look-ahead's world comes from what the level holds solid now: the stage's boxes with their
// copies to each side and the sky's lid, the endless level's moving bars, and on the snow cliffs
// the whole slabs that throw a body back.
TEST(LevelBotSight, SeesWhatIsSolidAndTheSlabsThatThrowBack) {
  struct Case {
    const char* scene;
    int bars;      // boxes of the endless level's bars, their copies included
    int bouncers;  // whole slabs
  } cases[] = {{"level1_1", 0, 0}, {"level3_1", 0, 2}, {"level_endless", 12, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    LevelGame g(c.scene, 1, 3);
    ASSERT_TRUE(g.start());
    BotSight sight;
    ASSERT_TRUE(g.level()->botSight(LevelGame::id(1), sight));
    auto has = [&](Rect r) { return std::count(sight.solids.begin(), sight.solids.end(), r) == 1; };
    for (const LevelLayout::Platform& p : g.level()->layout().platforms)
      for (double shift : {-kViewSize.x, 0.0, kViewSize.x}) {
        EXPECT_TRUE(has({p.rect.x + shift, p.rect.y, p.rect.w, p.rect.h}));
      }
    // The lid over the sky: the whole width of the three copies, just above the view.
    EXPECT_EQ(std::count_if(sight.solids.begin(), sight.solids.end(),
                            [](const Rect& r) { return r.bottom() == 0.0 && r.w >= 3.0 * kViewSize.x; }),
              1);
    EXPECT_EQ(std::count_if(sight.solids.begin(), sight.solids.end(),
                            [](const Rect& r) { return r.w == 500.0 && r.h == 40.0; }),
              c.bars);
    EXPECT_EQ(static_cast<int>(sight.bouncers.size()), c.bouncers);
  }
}

// A bot out of lives comes back at its seat's place once a borrow interval has passed since the last
// bot fell out (a local game brings one back at a time): a partner's throws and feet keep off that
// place from the last second of the wait on.
TEST(LevelBotSight, ABotDueBackCountsAsComingBackAtItsPlace) {
  LevelGame g("level1_1", 1, 3);
  ASSERT_TRUE(g.start());
  g.loseLastLife(2);
  ASSERT_EQ(g.record(2).lives, 0);
  const Vec2 place = g.level()->bornPlace(PlayerType::P3)->position();
  struct Case {
    const char* name;
    int64_t since_last_fall;  // seconds
    bool coming_back;
  } cases[] = {
      {"just fell out", 0, false},
      {"a second before the interval is up", kBotBorrowTimeInterval - 2, false},
      {"within the last second of the interval", kBotBorrowTimeInterval - 1, true},
      {"the interval is up", kBotBorrowTimeInterval, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g.level()->latest_bot_die_timestamp = g.level()->now() - c.since_last_fall;
    BotSight sight;
    ASSERT_TRUE(g.level()->botSight(LevelGame::id(1), sight));
    EXPECT_EQ(std::count(sight.births.begin(), sight.births.end(), place), c.coming_back ? 1 : 0);
  }
}

// Only a seat whose teammate is gone and may come back is a place to keep the feet off: one with
// lives left, or a bot (a local game brings bots back); not a teammate in play, nor a person out
// for good.
TEST(LevelBotSight, OnlyASeatWhoseTeammateMayComeBackIsAPlaceToKeepOff) {
  struct Case {
    const char* name;
    int seat;
    bool gone;
    int lives;   // left once gone
    bool spawn;  // its place is among the partner's spawns
  } cases[] = {
      {"a bot in play", 2, false, 3, false},
      {"the person in play", 0, false, 3, false},
      {"a bot gone with lives left", 2, true, 2, true},
      {"a bot out of lives", 2, true, 0, true},
      {"the person gone with lives left", 0, true, 2, true},
      {"the person out for good", 0, true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelGame g("level1_1", 1, 3);
    ASSERT_TRUE(g.start());
    if (c.gone && c.lives == 0) g.loseLastLife(c.seat);
    if (c.gone && c.lives > 0) {
      // Burst and falling: it comes back at its place once it is down.
      g.record(c.seat).lives = c.lives;
      Player* body = g.level()->player_node_map.get(LevelGame::id(c.seat))->getPlayer();
      body->action = PlayerAction::DIE;
    }
    const Vec2 place = g.level()->bornPlace(static_cast<PlayerType>(c.seat))->position();
    BotSight sight;
    ASSERT_TRUE(g.level()->botSight(LevelGame::id(1), sight));
    EXPECT_EQ(std::count(sight.spawns.begin(), sight.spawns.end(), place), c.spawn ? 1 : 0);
  }
}

}  // namespace
}  // namespace zk::test
