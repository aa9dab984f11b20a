/*
 * Checks the play choices from the command line to the running level. One test feeds the parser
 * accepted and refused values; the other boots real levels through LevelGame and reads the result
 * from the players in their seats.
 */
#include <gtest/gtest.h>

#include "element/player.h"
#include "element/player_pivot.h"
#include "engine/core/files.h"
#include "global/global_choices.h"
#include "scene/base_level.h"
#include "tests/workflow/game_fixture.h"

namespace zk::test {
namespace {

TEST(ChoiceOptions, CommandLineTakesEachChoiceAndRefusesOthers) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
  } cases[] = {
      {{"--bot-skill", "partner"}, true},      {{"--bot-skill", "classic"}, true},
      {{"--bot-skill", "genius"}, false},      {{"--bot-skill"}, false},
      {{"--friendly-fire", "off"}, true},      {{"--friendly-fire", "no"}, false},
      {{"--handling", "responsive"}, true},    {{"--handling", "fast"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
    std::string error;
    auto cl = CommandLine::parse(c.args, error);
    // Result and error must agree: an accepted line leaves the error empty, a refused one gives no
    // value and fills it.
    EXPECT_EQ(cl.has_value(), c.ok);
    EXPECT_EQ(error.empty(), c.ok);
  }
  for (const char* option : {"--bot-skill", "--friendly-fire", "--handling"})
    EXPECT_NE(CommandLine::usage().find(option), std::string::npos) << option;
}

// Boots a level and steps up to 1200 frames until it is ready. Running out of frames raises no
// failure here, so a test has to check level_ready itself.
struct LevelGame : GameFixture {
  explicit LevelGame(std::vector<std::string> args) : GameFixture(options(std::move(args))) {
    settle();
    tree.step_until([this] { return level() && level()->level_ready; }, 1200);
  }
  // Static because it runs before the base class is constructed. Arguments that do not parse fall
  // back to a default CommandLine.
  static CommandLine options(std::vector<std::string> args) {
    std::string error;
    auto cl = CommandLine::parse(args, error);
    return cl.value_or(CommandLine{});
  }
  BaseLevel* level() { return dynamic_cast<BaseLevel*>(tree.current_scene()); }
  // Needs a current level; gives null when the seat has no player.
  Player* seat(int i) {
    PlayerPivot* p = level()->player_node_map.get("zephyrkin_" + std::to_string(i));
    return p ? p->body() : nullptr;
  }
};

TEST(ChoiceOptions, TheLevelPlaysByTheChoicesOfTheRunAndTheFileKeepsThePlayersOwn) {
  // One player and two bots fill seats 0, 1 and 2 in that order.
  LevelGame g({"--scene", "level1_1", "--players", "1", "--bots", "2", "--cutscene", "off", "--bot-skill",
               "partner", "--handling", "responsive", "--friendly-fire", "off"});
  ASSERT_TRUE(g.level() && g.level()->level_ready);
  ASSERT_TRUE(g.seat(0) && g.seat(1) && g.seat(2));
  EXPECT_FALSE(g.seat(0)->is_bot);
  EXPECT_EQ(g.seat(0)->handling, Handling::RESPONSIVE);
  for (int bot : {1, 2}) {
    EXPECT_TRUE(g.seat(bot)->is_bot);
    EXPECT_EQ(g.seat(bot)->bot_skill, BotSkill::PARTNER);
    EXPECT_EQ(g.seat(bot)->handling, Handling::CLASSIC);  // a bot's seat keeps the classic body
  }
  EXPECT_FALSE(g.level()->friendlyFire());
  // The choices came from the command line, so the run must not have written them to the choices
  // file.
  EXPECT_FALSE(files::exists(g.context.get<GlobalChoices>().filePath()));

  LevelGame plain({"--scene", "level1_1", "--players", "1", "--bots", "1", "--cutscene", "off"});
  ASSERT_TRUE(plain.seat(1));
  EXPECT_EQ(plain.seat(1)->bot_skill, BotSkill::CLASSIC);
  EXPECT_EQ(plain.seat(0)->handling, Handling::CLASSIC);
  EXPECT_TRUE(plain.level()->friendlyFire());
}

}  // namespace
}  // namespace zk::test
