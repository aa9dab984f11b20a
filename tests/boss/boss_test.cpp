#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "element/boss.h"
#include "element/bubble.h"
#include "element/monster_pivot.h"
#include "element/player.h"
#include "element/stone.h"
#include "engine/core/timer.h"
#include "engine/physics/area.h"
#include "engine/render/animated_sprite.h"
#include "engine/render/sprite.h"
#include "engine/text/label.h"
#include "engine/ui/texture_button.h"
#include "scene/level_boss.h"
#include "scene/level_sync.h"
#include "tests/engine/tree_fixture.h"
#include "tests/level/level_fixture.h"

namespace zk {
namespace {

using json = nlohmann::ordered_json;
using test::LevelGame;

// A boss level in play with the boss out in phase 1 and its own rhythm stopped, so that each
// test decides when the boss acts.
struct BossGame : LevelGame {
  explicit BossGame(int players = 1, int bots = 0) : LevelGame("level_boss", players, bots) {}
  bool startFight() {
    // Play starts as the boss enters phase 1.
    if (!start()) return false;
    step();
    if (!boss() || boss()->phase != 1) return false;
    boss()->actionTimer()->stop();
    return true;
  }
  LevelBoss* boss_level() { return dynamic_cast<LevelBoss*>(level()); }
  Boss* boss() { return boss_level() ? boss_level()->boss() : nullptr; }
  void hit(int times, BossWeakPoint point = BossWeakPoint::LEFT_HAND) {
    for (int i = 0; i < times; ++i) boss()->weak_injured(point, "", "");
  }
  template <class T>
  size_t count() {
    size_t n = 0;
    for (const auto& c : level()->children())
      if (dynamic_cast<T*>(c.get()) && !c->is_queued_for_deletion()) ++n;
    return n;
  }
  Player* player(int seat) { return level()->player_node_map.get(id(seat))->body(); }
};

bool active(Area* a) {
  return a->is_visible_in_tree() && a->monitorable();
}

TEST(BossTest, WithoutCutScenesPlayStartsWithPhaseOneTwoSecondsAfterTheSetUp) {
  BossGame g;
  ASSERT_TRUE(g.game.tree.step_until([&] { return g.level() && g.level()->base_level_ready; }, 900));
  int frames = 0;
  // The boss fades in; nobody moves and the rules wait until it spreads its arms.
  while (!g.level()->level_ready && frames < 300) {
    EXPECT_FALSE(g.wf().game_playing) << "frame " << frames;
    EXPECT_FALSE(g.level()->hud()->pauseButton()->visible()) << "frame " << frames;
    EXPECT_EQ(g.boss()->phase, 0) << "frame " << frames;
    g.step();
    ++frames;
  }
  EXPECT_NEAR(frames, Boss::kFadeTime * 60.0, 2.0);
  EXPECT_TRUE(g.wf().game_playing);
  EXPECT_EQ(g.boss()->phase, 1);
  EXPECT_TRUE(g.level()->hud()->pauseButton()->visible());
}

TEST(BossTest, TrampleOnAHandHurtsTheBossRewardsThePlayerAndTenHitsEndALife) {
  BossGame g;
  ASSERT_TRUE(g.startFight());
  Boss* boss = g.boss();
  LevelBoss* level = g.boss_level();
  ASSERT_TRUE(active(boss->weakArea(BossWeakPoint::LEFT_HAND)));
  ASSERT_TRUE(active(boss->weakArea(BossWeakPoint::RIGHT_HAND)));
  EXPECT_FALSE(active(boss->weakArea(BossWeakPoint::BODY)));

  // The player lands feet first on the left hand's weak point.
  Player* p = g.player(0);
  const Vec2 weak = boss->weakArea(BossWeakPoint::LEFT_HAND)->global_position();
  p->setLevelPosition({weak.x, weak.y - 60.0});
  g.step(2);
  EXPECT_EQ(boss->health, 90);
  EXPECT_EQ(g.record(0).score, kBossWeakScore);
  EXPECT_LT(p->velocity.y, 0.0);  // bounced up off the hand
  EXPECT_DOUBLE_EQ(level->lifeBar(0)->value(), 90.0);
  // The slice behind the bar catches up half a second later.
  EXPECT_DOUBLE_EQ(level->lifeBar(0)->sliceValue(), 100.0);
  g.seconds(0.8);
  EXPECT_DOUBLE_EQ(level->lifeBar(0)->sliceValue(), 90.0);

  // Nine more: the first bar empties, the second shows full, one life left.
  g.hit(8);
  EXPECT_EQ(boss->lives, 2);
  g.hit(1);
  EXPECT_EQ(boss->health, 100);
  EXPECT_EQ(boss->lives, 1);
  EXPECT_DOUBLE_EQ(level->lifeBar(0)->value(), 0.0);
  EXPECT_DOUBLE_EQ(level->lifeBar(1)->value(), 100.0);
  EXPECT_EQ(level->bossLivesLabel()->text(), "x 1");
}

TEST(BossTest, SecondPhaseOpensTheBodyAndTheDefeatBringsTheClueAndTheWin) {
  BossGame g(1, 1);
  ASSERT_TRUE(g.startFight());
  Boss* boss = g.boss();
  LevelBoss* level = g.boss_level();
  g.hit(10);
  g.step();
  // Lives became 1: phase 2, the hands gone and the head open, attacks every 5 s.
  EXPECT_EQ(boss->phase, 2);
  EXPECT_TRUE(g.wf().game_playing);
  EXPECT_FALSE(active(boss->weakArea(BossWeakPoint::LEFT_HAND)));
  EXPECT_FALSE(boss->arm(true)->visible());
  EXPECT_TRUE(active(boss->weakArea(BossWeakPoint::BODY)));
  EXPECT_FALSE(boss->actionTimer()->is_stopped());
  EXPECT_NEAR(boss->actionTimer()->time_left(), kBossActionIntervalFast, 1.0 / 60.0);

  g.level()->monsterBorn("monster_99", MonsterType::CRAB, {600.0, 600.0});
  g.hit(9);
  EXPECT_EQ(boss->lives, 1);
  g.hit(1);
  EXPECT_EQ(boss->lives, 0);
  EXPECT_EQ(boss->health, 0);
  EXPECT_EQ(level->bossLivesLabel()->text(), "x 0");
  // A late hit before the body closes sinks the health below 0 and takes no life.
  g.hit(1, BossWeakPoint::BODY);
  EXPECT_EQ(boss->health, -10);
  EXPECT_EQ(boss->lives, 0);

  g.step();
  EXPECT_EQ(boss->phase, 3);
  EXPECT_EQ(boss->action, BossActioon::DIE);
  EXPECT_FALSE(g.wf().game_playing);
  EXPECT_TRUE(boss->bodyShape()->disabled());
  EXPECT_FALSE(level->is_clue_showed);
  g.seconds(LevelBoss::kDefeatPause + 0.1);
  EXPECT_TRUE(g.wf().game_playing);
  EXPECT_FALSE(boss->visible());
  EXPECT_FALSE(level->bossBar()->visible());
  // The clue comes out and the field is cleared of monsters and props.
  EXPECT_TRUE(level->is_clue_showed);
  g.step();
  EXPECT_TRUE(level->monster_node_map.empty());
  EXPECT_TRUE(level->prop_node_map.empty());
  EXPECT_TRUE(level->completions().empty());

  Player* p = g.player(0);
  p->setLevelPosition(level->clue_node.get()->global_position());
  ASSERT_TRUE(g.game.tree.step_until([&] { return !level->clue_node.get()->visible(); }, 60));
  g.seconds(1.0);
  level->on_clue_medal_button_pressed();
  ASSERT_TRUE(g.game.tree.step_until([&] { return !level->completions().empty(); }, 180));
  EXPECT_EQ(level->completions(), std::vector<bool>{true});
}

TEST(BossTest, LosingEveryPlayerInPhaseTwoLosesTheLevel) {
  BossGame g;
  ASSERT_TRUE(g.startFight());
  g.hit(15);
  g.step();
  ASSERT_EQ(g.boss()->phase, 2);
  g.loseLastLife(0);
  g.step();
  EXPECT_EQ(g.level()->completions(), std::vector<bool>{false});
}

TEST(BossTest, PhaseOneAlternatesSummonAndTwistAndSkipsSummonsWhileFourMonstersPlay) {
  BossGame g;
  ASSERT_TRUE(g.startFight());
  Boss* boss = g.boss();
  LevelBoss* level = g.boss_level();

  boss->on_action_cycle();
  EXPECT_EQ(boss->action, BossActioon::SUMMON);
  EXPECT_FALSE(boss->attack_flag);
  EXPECT_FALSE(boss->arm(true)->visible());
  // The monsters come half a second after the summon starts, one at each place.
  g.seconds(0.4);
  EXPECT_EQ(level->monster_node_map.size(), 0u);
  g.seconds(0.2);
  ASSERT_EQ(level->monster_node_map.size(), 3u);
  EXPECT_EQ(level->monster_node_map.get("monster_1")->position().x,
            level->monsterPlaces()[0]->position().x);
  g.seconds(Boss::kSummonTime);
  EXPECT_TRUE(boss->arm(true)->visible());

  // Twist: the hands unroll at once, the swept bands hurt only after the warning, for 2 s.
  boss->on_action_cycle();
  EXPECT_EQ(boss->action, BossActioon::TWIST);
  EXPECT_TRUE(boss->twistHand(true)->visible());
  EXPECT_FALSE(active(level->twistArea(0)));
  g.seconds(0.6);
  EXPECT_TRUE(active(level->twistArea(0)));
  EXPECT_TRUE(active(level->twistArea(1)));
  EXPECT_TRUE(level->twistArea(0)->is_in_group("BossAttack"));
  g.seconds(2.0);
  EXPECT_FALSE(active(level->twistArea(0)));
  EXPECT_FALSE(boss->twistHand(true)->visible());
  EXPECT_TRUE(boss->arm(true)->visible());

  // A fourth monster: the summon cycle passes without an attack, the next one twists.
  level->monsterBorn("monster_50", MonsterType::PENGUIN, {900.0, 300.0});
  ASSERT_EQ(level->monster_node_map.size(), 4u);
  boss->on_action_cycle();
  EXPECT_EQ(boss->action, BossActioon::TWIST);  // still the last attack
  EXPECT_TRUE(boss->arm(true)->visible());
  g.seconds(1.0);
  EXPECT_EQ(level->monster_node_map.size(), 4u);
  boss->on_action_cycle();
  EXPECT_EQ(boss->action, BossActioon::TWIST);
  EXPECT_TRUE(boss->twistHand(true)->visible());

  // While play is held nothing happens and the order does not move on.
  g.wf().game_playing = false;
  const bool flag = boss->attack_flag;
  boss->on_action_cycle();
  EXPECT_EQ(boss->attack_flag, flag);
}

TEST(BossTest, TheRhythmRunsOnItsOwnEverySevenSeconds) {
  BossGame g;
  ASSERT_TRUE(g.start());
  ASSERT_EQ(g.boss()->phase, 1);
  g.seconds(kBossActionInterval - 0.2);
  EXPECT_EQ(g.boss()->action, BossActioon::IDLE);
  g.seconds(0.2);
  EXPECT_EQ(g.boss()->action, BossActioon::SUMMON);
}

TEST(BossTest, PhaseTwoRoarDropsFiveStonesAndSpraySendsBubblesBothWays) {
  BossGame g;
  ASSERT_TRUE(g.startFight());
  Boss* boss = g.boss();
  LevelBoss* level = g.boss_level();
  g.hit(10);
  g.step();
  ASSERT_EQ(boss->phase, 2);
  boss->actionTimer()->stop();

  boss->attack_flag = true;
  boss->on_action_cycle();
  EXPECT_EQ(boss->action, BossActioon::ROAR);
  EXPECT_FALSE(active(boss->weakArea(BossWeakPoint::BODY)));
  g.seconds(0.4);
  EXPECT_EQ(g.count<Stone>(), 0u);
  g.seconds(0.2);
  EXPECT_EQ(g.count<Stone>(), level->stonePlaces().size());
  g.seconds(Boss::kRoarTime);
  EXPECT_TRUE(active(boss->weakArea(BossWeakPoint::BODY)));
  g.seconds(3.0);  // every stone has fallen out of the field
  EXPECT_EQ(g.count<Stone>(), 0u);

  boss->on_action_cycle();
  EXPECT_EQ(boss->action, BossActioon::SPRAY);
  g.seconds(0.6);
  std::vector<double> directions;
  for (const auto& c : level->children())
    if (auto* b = dynamic_cast<Bubble*>(c.get())) directions.push_back(b->direction.x);
  EXPECT_EQ(directions, (std::vector<double>{-1.0, 1.0}));
  g.seconds(4.0);
  EXPECT_EQ(g.count<Bubble>(), 0u);
}

TEST(BossTest, ARemoteBossFollowsTheHostsEventsAndIgnoresBadOnes) {
  BossGame g;
  ASSERT_TRUE(g.startFight());
  Boss* boss = g.boss();
  LevelBoss* level = g.boss_level();
  // This device becomes a guest of a network game.
  g.wf().is_network_game = true;
  g.wf().is_room_host = false;
  boss->setControlMode(ControlMode::REMOTE);
  EXPECT_FALSE(boss->weakArea(BossWeakPoint::LEFT_HAND)->monitoring());

  // Its own weak areas judge nothing: a trample leaves the health alone.
  Player* p = g.player(0);
  const Vec2 weak = boss->weakArea(BossWeakPoint::RIGHT_HAND)->global_position();
  p->setLevelPosition({weak.x, weak.y - 60.0});
  g.step(2);
  EXPECT_EQ(boss->health, 100);

  // The host's events, as the hub hands them to the level.
  auto deliver = [level](std::string_view method, json data) {
    NetMessage m(method);
    m.data = std::move(data);
    level->levelSync()->receive(m);
  };
  deliver(API_BOSS_WEAK_INJURED, json{{"weak_point", 2.0}, {"player_id", ""}, {"throwable_id", ""}});
  EXPECT_EQ(boss->health, 90);
  EXPECT_DOUBLE_EQ(level->lifeBar(0)->value(), 90.0);

  deliver(API_BOSS_ACTION, json{{"action", to_int(BossActioon::TWIST)}});
  EXPECT_EQ(boss->action, BossActioon::TWIST);
  EXPECT_TRUE(boss->twistHand(false)->visible());
  g.seconds(0.6);
  EXPECT_TRUE(active(level->twistArea(1)));

  // Malformed records change nothing.
  for (const json& bad : {json{{"action", 17}}, json{{"action", "TWIST"}}, json::array(),
                          json{{"weak_point", 5}}, json{{"phase", 0}}, json{{"phase", "2"}}}) {
    deliver(API_BOSS_ACTION, bad);
    deliver(API_BOSS_WEAK_INJURED, bad);
    deliver(API_BOSS_CHANGE_PHASE, bad);
  }
  EXPECT_EQ(boss->health, 90);
  EXPECT_EQ(boss->phase, 1);

  deliver(API_BOSS_CHANGE_PHASE, json{{"phase", 2.0}});
  EXPECT_EQ(boss->phase, 2);
  EXPECT_TRUE(boss->bodyAttackArea()->is_visible_in_tree());
  EXPECT_FALSE(boss->weakArea(BossWeakPoint::BODY)->monitoring());
  EXPECT_TRUE(boss->actionTimer()->is_stopped());  // only the host keeps the rhythm
}

// --- The projectiles on their own --------------------------------------------------------------

TEST(BossProjectileTest, StoneFallsEverFasterAndIsGoneBelowTheField) {
  test::TreeFixture f;
  Node* scene = f.scene();
  auto* stone = scene->add<Stone>("Stone");
  stone->set_position({400.0, 0.0});
  EXPECT_TRUE(stone->is_in_group("BossAttack"));
  f.tree.step();
  EXPECT_DOUBLE_EQ(stone->speed, 110.0);
  EXPECT_NEAR(stone->position().y, 110.0 / 60.0, 1e-9);
  // After n frames the speed is 100 + 10n and the drop the sum of the frames' speeds.
  f.tree.step_frames(59);
  EXPECT_DOUBLE_EQ(stone->speed, 700.0);
  EXPECT_NEAR(stone->position().y, (60.0 * 100.0 + 10.0 * 60.0 * 61.0 / 2.0) / 60.0, 1e-6);
  NodeRef<Stone> ref = stone->ref<Stone>();
  ASSERT_TRUE(f.tree.step_until([&] { return !ref.get(); }, 300));
}

TEST(BossProjectileTest, BubbleFliesItsWayAndIsGoneOnceOutOfTheField) {
  struct Case {
    Vec2 sprayed;
    double x;
  };
  for (const Case& c : {Case{{-3.0, 0.0}, -1.0}, Case{{0.0, 0.0}, 1.0}, Case{{2.0, 5.0}, 1.0}}) {
    test::TreeFixture f;
    auto* bubble = f.scene()->add<Bubble>("Bubble");
    bubble->set_position({1280.0, 900.0});
    bubble->setDirection(c.sprayed);
    EXPECT_EQ(bubble->direction, (Vec2{c.x, 0.0}));
    f.tree.step_frames(60);
    EXPECT_NEAR(bubble->position().x, 1280.0 + c.x * 400.0, 1e-6);
    EXPECT_DOUBLE_EQ(bubble->position().y, 900.0);
    NodeRef<Bubble> ref = bubble->ref<Bubble>();
    ASSERT_TRUE(f.tree.step_until([&] { return !ref.get(); }, 4 * 60));
  }
}

}  // namespace
}  // namespace zk
