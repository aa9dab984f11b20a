#include <gtest/gtest.h>

#include <algorithm>

#include "element/boss.h"
#include "element/bot_sight.h"
#include "element/bubble.h"
#include "engine/core/timer.h"
#include "scene/level_boss.h"
#include "tests/level/level_fixture.h"

namespace zk {
namespace {

using test::LevelGame;

bool has(const std::vector<Rect>& rects, const Rect& r) {
  return std::any_of(rects.begin(), rects.end(), [&](const Rect& d) {
    return d.x == r.x && d.y == r.y && d.w == r.w && d.h == r.h;
  });
}

BotSight seen(LevelGame& g) {
  BotSight sight;
  EXPECT_TRUE(g.level()->botSight(LevelGame::id(0), sight));
  return sight;
}

// A partner keeps out of the boss's next attack before the warning shows it, and out of the way a
// bubble is sweeping, not only where it is now.
TEST(BossBotSight, TheNextAttackAndABubblesWayAreDangersAhead) {
  LevelGame g("level_boss", 1, 0);
  ASSERT_TRUE(g.start());
  g.step();
  auto* level = dynamic_cast<LevelBoss*>(g.level());
  ASSERT_TRUE(level && level->boss() && level->boss()->phase == 1);
  Boss* boss = level->boss();

  struct Case {
    const char* name;
    bool twist_next;
    double time_left;
    bool foreseen;
  } cases[] = {
      {"a twist in a moment", true, LevelBoss::kBotForewarning - 0.2, true},
      {"a twist later on", true, LevelBoss::kBotForewarning + 2.0, false},
      {"a summon in a moment", false, LevelBoss::kBotForewarning - 0.2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boss->attack_flag = !c.twist_next;
    boss->actionTimer()->start(c.time_left);
    const BotSight sight = seen(g);
    EXPECT_EQ(has(sight.dangers, LevelBoss::kTwistAreaLeft), c.foreseen);
    EXPECT_EQ(has(sight.dangers, LevelBoss::kTwistAreaRight), c.foreseen);
  }

  // Phase two: a spray sends a bubble each way; the left one's way runs on to its left.
  boss->actionTimer()->stop();
  boss->changePhase(2);
  boss->actionTimer()->stop();
  level->bossSprayBubbles();
  g.seconds(LevelBoss::kAttackWarning + 0.1);
  const Bubble* left = nullptr;
  for (const auto& child : level->children())
    if (auto* b = dynamic_cast<const Bubble*>(child.get()); b && b->direction.x < 0.0) left = b;
  ASSERT_TRUE(left);
  const double ahead = left->position().x - Bubble::kRadius - left->speed * LevelBoss::kBotForewarning;
  const BotSight sight = seen(g);
  EXPECT_TRUE(std::any_of(sight.dangers.begin(), sight.dangers.end(), [&](const Rect& d) {
    return std::abs(d.x - ahead) < 8.0 && d.contains(left->position());
  }));
}

}  // namespace
}  // namespace zk
