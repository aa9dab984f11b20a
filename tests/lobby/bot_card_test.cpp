/*
 * Turns seat 2 into a bot on the room panel and follows its skill from the switch on the card into
 * GlobalChoices and then into a second GlobalChoices over the same data folder. The steps build on
 * one another, since the switch takes keys only once the card shows it.
 */
#include <gtest/gtest.h>

#include "engine/ui/check_box.h"
#include "engine/ui/choice_switch.h"
#include "engine/ui/focus_manager.h"
#include "global/global_choices.h"
#include "global/global_util.h"
#include "lobby_fixture.h"

namespace zk::test {
namespace {

TEST(LobbyBotCard, ABotSeatShowsItsSkillAndLeftOrRightSwitchesAndKeepsIt) {
  {
    LobbyFixture g;
    g.press("UI/GameEntryPanel/SelectLevelButton");
    g.press("UI/RightButton");
    g.press("UI/RoomPanel/AddPlayerButton2");
    const std::string card = "UI/RoomPanel/PlayerCard2/";
    auto* skill = g.node<ChoiceSwitch>(card + "BotSkillSwitch");
    EXPECT_FALSE(skill->is_visible_in_tree());  // a person's card shows the keys
    EXPECT_TRUE(g.shown(card + "ControlsLabel"));

    g.button(card + "BotToggleFrame/BotToggleButton")->press();
    g.seconds(0.1);
    ASSERT_TRUE(skill->is_visible_in_tree());
    EXPECT_FALSE(g.shown(card + "ControlsLabel"));
    EXPECT_EQ(skill->value(), "lobby_bot_classic");

    skill->grab_focus();
    g.tap("ui_right");
    EXPECT_EQ(g.context.get<FocusManager>().focused(), skill);  // the focus stays on the switch
    EXPECT_EQ(skill->value(), "lobby_bot_partner");
    EXPECT_EQ(g.context.get<GlobalChoices>().botSkill(PlayerType::P2), BotSkill::PARTNER);
    g.tap("ui_left");
    g.tap("ui_left");
    EXPECT_EQ(skill->value(), "lobby_bot_partner");  // two choices: round and back
    g.tap("ui_up");
    EXPECT_NE(g.context.get<FocusManager>().focused(), skill);

    // Kept for the next game beside the settings.
    GlobalChoices again(g.data_dir, g.context.get<GlobalUtil>());
    // This object shares only the folder with the first one, so PARTNER for seat 2 must have come
    // from storage. Seat 3 was not touched and still reads CLASSIC, which shows that the skill is
    // kept per seat.
    again.loadChoices();
    EXPECT_EQ(again.botSkill(PlayerType::P2), BotSkill::PARTNER);
    EXPECT_EQ(again.botSkill(PlayerType::P3), BotSkill::CLASSIC);
  }
}

}  // namespace
}  // namespace zk::test
