#include <gtest/gtest.h>

#include <vector>

#include "element/net_sender.h"
#include "global/game_workflow.h"
#include "scene/level_sync.h"
#include "tests/level/level_fixture.h"

namespace zk {
namespace {

using test::LevelGame;

// Stands in for the network hub: keeps every whole message the level hands it.
struct KeptMessages : NetSender {
  std::vector<NetMessage> messages;
  void sendMessage(const NetMessage& message) override { messages.push_back(message); }
  void send(const std::string&, nlohmann::ordered_json) override {}
};

// Where a change for every device is made: here at once in a local game; only sent (with its
// record) in a network game; on a guest cut off from its room, here for what it may do alone and
// nowhere for the rest (nothing is sent without a room).
TEST(ActHereOrSendTest, ActsHereSendsOrWaitsByGameAndConnection) {
  enum class Game { kLocal, kNetwork, kCutOffGuest };
  struct Case {
    Game game;
    BaseLevel::CutOff cut_off;
    bool acts;
    bool sends;
  };
  const Case cases[] = {
      {Game::kLocal, BaseLevel::CutOff::kWaits, true, false},
      {Game::kLocal, BaseLevel::CutOff::kActsAlone, true, false},
      {Game::kNetwork, BaseLevel::CutOff::kWaits, false, true},
      {Game::kNetwork, BaseLevel::CutOff::kActsAlone, false, true},
      {Game::kCutOffGuest, BaseLevel::CutOff::kWaits, false, false},
      {Game::kCutOffGuest, BaseLevel::CutOff::kActsAlone, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.game) * 2 + static_cast<int>(c.cut_off));
    LevelGame g("level1_1", 1, 0);
    ASSERT_TRUE(g.start());
    KeptMessages kept;
    g.game.context.provide<NetSender>(&kept);
    if (c.game != Game::kLocal) {
      g.wf().is_network_game = true;
      g.wf().is_room_host = c.game == Game::kNetwork;
    }
    if (c.game == Game::kCutOffGuest) {
      g.level()->levelSync()->onNotifyClientNetDisconnected();
      ASSERT_TRUE(g.level()->levelSync()->connectionLost());
    }
    kept.messages.clear();
    int acted = 0;
    g.level()->actHereOrSend(c.cut_off, API_COMPLETE, [&] { ++acted; }, GameCompleteData{true});
    EXPECT_EQ(acted, c.acts ? 1 : 0);
    ASSERT_EQ(kept.messages.size(), c.sends ? 1u : 0u);
    if (c.sends) {
      EXPECT_EQ(kept.messages[0].method, API_COMPLETE);
      auto record = kept.messages[0].payload<GameCompleteData>();
      ASSERT_TRUE(record);
      EXPECT_TRUE(record->is_win);
    }
    g.game.context.provide<NetSender>(nullptr);
  }
}

}  // namespace
}  // namespace zk
