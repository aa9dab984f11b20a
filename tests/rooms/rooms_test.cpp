#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "engine/text/label.h"
#include "engine/ui/texture_button.h"
#include "engine/ui/line_edit.h"
#include "network/enet_server.h"
#include "network/udp_peer.h"
#include "network/websocket_server.h"
#include "scene/lobby_seat_card.h"
#include "tests/rooms/room_fixture.h"

namespace zk {
namespace {

using test::Room;
using test::RoomDevice;

class RoomsTest : public ::testing::TestWithParam<NetworkType> {};

std::set<PlayerType> types_of(RoomDevice& d) {
  std::set<PlayerType> s;
  for (const auto& [id, pick] : d.workflow().player_pick_map) s.insert(pick.player_type);
  return s;
}

TEST_P(RoomsTest, FourSeatsFillAFifthIsRefusedAndAFreedSeatIsTakenAgain) {
  Room room(GetParam(), 5);
  RoomDevice& host = room[0];
  ASSERT_TRUE(room.open(host));
  EXPECT_EQ(host.own_type(), PlayerType::P1);
  EXPECT_TRUE(host.node("UI/RoomPanel/PlayerCard1/HostMark")->visible());

  // The first guest finds the room by the search.
  RoomDevice& g1 = room[1];
  g1.button("UI/RoomEntryPanel/JoinRoomButton")->press();
  ASSERT_TRUE(room.until([&] { return !g1.lobby().room_info_list.empty(); }));
  EXPECT_EQ(g1.lobby().room_info_list[0].ip, "127.0.0.1");
  EXPECT_EQ(g1.lobby().room_info_list[0].port, host.room_cell().server_port);
  g1.button("UI/RoomScanPanel/JoinButton")->press();
  ASSERT_TRUE(room.until([&] { return g1.stage() == LobbyPanelStage::ROOM && !g1.lobby().is_transferring(); }));

  // Two more by address.
  ASSERT_TRUE(room.join(room[2], room.address(host)));
  ASSERT_TRUE(room.join(room[3], room.address(host)));
  ASSERT_TRUE(room.until([&] {
    for (int i = 0; i < 4; ++i)
      if (room[i].seats() != 4) return false;
    return true;
  }));
  std::set<PlayerType> all{PlayerType::P1, PlayerType::P2, PlayerType::P3, PlayerType::P4};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(types_of(room[i]), all) << "device " << i;
    // Every device shows its own seat as current and the others' cards disabled.
    for (int k = 0; k < 4; ++k) {
      auto* card = room[i].node<LobbySeatCard>("UI/RoomPanel/PlayerCard" + std::to_string(k + 1));
      EXPECT_TRUE(card->visible());
      bool own = static_cast<int>(room[i].own_type()) == k;
      EXPECT_EQ(card->current_mark()->visible(), own);
      EXPECT_EQ(card->character_button()->disabled(), !own);
    }
  }
  EXPECT_FALSE(room[1].node("UI/RightButton")->visible());  // only the host starts

  // A fifth device is refused and gets no seat.
  RoomDevice& g4 = room[4];
  EXPECT_FALSE(room.join(g4, room.address(host)));
  EXPECT_EQ(g4.stage(), LobbyPanelStage::ROOM_DIRECT);
  EXPECT_EQ(g4.node<Label>("UI/RoomDirectPanel/InputReminderLabel")->key(), "lobby_join_fail_full_warning");
  EXPECT_EQ(host.seats(), 4u);
  EXPECT_TRUE(room.logged("reject join room request because room is full"));

  // The second guest leaves: it goes back, its card hides elsewhere, the others stay.
  PlayerType freed = room[2].own_type();
  room.leave(room[2]);
  ASSERT_TRUE(room.until([&] { return room[2].stage() == LobbyPanelStage::ROOM_DIRECT && host.seats() == 3; }));
  ASSERT_TRUE(room.until([&] { return room[1].seats() == 3 && room[3].seats() == 3; }));
  auto card_name = "UI/RoomPanel/PlayerCard" + std::to_string(to_int(freed) + 1);
  EXPECT_FALSE(room[1].node(card_name)->visible());
  EXPECT_EQ(room[1].stage(), LobbyPanelStage::ROOM);
  // Its seat type goes to the next join.
  g4.workflow().hub().disconnectFromServer();
  ASSERT_TRUE(room.join(g4, room.address(host)));
  EXPECT_EQ(g4.own_type(), freed);
  ASSERT_TRUE(room.until([&] { return room[1].seats() == 4; }));
}

TEST_P(RoomsTest, TheHostLeavingSendsEveryoneBack) {
  Room room(GetParam(), 3);
  RoomDevice& host = room[0];
  ASSERT_TRUE(room.open(host));
  ASSERT_TRUE(room.join(room[1], room.address(host)));
  ASSERT_TRUE(room.join(room[2], room.address(host)));
  room.leave(host);
  ASSERT_TRUE(room.until([&] {
    return host.stage() == LobbyPanelStage::GAME_ENTRY && room[1].stage() == LobbyPanelStage::ROOM_DIRECT &&
           room[2].stage() == LobbyPanelStage::ROOM_DIRECT;
  }));
  EXPECT_TRUE(host.workflow().player_pick_map.empty());
  // The host's room is closed when its panel clears the room; the guests are not connected.
  ASSERT_TRUE(room.until([&] { return !host.workflow().is_room_host; }));
  EXPECT_FALSE(room[1].workflow().hub().is_client_connected);
  EXPECT_FALSE(room[2].workflow().hub().is_client_connected);
}

// A guest whose own progress has the pig asks for it in a room whose host has not unlocked it:
// the room refuses and answers with its state, and the guest's card and seat follow the room.
TEST_P(RoomsTest, ARefusedCharacterChangeLeavesTheGuestWithTheRoomsChoice) {
  Room room(GetParam(), 2);
  RoomDevice& host = room[0];
  ASSERT_TRUE(room.open(host));
  RoomDevice& g = room[1];
  ASSERT_TRUE(room.join(g, room.address(host)));
  g.context.get<GlobalProgress>().progress.game_plus = true;
  const std::string id = g.workflow().client_id;
  const CharacterType kept = host.workflow().player_pick_map.at(id).character_type;
  g.lobby().chooseCharacterType(g.own_type(), CharacterType::PIG);
  ASSERT_TRUE(room.until([&] { return g.workflow().player_pick_map.at(id).character_type == kept; }));
  EXPECT_EQ(g.node<LobbySeatCard>("UI/RoomPanel/PlayerCard" + std::to_string(to_int(g.own_type()) + 1))->character(), kept);
  EXPECT_EQ(host.workflow().player_pick_map.at(id).character_type, kept);
}

TEST_P(RoomsTest, AGuestThatComesBackKeepsItsSeat) {
  Room room(GetParam(), 3);
  RoomDevice& host = room[0];
  ASSERT_TRUE(room.open(host));
  ASSERT_TRUE(room.join(room[1], room.address(host)));
  ASSERT_TRUE(room.join(room[2], room.address(host)));
  RoomDevice& g = room[1];
  PlayerType seat = g.own_type();
  GameWorkflow& wf = g.workflow();
  if (GetParam() == NetworkType::WEBSOCKET) {
    // The host drops the guest's connection; the guest's hub reconnects by itself.
    int channel = 0;
    for (const auto& [ch, id] : host.workflow().hub().client_session_map)
      if (id == wf.client_id) channel = ch;
    ASSERT_NE(channel, 0);
    host.workflow().hub().net_server->Disconnect(channel);
    ASSERT_TRUE(room.until([&] { return room.logged("GameWorkflow on_reconnect_server"); }));
  } else if (GetParam() == NetworkType::ENET) {
    wf.hub().disconnectFromServer();
    room.frames(5);
    wf.hub().connectServer("127.0.0.1", host.room_cell().server_port);
  } else {
    // A new socket: the old one is silent long enough to count as gone.
    wf.hub().stopUdpClient();
    room.frames(60 * 4);
    ASSERT_TRUE(wf.hub().startUdpClient(0));
    g.lobby().sendJoinRoom();
  }
  ASSERT_TRUE(room.until([&] {
    return room.logged("takes its seat again") && host.seats() == 3 && wf.hub().is_client_connected;
  }));
  EXPECT_EQ(host.workflow().player_pick_map.at(wf.client_id).player_type, seat);
  EXPECT_EQ(g.stage(), LobbyPanelStage::ROOM);
  EXPECT_EQ(types_of(host).size(), 3u);
}

TEST_P(RoomsTest, APortInUseMovesTheRoomToTheNext) {
  Room room(GetParam(), 2);
  RoomDevice& host = room[0];
  // Another program holds the first port.
  WebSocketServer ws;
  EnetServer enet;
  UdpPeer udp;
  int taken = 0;
  switch (GetParam()) {
    case NetworkType::WEBSOCKET: ASSERT_TRUE(ws.Start(0, "127.0.0.1")); taken = ws.port(); break;
    case NetworkType::ENET: ASSERT_TRUE(enet.Start(0, 1, "127.0.0.1")); taken = enet.port(); break;
    case NetworkType::UDP: ASSERT_TRUE(udp.Listen(0, "127.0.0.1")); taken = udp.port(); break;
  }
  host.room_cell().server_port = taken;
  ASSERT_TRUE(room.open(host));
  EXPECT_GT(host.room_cell().server_port, taken);
  EXPECT_EQ(host.workflow().room_info.port, host.room_cell().server_port);
  EXPECT_TRUE(room.logged("RoomCell game server start failed, maybe exist conflict port: " + std::to_string(taken)));
  ASSERT_TRUE(room.join(room[1], room.address(host)));
}

TEST_P(RoomsTest, TheHostsStartTakesEveryDeviceIntoTheLevel) {
  Room room(GetParam(), 4);
  RoomDevice& host = room[0];
  ASSERT_TRUE(room.open(host));
  for (int i = 1; i < 4; ++i) ASSERT_TRUE(room.join(room[i], room.address(host)));
  ASSERT_TRUE(room.until([&] { return room[3].seats() == 4; }));
  host.button("UI/RightButton")->press();
  ASSERT_TRUE(room.until([&] {
    for (int i = 0; i < 4; ++i)
      if (room[i].workflow().cur_game_scene != GameScene::LEVEL0) return false;
    return true;
  }));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(room[i].workflow().player_pick_map.size(), 4u);
}

// The start reaches a guest whose screen is still fading (it closes its settings just then): the
// guest keeps the start and goes into the level once the fade has ended.
TEST_P(RoomsTest, AStartThatMeetsAGuestsTransitionIsKept) {
  Room room(GetParam(), 2);
  RoomDevice& host = room[0];
  RoomDevice& guest = room[1];
  ASSERT_TRUE(room.open(host));
  ASSERT_TRUE(room.join(guest, room.address(host)));
  ASSERT_TRUE(room.until([&] { return host.seats() == 2 && guest.seats() == 2; }));
  ASSERT_TRUE(guest.workflow().transferScene(GameScene::SETTING, true));
  guest.settle();
  ASSERT_TRUE(guest.workflow().transferScene(GameScene::LOBBY, true));
  ASSERT_TRUE(guest.transition().is_running());
  host.button("UI/RightButton")->press();
  // The guest's frames stand still, so its fade cannot end before the start is there: only its
  // network is read.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!guest.lobby().enterGamePending() && std::chrono::steady_clock::now() < end) {
    host.tree.step();
    guest.workflow().hub().pollNetwork();
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  ASSERT_TRUE(guest.lobby().enterGamePending());
  EXPECT_TRUE(guest.transition().is_running());
  EXPECT_EQ(guest.workflow().cur_game_scene, GameScene::LOBBY);
  ASSERT_TRUE(room.until([&] {
    return host.workflow().cur_game_scene == GameScene::LEVEL0 && guest.workflow().cur_game_scene == GameScene::LEVEL0;
  }));
  EXPECT_TRUE(room.logged("Lobby enterGame, waits for the running transition"));
}

// Every device plays with its own first seat's keys: its own card names those (not the keys of
// the seat type it got), and the cards of the other devices' players name none.
TEST_P(RoomsTest, EachDeviceCardNamesOnlyItsOwnKeys) {
  Room room(GetParam(), 3);
  RoomDevice& host = room[0];
  ASSERT_TRUE(room.open(host));
  for (int i = 1; i < 3; ++i) ASSERT_TRUE(room.join(room[i], room.address(host)));
  ASSERT_TRUE(room.until([&] { return room[0].seats() == 3 && room[1].seats() == 3 && room[2].seats() == 3; }));
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    room[i].tree.step();  // the cards refresh their lines each frame
    for (int k = 0; k < 3; ++k) {
      auto* card = room[i].node<LobbySeatCard>("UI/RoomPanel/PlayerCard" + std::to_string(k + 1));
      Label* line = card->controls_label();
      if (static_cast<int>(room[i].own_type()) == k) {
        EXPECT_NE(line->text().find("J"), std::string::npos) << line->text();
        EXPECT_NE(line->text().find("K"), std::string::npos) << line->text();
        EXPECT_EQ(line->text().find("F"), std::string::npos) << line->text();
      } else {
        EXPECT_EQ(line->key(), "lobby_controls_remote");
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Transports, RoomsTest,
                         ::testing::Values(NetworkType::WEBSOCKET, NetworkType::ENET, NetworkType::UDP),
                         [](const auto& info) { return test::transport_name(info.param); });

}  // namespace
}  // namespace zk
