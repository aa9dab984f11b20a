/*
 * Drives a guard through a small arena and checks how it patrols, attacks and follows a host.
 * GuardArena spawns the guard and captures log lines; the tests put player or monster bodies on
 * the guard and step the tree, so the simulation itself finds the contact. The last two tests use
 * a remote guard, driven by attack records, snapshots or a direct attack call. Frame counts rest
 * on 60 frames to the second.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "element/guard.h"
#include "engine/audio/sound_player.h"
#include "engine/core/tween.h"
#include "tests/monster/arena_fixture.h"

namespace zk::test {
namespace {

constexpr const char* kAttack = "zephyrkin.game.guard_attack";
// The guard's place in the arena: on the ground, in the middle.
constexpr Vec2 kPlace{1280.0, 1240.0};

// The arena with a guard of `type` at `place`, shown as in play.
struct GuardArena : ArenaFixture {
  Guard* guard = nullptr;
  std::vector<std::string> lines;

  explicit GuardArena(GuardType type = GuardType::COW, Vec2 place = kPlace,
                      ControlMode mode = ControlMode::LOCAL) {
    guard = Guard::addTo(*level, type, place, mode);
    guard->show();
    // Installed last, so lines logged while the arena and guard are built are not collected. The
    // sink holds this object's address, so the fixture must stay where it was made and take the
    // sink out when it goes.
    Log::set_sink([this](std::string_view l) { lines.emplace_back(l); });
  }
  ~GuardArena() { Log::set_sink(nullptr); }

  // Counts lines, matching `what` as the start of the text after "by ": "player" counts contacts
  // of any player, while "monster: " plus an id narrows it to one monster.
  int noticed(const std::string& what) const {
    int n = 0;
    for (const auto& l : lines) n += l.find("on_monitor_checker_body_entered by " + what) != l.npos;
    return n;
  }
  PlayerPivot* playerAt(Vec2 at, int balloons = 2) {
    PlayerPivot* w = level->spawnPlayer(PlayerType::P1, false, at);
    w->setPlayerBalloons(balloons);
    return w;
  }
  // Steps until the attack animation has ended.
  bool untilPatrol(int frames = 120) {
    return tree.step_until([&] { return guard->action == GuardAction::PATROL; }, frames);
  }
};

TEST(Guard, PatrolsBetweenItsBoundsFromWhereverItStarts) {
  for (double start : {400.0, 1280.0, 2200.0}) {
    GuardArena f(GuardType::SEAL, {start, kPlace.y});
    Guard* g = f.guard;
    double lowest = 1e9, highest = -1e9;
    bool seen_left = false, seen_right = false;
    // Out of bounds it first walks toward them (facing left at the start).
    f.tree.step();
    EXPECT_DOUBLE_EQ(g->velocity.x, start <= Guard::kLeftBound ? Guard::kSpeed : -Guard::kSpeed);
    for (int frame = 0; frame < 60 * 60; ++frame) {
      f.tree.step();
      const double x = g->position().x;
      EXPECT_DOUBLE_EQ(g->position().y, kPlace.y);
      EXPECT_EQ(g->sprite()->flip_h(), g->face_direction.x > 0.0);
      EXPECT_EQ(g->monitorArea()->flip_h(), g->face_direction.x > 0.0);
      // A minute is simulated and the extremes are taken from its second half alone, so the walk
      // in from 400 or 2200 does not count as leaving the bounds.
      if (frame > 60 * 30) {  // long since inside its bounds
        lowest = std::min(lowest, x);
        highest = std::max(highest, x);
      }
      seen_left |= g->face_direction.x > 0.0;
      seen_right |= g->face_direction.x < 0.0;
    }
    EXPECT_TRUE(seen_left && seen_right) << "from " << start;
    // One frame's travel is the tolerance on both sides: the guard may overshoot a bound by at
    // most one step and must come within one step of it, so turning too early fails as well.
    const double step = Guard::kSpeed / 60.0;
    EXPECT_GE(lowest, Guard::kLeftBound - step) << "from " << start;
    EXPECT_LE(highest, Guard::kRightBound + step) << "from " << start;
    EXPECT_LE(lowest, Guard::kLeftBound + step) << "from " << start;
    EXPECT_GE(highest, Guard::kRightBound - step) << "from " << start;
    // Snapshot follows the guard.
    EXPECT_DOUBLE_EQ(g->state.location.x, g->position().x);
    EXPECT_EQ(g->state.guard_type, GuardType::SEAL);
  }
}

TEST(Guard, StandsStillWhileTheGameIsNotPlayed) {
  GuardArena f;
  f.level->game_playing = false;
  f.tree.step_frames(60);
  EXPECT_DOUBLE_EQ(f.guard->position().x, kPlace.x);
}

TEST(Guard, KillsAPlayerWithOneOrTwoBalloonsAtOnceAndTellsTheRoom) {
  for (int balloons : {1, 2}) {
    GuardArena f(GuardType::COW);
    f.level->is_network_game = true;
    f.level->is_room_host = true;
    RecordingSender sender;
    f.context.provide<NetSender>(&sender);
    PlayerPivot* w = f.playerAt(kPlace + Vec2{40.0, 10.0}, balloons);
    Player* p = w->body();
    const std::string player_id = p->player_id;  // the body falls out and goes later
    f.tree.step_frames(2);
    EXPECT_EQ(p->action, PlayerAction::DIE) << balloons;
    EXPECT_FALSE(p->leftBalloonArea()->monitoring());
    EXPECT_FALSE(p->rightBalloonArea()->monitoring());
    EXPECT_EQ(f.guard->action, GuardAction::ATTACK);
    EXPECT_EQ(f.guard->sprite()->animation(), "cow_attack");
    EXPECT_EQ(f.guard->effectSound()->sound(), "sfx/cow_attack.wav");
    // It stands still while it attacks.
    const double x = f.guard->position().x;
    f.tree.step_frames(10);
    EXPECT_DOUBLE_EQ(f.guard->position().x, x);
    ASSERT_TRUE(f.untilPatrol());
    EXPECT_EQ(f.guard->sprite()->animation(), "cow_patrol");
    ASSERT_EQ(sender.count(kAttack), 1);
    for (const auto& [method, payload] : sender.sent)
      if (method == kAttack) {
        // The victim's id is filled and the other is an empty string, not left out. ordered_json
        // compares the key order too.
        EXPECT_EQ(payload, (nlohmann::ordered_json{{"player_id", player_id}, {"monster_id", ""}}));
      }
  }
}

TEST(Guard, KillsAMonsterEvenUnderItsParachute) {
  for (bool parachute : {false, true}) {
    GuardArena f(GuardType::SHARK);
    MonsterPivot* w = f.quietMonster(MonsterType::PENGUIN, kPlace + Vec2{-60.0, 0.0});
    Monster* m = w->body();
    if (parachute) m->injured();
    f.tree.step_frames(2);
    EXPECT_EQ(m->action, MonsterAction::DIE) << parachute;
    EXPECT_EQ(f.noticed("monster: " + m->monster_id), 1);
    EXPECT_EQ(f.guard->action, GuardAction::ATTACK);
  }
}

TEST(Guard, ADyingPlayerOrADeadMonsterIsNotNoticedAgain) {
  GuardArena f(GuardType::COW);
  PlayerPivot* pw = f.playerAt(kPlace);
  MonsterPivot* mw = f.quietMonster(MonsterType::CRAB, kPlace + Vec2{30.0, 0.0});
  Player* p = pw->body();
  Monster* m = mw->body();
  // Kept inside the guard's reach through its attack and back on patrol.
  for (int frame = 0; frame < 180; ++frame) {
    // Putting both bodies back on the guard before each of the 180 steps keeps them there for 3 s,
    // longer than the 2 s untilPatrol allows for an attack. The counts of one below therefore
    // cover the return to patrol.
    p->setLevelPosition(f.guard->position());
    m->setLevelPosition(f.guard->position());
    f.tree.step();
  }
  EXPECT_EQ(f.noticed("player"), 1);
  EXPECT_EQ(f.noticed("monster"), 1);
  EXPECT_EQ(f.guard->action, GuardAction::PATROL);
}

TEST(Guard, SharkLeapsUpAndDropsBackThenPatrols) {
  GuardArena f(GuardType::SHARK);
  f.playerAt(kPlace);
  ASSERT_TRUE(f.tree.step_until([&] { return f.guard->action == GuardAction::ATTACK; }, 5));
  AnimatedSprite* s = f.guard->sprite();
  // The leap may already have moved the sprite a little, hence the margin of 10. y grows downward,
  // so the top has the smaller value.
  EXPECT_NEAR(s->position().y, Guard::kLeapLow, 10.0);
  f.tree.step_frames(30);  // 0.5 s: the top
  EXPECT_NEAR(s->position().y, Guard::kLeapHigh, 1.0);
  f.tree.step_frames(15);  // half way down, the attack animation has ended meanwhile
  EXPECT_GT(s->position().y, Guard::kLeapHigh);
  EXPECT_LT(s->position().y, Guard::kLeapLow);
  // The action goes back to PATROL while the sprite is still in the air: the leap runs on its own
  // tween and is not cut by the end of the attack.
  EXPECT_EQ(f.guard->action, GuardAction::PATROL);
  f.tree.step_frames(20);
  // 30 + 15 + 20 frames are about 1.08 s, past the end of the leap. The sprite must rest at
  // exactly 0, or the guard would patrol with a shifted picture.
  EXPECT_DOUBLE_EQ(s->position().y, 0.0);
  EXPECT_EQ(s->animation(), "shark_patrol");
  EXPECT_EQ(f.guard->tween()->running_count(), 0u);
}

TEST(Guard, SecondBodyDuringAnAttackIsAttackedToo) {
  GuardArena f(GuardType::SEAL);
  f.playerAt(kPlace);
  f.tree.step_frames(10);
  ASSERT_EQ(f.guard->action, GuardAction::ATTACK);
  Monster* m = f.quietMonster(MonsterType::PENGUIN, f.guard->position())->body();
  f.tree.step_frames(2);
  EXPECT_EQ(m->action, MonsterAction::DIE);
  EXPECT_TRUE(f.untilPatrol());
}

TEST(Guard, RemoteGuardKillsOnlyWhenTheHostSaysSo) {
  GuardArena f(GuardType::COW, kPlace, ControlMode::REMOTE);
  PlayerPivot* pw = f.playerAt(kPlace);
  // 980 units from the guard, so this monster can die through a message but not by contact.
  MonsterPivot* mw = f.quietMonster(MonsterType::CRAB, {300.0, 1270.0});
  f.tree.step_frames(10);
  Player* p = pw->body();
  EXPECT_NE(p->action, PlayerAction::DIE);
  EXPECT_EQ(f.guard->action, GuardAction::PATROL);
  EXPECT_DOUBLE_EQ(f.guard->position().x, kPlace.x);  // it does not move by itself

  // Garbage is refused by the record; unknown actors change nothing.
  for (const char* text : {R"(7)", R"({"player_id": 3})"})
    EXPECT_FALSE(GuardAttackData::from_json(nlohmann::ordered_json::parse(text))) << text;
  // processAttack is called directly in place of the network. An id that matches nobody must leave
  // the guard on patrol rather than start an attack without a victim.
  f.guard->processAttack(GuardAttackData{"nobody", ""});
  f.guard->processAttack(GuardAttackData{"", "monster_77"});
  EXPECT_EQ(f.guard->action, GuardAction::PATROL);

  f.guard->processAttack(GuardAttackData{p->player_id, ""});
  EXPECT_EQ(p->action, PlayerAction::DIE);
  EXPECT_EQ(f.guard->action, GuardAction::ATTACK);
  EXPECT_TRUE(f.untilPatrol());
  // An unknown player with a known monster: the monster.
  Monster* m = mw->body();
  // A player id that finds nobody does not end the matter: the monster id in the same record still
  // counts.
  f.guard->processAttack(GuardAttackData{"nobody", m->monster_id});
  EXPECT_EQ(m->action, MonsterAction::DIE);
}

TEST(Guard, SnapshotMovesAndTurnsButNeitherStartsNorCutsAnAttack) {
  using json = nlohmann::ordered_json;
  GuardArena f(GuardType::SHARK, kPlace, ControlMode::REMOTE);
  Guard* g = f.guard;
  auto snap = [](double x, double face, GuardAction a) {
    return json{{"guard_type", 0},
                {"face_direction", {{"x", face}, {"y", 0.0}}},
                {"velocity", {{"x", 70.0 * face}, {"y", 0.0}}},
                {"location", {{"x", x}, {"y", kPlace.y}}},
                {"action", to_int(a)}};
  };
  // A refused record never reaches processState, so bad input leaves the guard as it was.
  auto apply = [g](const json& j) {
    if (auto r = GuardStateData::from_json(j)) g->processState(*r);
  };
  apply(snap(1100.0, 1.0, GuardAction::PATROL));
  EXPECT_DOUBLE_EQ(g->position().x, 1100.0);
  EXPECT_TRUE(g->sprite()->flip_h());
  EXPECT_DOUBLE_EQ(g->velocity.x, 70.0);
  apply(snap(1110.0, 1.0, GuardAction::ATTACK));
  EXPECT_EQ(g->action, GuardAction::PATROL);
  EXPECT_EQ(g->sprite()->animation(), "shark_patrol");

  // Missing or ill-typed fields: nothing changes.
  json partial = snap(1500.0, -1.0, GuardAction::PATROL);
  partial.erase("face_direction");
  EXPECT_FALSE(GuardStateData::from_json(partial));
  apply(partial);
  json bad = snap(1500.0, -1.0, GuardAction::PATROL);
  bad["action"] = 9;
  EXPECT_FALSE(GuardStateData::from_json(bad));
  apply(bad);
  apply(json::array());
  // 1110 came with the ATTACK snapshot, whose action was ignored but whose place was taken; the
  // 1500 of the spoiled ones never arrived.
  EXPECT_DOUBLE_EQ(g->position().x, 1110.0);

  // Begins an attack here so that the PATROL snapshot arrives in the middle of it: the place moves
  // to 1200 and the attack goes on.
  g->attack(f.playerAt(kPlace)->body(), true);
  apply(snap(1200.0, -1.0, GuardAction::PATROL));
  EXPECT_EQ(g->action, GuardAction::ATTACK);
  EXPECT_DOUBLE_EQ(g->position().x, 1200.0);
}

}  // namespace
}  // namespace zk::test
