/*
 * Checks how GlobalChoices keeps the bot skill and handling of each seat and the friendly fire
 * switch in game_choices.json. Loading is tested on a new object over the fixture's directory, so
 * its values come from the defaults and the file alone. Damaged content, an older file and the
 * choice of hint keys are covered too.
 */
#include "global/global_choices.h"

#include "engine/text/translation.h"
#include "persist_fixture.h"

namespace zk {
namespace {

struct ChoicesStoreTest : test::PersistFixture {};

TEST_F(ChoicesStoreTest, DefaultsAreTheClassicGameAndChoicesReadBack) {
  GlobalChoices first(dir, util);
  first.loadChoices();
  for (int seat = 0; seat < kMaxMultiplayerNum; ++seat) {
    EXPECT_EQ(first.botSkill(static_cast<PlayerType>(seat)), BotSkill::CLASSIC);
    EXPECT_EQ(first.seatHandling(static_cast<PlayerType>(seat)), Handling::CLASSIC);
  }
  EXPECT_TRUE(first.friendly_fire);
  EXPECT_FALSE(files::exists(path("game_choices.json")));  // nothing chosen, nothing written

  // Index 2 is seat P3 and index 0 is P1, as the reads further down show.
  first.bot_skill[2] = BotSkill::PARTNER;
  first.handling[0] = Handling::RESPONSIVE;
  first.friendly_fire = false;
  ASSERT_TRUE(first.saveChoices());
  // Compared as text, so the key order and the spacing count too, and seats left at their default
  // are written as well.
  EXPECT_EQ(read("game_choices.json"),
            R"({"bot_skill":["classic","classic","partner","classic"],)"
            R"("handling":["responsive","classic","classic","classic"],"friendly_fire":false})");
  GlobalChoices again(dir, util);
  again.loadChoices();
  EXPECT_EQ(again.botSkill(PlayerType::P3), BotSkill::PARTNER);
  EXPECT_EQ(again.seatHandling(PlayerType::P1), Handling::RESPONSIVE);
  EXPECT_FALSE(again.friendly_fire);
}

TEST_F(ChoicesStoreTest, ADamagedFileIsSetAsideAndWhatCanBeReadIsKept) {
  // Damage costs only what cannot be read: the unknown word stands at P3, so P2 keeps partner, and
  // friendly_fire stays false beside a faulty list.
  struct Case {
    const char* name;
    const char* text;
    BotSkill p2_skill;
    bool friendly_fire;
  } cases[] = {
      {"not JSON", "{\"bot_skill\": [", BotSkill::CLASSIC, true},
      {"an unknown skill", R"({"bot_skill":["classic","partner","genius","classic"],"friendly_fire":false})",
       BotSkill::PARTNER, false},
      {"a short list", R"({"bot_skill":["partner"],"friendly_fire":false})", BotSkill::CLASSIC, false},
      {"friendly fire as text", R"({"bot_skill":["classic","partner","classic","classic"],"friendly_fire":"no"})",
       BotSkill::PARTNER, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Files set aside by an earlier row would spoil the count of one below.
    for (const auto& bad : set_aside()) std::filesystem::remove(path(bad));
    write("game_choices.json", c.text);
    GlobalChoices choices(dir, util);
    choices.loadChoices();
    EXPECT_EQ(choices.botSkill(PlayerType::P2), c.p2_skill);
    EXPECT_EQ(choices.friendly_fire, c.friendly_fire);
    EXPECT_EQ(set_aside().size(), 1u);
    EXPECT_TRUE(logged("GlobalChoices loadChoices"));
  }
  // A file from before a key was known keeps that key's default without complaint.
  for (const auto& bad : set_aside()) std::filesystem::remove(path(bad));
  write("game_choices.json", R"({"bot_skill":["classic","partner","classic","classic"]})");
  GlobalChoices older(dir, util);
  older.loadChoices();
  EXPECT_EQ(older.botSkill(PlayerType::P2), BotSkill::PARTNER);
  EXPECT_TRUE(older.friendly_fire);
  // A missing key is not damage, so the file stays where it is.
  EXPECT_TRUE(set_aside().empty());
}

TEST_F(ChoicesStoreTest, HintsTellTheResponsiveWayWhereTheTableHasIt) {
  Translation tr;
  tr.add("hint_fly", "zh", "a");
  tr.add("hint_fly_responsive", "zh", "b");
  // This hint gets no responsive entry, so its lookup must fall back to the plain key.
  tr.add("hint_drop", "zh", "c");
  EXPECT_EQ(GlobalChoices::handlingKey("hint_fly", Handling::RESPONSIVE, &tr), "hint_fly_responsive");
  EXPECT_EQ(GlobalChoices::handlingKey("hint_fly", Handling::CLASSIC, &tr), "hint_fly");
  EXPECT_EQ(GlobalChoices::handlingKey("hint_drop", Handling::RESPONSIVE, &tr), "hint_drop");
}

}  // namespace
}  // namespace zk
