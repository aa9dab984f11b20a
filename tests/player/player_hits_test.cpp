/*
 * Checks what hits, props, throws and network records do to a player standing on the floor. Some
 * tests call the player or its pivot directly and read the result at once; others place an area or
 * a second player on a balloon and step the tree so that physics finds the contact. Results are
 * read from the player's own fields, the level's call log and the sender's list. The tests that
 * look for sent messages first turn on the level's network flag.
 */
#include <gtest/gtest.h>

#include "engine/audio/sound_player.h"
#include "engine/physics/collision_shape.h"
#include "engine/render/animated_sprite.h"
#include "engine/text/label.h"
#include "player_fixture.h"

namespace zk::test {
namespace {

// Where the round parts of the balloons are, from the body's origin.
constexpr Vec2 kLeftBalloon{-65.0, -149.0};
constexpr Vec2 kRightBalloon{63.0, -149.0};

struct HitFixture : PlayerFixture {
  PlayerPivot* pivot = nullptr;
  Player* p = nullptr;
  HitFixture() {
    pivot = spawn("zephyrkin_0", {1000.0, kStandingY});
    p = pivot->body();
    tree.step_frames(30);
  }
  // Worked out from the body's present position, so call it once the body has settled: at (1000,
  // 937) the left balloon is at (935, 788).
  Vec2 balloon(bool left) const { return p->global_position() + (left ? kLeftBalloon : kRightBalloon); }
};

TEST(PlayerHits, SpikeBurstsWhatIsLeftAndKills) {
  for (int start_balloons : {2, 1}) {
    SCOPED_TRACE(start_balloons);
    HitFixture f;
    if (start_balloons == 1) f.p->injured(true);
    ASSERT_EQ(f.p->balloons, start_balloons);
    f.p->meetProp("prop_1", PropType::SPIKE);
    EXPECT_EQ(f.p->action, PlayerAction::DIE);
    EXPECT_FALSE(f.p->leftBalloonArea()->monitoring());
    EXPECT_FALSE(f.p->rightBalloonArea()->monitoring());
    EXPECT_TRUE(f.p->bodyShape()->disabled());
    EXPECT_EQ(f.level->count("prop:zephyrkin_0:prop_1"), 1);
    EXPECT_EQ(f.p->propLabel()->key(), "prop_spike");
    // Action, areas and shape change within meetProp() itself, but balloons and lives are read
    // only after 61 frames, just over a second; by then lives have gone from 3 to 2.
    f.tree.step_frames(61);
    EXPECT_EQ(f.p->balloons, 0);
    EXPECT_EQ(f.p->lives, 2);
  }
}

TEST(PlayerHits, ThrowPropIsTakenOnlyBelowThree) {
  struct Case {
    int held, after, meet_calls;
  } cases[] = {{0, 1, 1}, {2, 3, 1}, {3, 3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.held);
    HitFixture f;
    f.p->throwables = c.held;
    f.p->meetProp("prop_7", PropType::THROW);
    EXPECT_EQ(f.p->throwables, c.after);
    // With three held, the prop is refused and the level is not told, so the count stays 0.
    EXPECT_EQ(f.level->count("prop:"), c.meet_calls);
    EXPECT_EQ(f.p->effectPlayer()->sound(), c.meet_calls ? Player::kPropFetchedSound : "");
  }
}

TEST(PlayerHits, OtherPropsTakeEffectOnTheBody) {
  HitFixture f;
  f.p->meetProp("prop_1", PropType::BONUS);
  f.p->meetProp("prop_2", PropType::BOOST);
  f.p->meetProp("prop_3", PropType::LIFE);
  EXPECT_EQ(f.level->count("score:zephyrkin_0:50"), 1);
  EXPECT_DOUBLE_EQ(f.p->speed, 300.0);
  EXPECT_EQ(f.p->lives, 4);
  EXPECT_EQ(f.level->count("life:zephyrkin_0:1"), 1);
  EXPECT_EQ(f.level->count("prop:"), 3);
  // The twin off screen takes nothing.
  f.pivot->ghost()->meetProp("prop_4", PropType::BONUS);
  EXPECT_EQ(f.level->count("prop:"), 3);
}

TEST(PlayerHits, ThrowablesBurstTheBalloonTheyTouchExceptTheThrowersOwn) {
  struct Case {
    const char* thrower;
    bool left;
    int balloons_after;
  } cases[] = {{"zephyrkin_1", true, 1}, {"zephyrkin_1", false, 1}, {"zephyrkin_0", true, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.thrower) + (c.left ? " left" : " right"));
    HitFixture f;
    // The id is the same in all three cases. In the last it begins with zephyrkin_1 while the
    // thrower is zephyrkin_0, and both balloons survive, so the owner decides and not the text of
    // the id.
    auto* t = f.level->add<FakeThrowable>("zephyrkin_1-throwable_1", c.thrower);
    t->set_position(f.balloon(c.left));
    f.tree.step_frames(2);
    EXPECT_EQ(f.p->balloons, c.balloons_after);
    if (c.balloons_after == 1) {
      EXPECT_FALSE((c.left ? f.p->leftBalloonArea() : f.p->rightBalloonArea())->monitoring());
      // The other balloon must still take hits, so its area stays on.
      EXPECT_TRUE((c.left ? f.p->rightBalloonArea() : f.p->leftBalloonArea())->monitoring());
      EXPECT_EQ(f.p->effectPlayer()->sound(), Player::kHurtSound);
    }
  }
}

TEST(PlayerHits, MonsterAttackBurstsAndBouncesTheMonster) {
  HitFixture f;
  auto* m = f.level->add<FakeMonster>("monster_1");
  m->set_position(f.balloon(false));
  f.tree.step_frames(2);
  EXPECT_EQ(f.p->balloons, 1);
  // Stops the test when there was no bounce, since index 0 below would be out of range; two frames
  // of contact must give just one bounce.
  ASSERT_EQ(m->bounced_from.size(), 1u);
  EXPECT_EQ(m->bounced_from[0], f.p->rightBalloonSprite()->global_position());
}

TEST(PlayerHits, TrampleBurstsTheVictimAndThrowsTheTramplerUpAndAway) {
  HitFixture f;
  // The trampler's feet (the trample area, 60 px below its origin) on the victim's left balloon,
  // a little to the left of the balloon's string end.
  Vec2 feet = f.balloon(true) + Vec2{-5.0, 0.0};
  // An origin 60 px above the feet puts the trample area on the balloon; the 5 px to the left make
  // the push go left.
  PlayerPivot* other = f.spawn("zephyrkin_1", feet - Vec2{0.0, 60.0}, PlayerType::P2);
  Player* trampler = other->body();
  f.level->calls.clear();
  f.tree.step_frames(2);
  EXPECT_EQ(f.p->balloons, 1);
  EXPECT_EQ(trampler->balloons, 2);
  EXPECT_LT(trampler->velocity.y, 0.0);  // thrown upward
  EXPECT_LT(trampler->velocity.x, 0.0);  // and away from the balloon, to the left
  EXPECT_EQ(f.level->count("score:"), 0);
}

// A press with nothing to throw throws nothing but is heard and shown (a dull sound, the empty
// slot shaking); it still uses up its number.
TEST(PlayerHits, ThrowWithNothingHeldUsesUpItsNumber) {
  HitFixture f;
  f.input.action_press("throw_k");
  f.tree.step();
  f.input.action_release("throw_k");
  // A step with the key up separates this press from the next one.
  f.tree.step();
  EXPECT_TRUE(f.level->thrown.empty());
  EXPECT_EQ(f.p->effectPlayer()->sound(), Player::kThrowEmptySound);
  EXPECT_EQ(f.level->count("nothing:"), 1);
  // The index moves from 0 to 1 without a throw, so the first real throwable below is number 2.
  EXPECT_EQ(f.p->throwable_index, 1);

  f.p->throwables = 1;
  f.input.action_press("throw_k");
  f.tree.step();
  ASSERT_EQ(f.level->thrown.size(), 1u);
  EXPECT_EQ(f.level->thrown[0].throwable_id, "zephyrkin_0-throwable_2");
  // No direction key was pressed, so this is the facing a player starts with.
  EXPECT_EQ(f.level->thrown[0].direction, (Vec2{-1.0, 0.0}));
  EXPECT_EQ(f.p->throwables, 0);
  EXPECT_EQ(f.p->effectPlayer()->sound(), Player::kThrowSound);
  EXPECT_EQ(f.level->count("nothing:"), 1);
}

TEST(PlayerHits, SecretThrowIsResolvedAndSentResolved) {
  HitFixture f;
  f.level->network = true;
  f.level->throwable_type = ThrowableType::SECRET;
  for (int i = 0; i < 12; ++i) {
    f.p->throwables = 1;
    f.p->throwAttempt();
  }
  // Without this check an empty list would let the loop below pass with nothing tested; the count
  // of messages guards the loop after it in the same way.
  ASSERT_EQ(f.level->thrown.size(), 12u);
  for (const auto& t : f.level->thrown) EXPECT_NE(t.type, ThrowableType::SECRET);
  ASSERT_EQ(f.sender.count("zephyrkin.game.player_throw"), 12);
  for (const auto& m : f.sender.sent)
    if (m.method == "zephyrkin.game.player_throw") {
      EXPECT_NE(m.data["throwable_type"], 3);
    }
}

TEST(PlayerEvents, ReceivedInjuryBurstsBothCopiesAndScoreCountsOnce) {
  HitFixture f;
  f.pivot->processPlayerInjured(PlayerInjuredData{"zephyrkin_0", true, "", ""});
  EXPECT_EQ(f.pivot->body()->balloons, 1);
  EXPECT_EQ(f.pivot->ghost()->balloons, 1);
  f.pivot->processPlayerGainScore(PlayerGainScoreData{"zephyrkin_0", 30});
  EXPECT_EQ(f.level->count("score:zephyrkin_0:30"), 1);
  // Garbage never reads as a record, so it never reaches the player.
  for (const char* bad : {R"({"is_left": "yes"})", R"({"delta_score": 1.5})", "[1,2]", "null"}) {
    // All four texts are valid JSON, so the refusal comes from from_json(): a string for a flag, a
    // fraction for a whole number, and an array and a null for an object.
    auto j = nlohmann::ordered_json::parse(bad);
    EXPECT_FALSE(PlayerInjuredData::from_json(j)) << bad;
    EXPECT_FALSE(PlayerGainScoreData::from_json(j)) << bad;
    EXPECT_FALSE(PlayerThrowData::from_json(j)) << bad;
    EXPECT_FALSE(PlayerMeetPropData::from_json(j)) << bad;
    EXPECT_FALSE(PlayerStateData::from_json(j)) << bad;
  }
  EXPECT_EQ(f.p->balloons, 1);
  EXPECT_EQ(f.level->count("score:"), 1);
}

TEST(PlayerEvents, SnapshotIsAppliedOnlyWhenWhole) {
  HitFixture f;
  auto apply = [&f](const nlohmann::ordered_json& j) {
    if (auto r = PlayerStateData::from_json(j)) f.pivot->processPlayerState(*r);
  };
  // Starts from the player's own snapshot, so the fields not changed below keep valid values.
  nlohmann::ordered_json s = f.p->state.to_json();
  ASSERT_NEAR(s["location"]["y"].get<double>(), PlayerFixture::kStandingY, 2.0);
  s["location"] = {{"x", 700.0}, {"y", 400.0}};
  s["velocity"] = {{"x", 30.0}, {"y", -5.0}};
  s["action"] = 2;
  // A whole number written as 1.0 is accepted, where 1.5 for a score is refused above.
  s["balloons"] = 1.0;
  nlohmann::ordered_json partial = s;
  partial.erase("lives");
  apply(partial);
  // One absent field is enough to refuse the lot: x stays at 1000 rather than 700.
  EXPECT_DOUBLE_EQ(f.p->levelPosition().x, 1000.0);
  apply(s);
  EXPECT_EQ(f.p->levelPosition(), (Vec2{700.0, 400.0}));
  EXPECT_EQ(f.p->action, PlayerAction::FLY);
  EXPECT_EQ(f.p->balloons, 1);
}

TEST(PlayerEvents, LocalBodyOfANetworkGameSendsItsEvents) {
  HitFixture f;
  f.level->network = true;
  f.input.action_press("ui_right");
  f.tree.step();
  // At least one message must exist before back() is read; the player faced left at first, so
  // going right is a change.
  ASSERT_GE(f.sender.count("zephyrkin.game.change_face_direction"), 1);
  EXPECT_EQ(f.sender.sent.back().data["face_direction"]["x"], 1.0);
  auto* t = f.level->add<FakeThrowable>("zephyrkin_1-throwable_1", "zephyrkin_1");
  t->set_position(f.balloon(true));
  f.tree.step_frames(2);
  ASSERT_EQ(f.sender.count("zephyrkin.game.player_injured"), 1);
  for (const auto& m : f.sender.sent)
    if (m.method == "zephyrkin.game.player_injured") {
      EXPECT_EQ(m.data["client_id"], "zephyrkin_0");
      EXPECT_EQ(m.data["is_left"], true);
    }
}

}  // namespace
}  // namespace zk::test
