#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "element/UI/rank_row.h"
#include "element/monster.h"
#include "element/monster_pivot.h"
#include "element/player.h"
#include "element/prop.h"
#include "engine/core/timer.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/static_body.h"
#include "engine/render/animated_sprite.h"
#include "engine/render/animation_player.h"
#include "engine/render/sprite.h"
#include "engine/text/translation.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/control.h"
#include "global/global_rank.h"
#include "global/global_setting.h"
#include "scene/level_endless.h"
#include "tests/level/level_fixture.h"

namespace zk {
namespace {

using test::LevelGame;

// An endless game in English, started and playing; the people in it cannot run out of lives
// unless a test takes them away.
struct EndlessGame : LevelGame {
  explicit EndlessGame(int players = 1, int bots = 0) : LevelGame("level_endless", players, bots) {
    game.context.get<GlobalSetting>().setting.language = "en";
  }
  bool begin() {
    if (!start()) return false;
    for (auto& [id, info] : wf().player_info_map) info.lives = 1000;
    return true;
  }
  LevelEndless* endless() { return dynamic_cast<LevelEndless*>(level()); }
  GlobalRank& rank() { return game.context.get<GlobalRank>(); }
  // Takes every player out for good; the game is over on the next frame.
  void everyoneOut() {
    for (int seat = 0; seat < static_cast<int>(wf().player_info_map.size()); ++seat)
      if (level()->player_node_map.contains(id(seat))) loseLastLife(seat);
    step();
  }
  std::vector<int64_t> durations() {
    std::vector<int64_t> d;
    for (const auto& r : rank().rank_total) d.push_back(r.total_duration);
    return d;
  }
};

TEST(EndlessDurationTextTest, WholeSecondsReadAsHoursMinutesAndSeconds) {
  struct Case {
    int64_t seconds;
    const char* language;
    const char* text;
  };
  const Case cases[] = {
      {0, "en", "Duration 0s"},
      {59, "en", "Duration 59s"},
      {60, "en", "Duration 1m0s"},
      {75, "en", "Duration 1m15s"},
      {3600, "en", "Duration 1h0m0s"},
      {3605, "en", "Duration 1h0m5s"},
      {90061, "en", "Duration 25h1m1s"},
      {75, "zh", "时长 1分15秒"},
      {3605, "zh", "时长 1时0分5秒"},
      {8, "zh", "时长 8秒"},
      {75, "es", ""},
      {75, "", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LevelEndless::formatDurationText(c.seconds, c.language), c.text)
        << c.seconds << " " << c.language;
}

TEST(EndlessMonsterTest, MonstersAreToppedUpAtOnceAndOneMoreComesEachMinute) {
  EndlessGame g;
  ASSERT_TRUE(g.begin());
  LevelEndless* level = g.endless();
  g.step();
  ASSERT_EQ(level->monster_node_map.size(), 6u);

  // A monster gone is replaced in the next frame under the next number.
  level->monsterKilled("monster_3");
  EXPECT_EQ(level->monster_node_map.size(), 5u);
  g.step();
  EXPECT_EQ(level->monster_node_map.size(), 6u);
  EXPECT_TRUE(level->monster_node_map.contains("monster_7"));

  // The seventh arrives only when the first minute of play is full.
  g.seconds(59.0);
  EXPECT_EQ(level->normal_monster_num, 6);
  g.seconds(1.5);
  EXPECT_EQ(level->normal_monster_num, 7);
  EXPECT_EQ(level->monster_node_map.size(), 7u);

  // A paused game gains no monsters.
  g.game.tree.set_paused(true);
  g.seconds(70.0);
  EXPECT_EQ(level->normal_monster_num, 7);
  g.game.tree.set_paused(false);
  g.seconds(60.0);
  EXPECT_EQ(level->normal_monster_num, 8);
  EXPECT_EQ(level->monster_node_map.size(), 8u);
}

// A long game's cost follows its live monsters only: a monster beaten and replaced leaves no
// node, physics object or timer behind.
TEST(EndlessMonsterTest, BeatenMonstersLeaveNothingBehind) {
  EndlessGame g;
  ASSERT_TRUE(g.begin());
  LevelEndless* level = g.endless();
  g.step();
  struct Count {
    size_t nodes = 0, timers = 0;
    void visit(const Node* n) {
      ++nodes;
      timers += dynamic_cast<const Timer*>(n) != nullptr;
      for (const auto& c : n->children()) visit(c.get());
    }
  };
  auto take = [&] {
    Count c;
    c.visit(g.game.tree.root());
    return std::make_tuple(c.nodes, c.timers, PhysicsWorld::of(g.game.tree).object_count());
  };
  const auto before = take();
  for (int round = 0; round < 40; ++round) {
    ASSERT_FALSE(level->monster_node_map.empty());
    level->monsterKilled(level->monster_node_map.begin()->first);
    g.step();
  }
  g.step();
  ASSERT_EQ(level->monster_node_map.size(), 6u);
  EXPECT_EQ(take(), before) << "nodes, timers and physics objects";
}

TEST(EndlessMonsterTest, CrowdedFieldLeavesTheRestForLaterFrames) {
  EndlessGame g;
  ASSERT_TRUE(g.begin());
  LevelEndless* level = g.endless();
  g.step();
  level->normal_monster_num = 400;
  g.step();
  // Never more than the bounded number of draws in one frame, but the count keeps growing.
  size_t after_one = level->monster_node_map.size();
  EXPECT_GT(after_one, 6u);
  EXPECT_LE(after_one, 6u + 64u);
  g.step();
  EXPECT_GT(level->monster_node_map.size(), after_one);
}

TEST(EndlessMonsterTest, RisingMonstersStayInTheField) {
  EndlessGame g(1, 3);
  ASSERT_TRUE(g.begin());
  g.seconds(20.0);
  ASSERT_FALSE(g.level()->monster_node_map.empty());
  for (const auto& [id, ref] : g.level()->monster_node_map) {
    Monster* body = ref->getMonster();
    ASSERT_NE(body, nullptr);
    EXPECT_GT(body->levelPosition().y, 0.0) << id;  // under the lid of the sky
  }
}

// A long game's field does not fill up: past eight props the oldest untaken one blinks for a
// second and leaves, on every device alike (each applies the rule to the props it is given).
TEST(EndlessPropTest, PastEightPropsTheOldestBlinksAndLeaves) {
  EndlessGame g;
  ASSERT_TRUE(g.begin());
  LevelEndless* level = g.endless();
  auto prop = [&](int i) { return level->prop_node_map.get("prop_x" + std::to_string(i)); };
  for (int i = 1; i <= 10; ++i)
    level->generateProp("prop_x" + std::to_string(i), PropType::BONUS, ThrowableType::BANANA, {2400.0, 60.0});
  ASSERT_EQ(level->prop_node_map.size(), 10u);
  EXPECT_TRUE(prop(1)->leaving());
  EXPECT_TRUE(prop(2)->leaving());
  EXPECT_FALSE(prop(3)->leaving());
  // It blinks while it goes, and can still be met until it has gone.
  std::set<bool> shown;
  for (int f = 0; f < 30; ++f) {
    g.step();
    shown.insert(prop(1)->sprite()->visible());
  }
  EXPECT_EQ(shown.size(), 2u);
  g.seconds(0.6);
  EXPECT_EQ(prop(1), nullptr);
  EXPECT_EQ(prop(2), nullptr);
  EXPECT_FALSE(prop(3)->leaving());
  // The next one sends the next oldest off; the map forgets those that have gone.
  level->generateProp("prop_x11", PropType::LIFE, ThrowableType::BANANA, {2400.0, 60.0});
  EXPECT_EQ(level->prop_node_map.size(), 9u);
  EXPECT_TRUE(prop(3)->leaving());
  EXPECT_FALSE(prop(11)->leaving());
}

TEST(EndlessTimerTest, SurvivalTimeCountsSimulatedPlayOnly) {
  EndlessGame g;
  ASSERT_TRUE(g.begin());
  LevelEndless* level = g.endless();
  HUD* hud = level->hud();
  // Nothing was counted during the fade-in and the set-up.
  EXPECT_EQ(level->total_duration, 0);
  EXPECT_TRUE(hud->endlessTimer()->visible());
  EXPECT_EQ(hud->endlessTimerLabel()->text(), "Duration 0s");

  g.seconds(59.0);
  EXPECT_EQ(level->total_duration, 59);
  EXPECT_EQ(hud->endlessTimerLabel()->text(), "Duration 59s");

  g.game.tree.set_paused(true);
  g.seconds(30.0);
  EXPECT_EQ(level->total_duration, 59);
  g.game.tree.set_paused(false);
  g.seconds(1.0);
  EXPECT_EQ(level->total_duration, 60);
  EXPECT_EQ(hud->endlessTimerLabel()->text(), "Duration 1m0s");

  // Game over stops the count and shows it in the completion dialog.
  g.everyoneOut();
  EXPECT_FALSE(g.wf().game_playing);
  g.seconds(5.0);
  EXPECT_EQ(level->total_duration, 60);
  EXPECT_EQ(hud->rankLabel()->text(), "Duration 1m0s");
}

TEST(EndlessGameOverTest, GameEndsOnlyWhenEveryPlayerIsOut) {
  EndlessGame g(2, 0);
  ASSERT_TRUE(g.begin());
  LevelEndless* level = g.endless();
  g.record(0).score = 120;
  g.record(1).score = 35;
  g.seconds(3.0);

  g.loseLastLife(1);
  g.step(10);
  EXPECT_TRUE(g.wf().game_playing);
  EXPECT_TRUE(g.rank().rank_total.empty());
  EXPECT_FALSE(level->hud()->completeDialog()->visible());

  g.loseLastLife(0);
  g.step();
  EXPECT_FALSE(g.wf().game_playing);
  HUD* hud = level->hud();
  EXPECT_TRUE(hud->completeDialog()->visible());
  EXPECT_EQ(hud->completeLabel()->key(), "level_game_over");
  EXPECT_TRUE(hud->rankButton()->visible());
  ASSERT_EQ(g.rank().rank_total.size(), 1u);
  const RankRecord& r = g.rank().rank_total.front();
  EXPECT_EQ(r.total_duration, 3);
  EXPECT_EQ(r.total_score, 155);
  EXPECT_NE(r.record_time.find('_'), std::string::npos);
  // The first game ever leads the table; the table is on disk.
  EXPECT_TRUE(hud->newBadge()->visible());
  EXPECT_TRUE(std::filesystem::exists(g.rank().filePath()));

  // Later frames do not end it again.
  g.step(30);
  EXPECT_EQ(g.rank().rank_total.size(), 1u);
}

TEST(EndlessRankTest, BadgeGoesToTheBestTimeTiesIncludedAndTiesQueueBehind) {
  struct Case {
    int64_t duration;
    bool badge;
    std::vector<int64_t> table;  // durations after the game, in table order
    size_t place;                // where the new record lands
  };
  const Case cases[] = {
      {120, true, {120, 90, 90, 30}, 0},
      {90, true, {90, 90, 90, 30}, 2},
      {60, false, {90, 90, 60, 30}, 2},
      {0, false, {90, 90, 30, 0}, 3},
  };
  for (const Case& c : cases) {
    EndlessGame g;
    ASSERT_TRUE(g.begin());
    g.rank().rank_total = {{90, 10, "20260101_1"}, {90, 20, "20260101_2"}, {30, 0, "20260101_3"}};
    g.record(0).score = 777;
    g.endless()->total_duration = c.duration;
    g.everyoneOut();
    EXPECT_EQ(g.durations(), c.table) << c.duration;
    EXPECT_EQ(g.endless()->hud()->newBadge()->visible(), c.badge) << c.duration;
    ASSERT_LT(c.place, g.rank().rank_total.size());
    EXPECT_EQ(g.rank().rank_total[c.place].total_score, 777) << c.duration;
  }
}

TEST(EndlessRankTest, PlayAfterGameOverKeepsTheTimeAndAddsASecondRecord) {
  EndlessGame g;
  ASSERT_TRUE(g.begin());
  LevelEndless* level = g.endless();
  g.seconds(4.0);
  g.everyoneOut();
  ASSERT_EQ(g.durations(), (std::vector<int64_t>{4}));

  // Play resumes as after a rebirth by advert: the survival time stays where it stopped.
  level->hud()->completeDialog()->hide();
  level->playerBorrowLife(LevelGame::id(0));
  g.wf().game_playing = true;
  g.seconds(5.0);
  EXPECT_EQ(level->total_duration, 4);
  g.everyoneOut();
  EXPECT_EQ(g.durations(), (std::vector<int64_t>{4, 4}));
  EXPECT_TRUE(level->hud()->newBadge()->visible());
}

TEST(EndlessRankTest, RankPanelListsTheTableAndTogglesWithTheButton) {
  EndlessGame g;
  ASSERT_TRUE(g.begin());
  LevelEndless* level = g.endless();
  HUD* hud = level->hud();
  for (int64_t d : {10, 500, 75, 3605, 1}) g.rank().addRankRecord({d, d * 2, "20260101_1"});
  g.everyoneOut();  // a sixth record of 0 s

  level->on_complete_rank_button_pressed();
  EXPECT_TRUE(hud->rankPanel()->visible());
  VBoxContainer* list = hud->rankList();
  ASSERT_EQ(list->child_count(), 6u);
  // Under the table's title and the heads of its columns: time, score, date.
  EXPECT_EQ(hud->rankPanel()->title()->key(), "rank_title");
  EXPECT_FALSE(hud->rankPanel()->emptyLabel()->visible());
  const char* durations[] = {"1h0m5s", "8m20s", "1m15s", "10s", "1s", "0s"};
  const char* scores[] = {"7210", "1000", "150", "20", "2", "0"};
  const char* pictures[] = {"ui/hud/rank_1", "ui/hud/rank_2", "ui/hud/rank_3",
                            "ui/hud/rank_4", "ui/hud/rank_4", "ui/hud/rank_4"};
  for (size_t i = 0; i < 6; ++i) {
    auto* row = dynamic_cast<RankRow*>(list->child(i));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->rank_index, static_cast<int>(i));
    EXPECT_EQ(row->indexLabel()->text(), std::to_string(i + 1));
    EXPECT_EQ(row->durationLabel()->text(), durations[i]);
    EXPECT_EQ(row->scoreLabel()->text(), scores[i]);
    if (i < 5) {
      EXPECT_EQ(row->dateLabel()->text(), "1 Jan 2026, 00:00");
    }
    EXPECT_EQ(row->picture()->picture().rfind(pictures[i], 0), 0u) << row->picture()->picture();
  }
  auto* first = dynamic_cast<RankRow*>(list->child(0));
  EXPECT_TRUE(first->has_focus());
  EXPECT_EQ(first->picture()->picture(), "ui/hud/rank_1_focus.svg");

  // Sliding in from 40 px to the left.
  const double rest = hud->rankPanel()->position().x;
  g.step();
  EXPECT_LT(hud->rankPanel()->position().x, rest + 40.0);
  g.seconds(0.5);
  const double place = hud->rankPanel()->position().x;

  // Pressed again it hides; a third press lists the table afresh, in the same place.
  level->on_complete_rank_button_pressed();
  EXPECT_FALSE(hud->rankPanel()->visible());
  level->on_complete_rank_button_pressed();
  g.step();
  g.seconds(0.5);
  EXPECT_EQ(hud->rankList()->child_count(), 6u);
  EXPECT_DOUBLE_EQ(hud->rankPanel()->position().x, place);

  // Cancel closes it and hands the focus back to the completion dialog.
  g.press("ui_cancel");
  EXPECT_FALSE(hud->rankPanel()->visible());
  EXPECT_TRUE(hud->completeHomeButton()->has_focus());

  // The longest texts of a row stay inside their columns, in both languages.
  for (const char* lang : {"zh", "en"}) {
    g.game.context.get<Translation>().set_locale(lang);
    hud->rankPanel()->fill({{35999, 9999999, "20271222_235959"}}, lang);
    g.step();
    auto* row = dynamic_cast<RankRow*>(list->child(list->child_count() - 1));
    ASSERT_NE(row, nullptr);
    for (Label* l : {row->durationLabel(), row->scoreLabel(), row->dateLabel()})
      EXPECT_LE(l->text_size().x, l->size().x) << lang << " " << l->name() << ": " << l->text();
  }

  // An empty table lists nothing.
  g.rank().rank_total.clear();
  level->on_complete_rank_button_pressed();
  g.step();
  EXPECT_TRUE(hud->rankPanel()->visible());
  EXPECT_EQ(hud->rankList()->child_count(), 0u);
  EXPECT_TRUE(hud->rankPanel()->emptyLabel()->visible());
}

TEST(EndlessRankTest, GuestOfANetworkGameKeepsItsOwnTableButCannotOpenThePanel) {
  EndlessGame g(2, 0);
  g.wf().is_network_game = true;
  g.wf().is_room_host = false;
  g.wf().client_id = LevelGame::id(1);
  ASSERT_TRUE(g.start());
  LevelEndless* level = g.endless();
  g.seconds(2.0);
  // The guest never decides the end itself; the host's completion message ends it here.
  EXPECT_TRUE(g.wf().game_playing);
  level->complete_endless(false);
  EXPECT_FALSE(g.wf().game_playing);
  EXPECT_TRUE(level->hud()->rankButton()->disabled());
  ASSERT_EQ(g.durations(), (std::vector<int64_t>{2}));
  EXPECT_TRUE(std::filesystem::exists(g.rank().filePath()));
  // The message repeated does not enter the game twice.
  level->complete_endless(false);
  EXPECT_EQ(g.rank().rank_total.size(), 1u);
}

TEST(EndlessRankTest, RowLightsUpWithFocusOrMouseAndBackWhenItGoes) {
  RankRow row;
  row.setRankIndex(5);
  EXPECT_EQ(row.picture()->picture(), "ui/hud/rank_4.svg");
  row.mouse_entered.emit();
  EXPECT_EQ(row.picture()->picture(), "ui/hud/rank_4_focus.svg");
  row.mouse_exited.emit();
  EXPECT_EQ(row.picture()->picture(), "ui/hud/rank_4.svg");
  row.setRankIndex(1);
  row.focus_entered.emit();
  EXPECT_EQ(row.picture()->picture(), "ui/hud/rank_2_focus.svg");
  row.focus_exited.emit();
  EXPECT_EQ(row.picture()->picture(), "ui/hud/rank_2.svg");
}

TEST(EndlessBarTest, BarsFadeOutAtTheirEdgeAndComeBackOnTheOtherSide) {
  EndlessGame g;
  ASSERT_TRUE(g.begin());
  LevelEndless* level = g.endless();
  g.seconds(1.2);
  for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(level->spaceBar(i).body->opacity(), 1.0) << i;

  struct Case {
    int bar;
    Vec2 reset;  // the coordinate the bar comes back at (the other stays)
    bool vertical;
  };
  const Case cases[] = {
      {0, {0, 1240}, true}, {1, {0, 200}, true}, {2, {0, 0}, false}, {3, {2560, 0}, false}};
  for (const Case& c : cases) {
    const LevelEndless::SpaceBar& bar = level->spaceBar(c.bar);
    const Vec2 start = bar.body->position();
    ASSERT_TRUE(g.game.tree.step_until([&] { return bar.disappearing; }, 60 * 30)) << c.bar;
    EXPECT_EQ(bar.animation_player->current_animation(),
              "space_bar" + std::to_string(c.bar + 1) + "_disappear");
    // It keeps moving while it fades, then starts again across the field.
    g.game.tree.step_until([&] { return !bar.disappearing; }, 120);
    const Vec2 p = bar.body->position();
    const double speed = c.vertical ? LevelEndless::kSlowBarSpeed : LevelEndless::kFastBarSpeed;
    if (c.vertical) {
      EXPECT_NEAR(p.y, c.reset.y, speed * 2.0 / 60.0) << c.bar;
      EXPECT_DOUBLE_EQ(p.x, start.x);
    } else {
      EXPECT_NEAR(p.x, c.reset.x, speed * 2.0 / 60.0) << c.bar;
      EXPECT_DOUBLE_EQ(p.y, start.y);
    }
    EXPECT_EQ(bar.animation_player->current_animation(),
              "space_bar" + std::to_string(c.bar + 1) + "_appear");
  }

  // Bars stand still while the game is paused.
  const Vec2 before = level->spaceBar(2).body->position();
  g.game.tree.set_paused(true);
  g.seconds(2.0);
  EXPECT_EQ(level->spaceBar(2).body->position(), before);
}

TEST(EndlessBarTest, RisingBarCarriesAPlayerStandingOnIt) {
  EndlessGame g;
  ASSERT_TRUE(g.begin());
  LevelEndless* level = g.endless();
  level->normal_monster_num = 0;
  level->removeMonsters();
  g.seconds(1.2);
  const LevelEndless::SpaceBar& bar = level->spaceBar(0);
  PlayerPivot* pivot = level->player_node_map.get(LevelGame::id(0));
  ASSERT_NE(pivot, nullptr);
  Player* body = pivot->getPlayer();
  const Vec2 above = bar.body->position() + Vec2{0.0, -100.0};
  body->set_position(above - pivot->position());
  g.seconds(2.0);
  // Resting on the bar's top and risen with it.
  const double bar_y = bar.body->position().y;
  EXPECT_LT(body->levelPosition().y, bar_y);
  EXPECT_GT(body->levelPosition().y, bar_y - 120.0);
  EXPECT_LT(body->levelPosition().y, above.y - 100.0);
}

}  // namespace
}  // namespace zk
