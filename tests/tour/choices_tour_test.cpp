/*
 * Walks through the lobby and the settings in English and Chinese and takes a picture at each
 * stop, to show bot cards, friendly fire and key handling. It works the real controls by path, by
 * pressing, accepting or focusing them, and lets game time run between steps so the next control
 * is in place before it is used.
 */
#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/choice_switch.h"
#include "global/game_workflow.h"
#include "global/setting.h"
#include "tests/tour/tour_fixture.h"

namespace zk::test {
namespace {

// The bot cards with their skills, and the settings' friendly-fire row and handling row.
TEST(Tour, BotCardsAndTheChoicesInTheSettings) {
  ZK_TOUR_ONLY();
  for (const char* lang : {"en", "zh"}) {
    TourGame g("lobby", lang);
    g.game.settle();
    auto* lobby = g.game.tree.current_scene();
    g.accept(lobby->find_as<Control>("UI/GameEntryPanel/SelectLevelButton"));
    g.seconds(0.8);
    g.accept(lobby->find_as<Control>("UI/RightButton"));
    g.seconds(0.8);
    // Seat 2 stays a person, seat 3 becomes a bot with a changed skill and seat 4 a bot with the
    // default one, so one picture shows all three cards.
    for (int seat : {2, 3, 4}) {
      const std::string card = "UI/RoomPanel/PlayerCard" + std::to_string(seat);
      lobby->find_as<BaseButton>("UI/RoomPanel/AddPlayerButton" + std::to_string(seat))->press();
      g.seconds(0.2);
      if (seat == 2) continue;  // a person beside two bots
      lobby->find_as<BaseButton>(card + "/BotToggleFrame/BotToggleButton")->press();
      g.seconds(0.2);
      if (seat == 3) {
        auto* skill = lobby->find_as<ChoiceSwitch>(card + "/BotSkillSwitch");
        skill->grab_focus();
        g.tap("ui_right");  // a partner; seat 4 stays classic
      }
    }
    g.seconds(0.5);
    g.shot("lobby_bot_cards");

    g.game.workflow().transferScene(GameScene::SETTING, true);
    g.game.settle();
    auto& s = g.game.context.get<Setting>();
    s.find_as<Control>("UI/SettingPanel/FriendlyFireItem/FriendlyFireCheckButton")->grab_focus();
    g.seconds(0.2);
    g.shot("settings_friendly_fire");
    g.accept(s.find_as<Control>("UI/SettingPanel/KeyButton"));
    g.seconds(0.3);
    auto* handling = s.find_as<ChoiceSwitch>("UI/KeyPanel/KeyTable/Handling0");
    // The tap is a plain input action, so the switch has to hold the focus first.
    handling->grab_focus();
    g.tap("ui_right");
    g.seconds(0.2);
    g.shot("settings_handling");
  }
}

}  // namespace
}  // namespace zk::test
