/*
 * Plays the lobby through its buttons and input actions, from the first panel to a started level,
 * and checks the panels, the focus and the shared GameWorkflow. Each test builds its own
 * LobbyFixture, which sets the progress before it enters the lobby. Pressing through the fixture
 * also steps 0.6 seconds of frames, while tapping an action steps just two, so taps that start a
 * slide are followed by an explicit wait. Seats are kept in player_pick_map under client ids such
 * as zephyrkin_0, and a started level holds its player records in player_info_map.
 */
#include <gtest/gtest.h>

#include "element/UI/rank_row.h"
#include "element/UI/rank_table.h"
#include "engine/core/timer.h"
#include "engine/input/actions.h"
#include "engine/ui/check_box.h"
#include "engine/ui/focus_manager.h"
#include "engine/ui/texture_button.h"
#include "engine/input/input_event.h"
#include "engine/ui/box_container.h"
#include "global/global_rank.h"
#include "global/global_setting.h"
#include "global/setting.h"
#include "global/room_cell.h"
#include "scene/lobby_button.h"
#include "scene/lobby_seat_card.h"
#include "tests/lobby/lobby_fixture.h"

namespace zk {
namespace {

using test::LobbyFixture;

// Keeps the map's own iteration order instead of sorting, so a comparison with the result checks
// the order of the seats as well as which ones are taken.
std::vector<PlayerType> seat_order(const GameWorkflow& wf) {
  std::vector<PlayerType> out;
  for (auto& [id, pick] : wf.player_pick_map) out.push_back(pick.player_type);
  return out;
}

TEST(LobbyTest, OpensOnGameChoiceAndBackReturnsHome) {
  LobbyFixture g;
  Lobby& lobby = g.lobby();
  EXPECT_EQ(lobby.cur_panel_stage, LobbyPanelStage::GAME_ENTRY);
  EXPECT_TRUE(g.shown("UI/BackButton"));
  EXPECT_FALSE(g.shown("UI/LeftButton"));
  EXPECT_TRUE(g.button("UI/GameEntryPanel/StoryButton")->has_focus());

  // Going back from the first panel is refused; the back button leaves the lobby.
  lobby.transferPanelBack();
  // The one entry left is the opening panel itself. If the refused step had popped it, the stack
  // would be empty and the lobby would have no current panel to return to.
  EXPECT_EQ(lobby.navigate_panel_stage_stack.size(), 1u);
  g.press("UI/BackButton");
  g.settle();
  EXPECT_EQ(g.workflow().cur_game_scene, GameScene::HOME);
  EXPECT_EQ(g.tree.current_scene()->name(), "Home");
}

// Checks three points of progress: at LEVEL0 only level 0 is open and endless is locked, at
// LEVEL1_3 the first four levels and endless are open, and at LEVEL_BOSS nothing is locked. A
// fresh fixture is needed per case because the progress is set before the lobby is entered.
TEST(LobbyTest, LocksFollowTheProgress) {
  struct Case {
    GameScene max_level;
    bool endless_locked;
    std::vector<std::string> open;  // the open level buttons
  };
  const std::vector<std::string> all{"0", "1_1", "1_2", "1_3", "2_1", "2_2", "2_3", "3_1", "3_2", "3_3", "boss"};
  for (const Case& c : {Case{GameScene::LEVEL0, true, {"0"}}, Case{GameScene::LEVEL1_3, false, {"0", "1_1", "1_2", "1_3"}},
                        Case{GameScene::LEVEL_BOSS, false, all}}) {
    SCOPED_TRACE(enum_name(c.max_level));
    LobbyFixture g(false, c.max_level);
    EXPECT_EQ(g.shown("UI/GameEntryPanel/EndlessButton/LockMark"), c.endless_locked);
    for (const std::string& level : all) {
      bool open = std::find(c.open.begin(), c.open.end(), level) != c.open.end();
      std::string path = "UI/LevelSelectPanel/LevelButton_" + level;
      EXPECT_FALSE(g.button(path)->disabled()) << level;  // locked ones take the focus too
      // The level panel is not the open one here, so the mark's own visible flag is read. Asking
      // whether it is shown in the tree would also depend on the panel around it. The endless
      // button above sits on the open panel and can be asked either way.
      EXPECT_EQ(g.node(path + "/LockMark")->visible(), !open) << level;
    }
  }
}

TEST(LobbyTest, LockedChoicesAreRefused) {
  LobbyFixture g;
  Lobby& lobby = g.lobby();
  g.press("UI/GameEntryPanel/EndlessButton");
  EXPECT_EQ(lobby.cur_panel_stage, LobbyPanelStage::GAME_ENTRY);
  // A refusal has two halves: the panel stage stays as it was and the reminder line gives the
  // reason as a text key, not as translated words.
  EXPECT_EQ(g.reminder(), "lobby_unlock_level_warning");
  // A second reminder while the first fades is dropped; after it the line is free again.
  lobby.displayReminder("lobby_open_room_warning");
  EXPECT_EQ(g.reminder(), "lobby_unlock_level_warning");
  // Waits for the first reminder to run out. The empty result also shows that the dropped one was
  // not queued, as it would otherwise appear now.
  g.seconds(3.1);
  EXPECT_EQ(g.reminder(), "");

  g.press("UI/GameEntryPanel/SelectLevelButton");
  ASSERT_EQ(lobby.cur_panel_stage, LobbyPanelStage::LEVEL_SELECT);
  EXPECT_EQ(g.workflow().game_level, GameScene::LEVEL0);
  // A locked level takes the focus; choosing it says how to open it and changes nothing.
  g.seconds(3.1);
  auto* locked = g.button("UI/LevelSelectPanel/LevelButton_1_1");
  locked->grab_focus();
  EXPECT_TRUE(locked->has_focus());
  g.tap("ui_accept");
  // Focus and choice are separate: the locked button could take the focus, yet accepting it leaves
  // game_level at the LEVEL0 that was set on arrival.
  EXPECT_EQ(g.workflow().game_level, GameScene::LEVEL0);
  EXPECT_EQ(g.reminder(), "lobby_level_locked_warning");
}

TEST(LobbyTest, RoomPanelFocusLeadsToTheStartButton) {
  LobbyFixture g;
  auto& focus = g.context.get<FocusManager>();
  g.press("UI/GameEntryPanel/SelectLevelButton");
  g.press("UI/RightButton");
  ASSERT_EQ(g.lobby().cur_panel_stage, LobbyPanelStage::ROOM);
  EXPECT_EQ(focus.focused(), g.button("UI/RightButton"));  // arriving: start

  g.button("UI/LeftButton")->grab_focus();
  g.tap("ui_right");  // from the way back straight to start, past the seats' switches
  EXPECT_EQ(focus.focused(), g.button("UI/RightButton"));

  g.press("UI/RoomPanel/AddPlayerButton2");
  // Seat 1's bot toggle is disabled in a story room and seat 2's is not, so the loop covers both
  // kinds. Down from either must reach the start button rather than stop at another card.
  for (int seat : {1, 2}) {
    auto* toggle = g.button("UI/RoomPanel/PlayerCard" + std::to_string(seat) + "/BotToggleFrame/BotToggleButton");
    toggle->grab_focus();
    g.tap("ui_down");
    EXPECT_EQ(focus.focused(), g.button("UI/RightButton")) << seat;
  }
  auto* picture = g.node<TextureButton>("UI/RoomPanel/PlayerCard1/CharacterButton");
  EXPECT_TRUE(picture->focus_ring());
}

TEST(LobbyTest, LevelChoiceMovesTheMarkerAndStartsThere) {
  LobbyFixture g(false, GameScene::LEVEL_BOSS);
  g.press("UI/GameEntryPanel/SelectLevelButton");
  EXPECT_EQ(g.workflow().player_pick_map.size(), 1u);  // player 1 is seated on arrival
  auto* mark = g.node<Control>("UI/LevelSelectPanel/LevelMark");
  for (const char* name : {"LevelButton_2_2", "LevelButton_boss"}) {
    g.press(std::string("UI/LevelSelectPanel/") + name);
    Rect b = g.node<Control>(std::string("UI/LevelSelectPanel/") + name)->rect();
    Rect m = mark->rect();
    // The marker floats 10 units above the chosen button, its bottom edge measured against the
    // button's top. Over the boss button it is centred, while over an ordinary level it lines up
    // with the button's left edge, so the two names in the loop cover both placements.
    EXPECT_DOUBLE_EQ(m.bottom(), b.y - 10) << name;
    if (std::string(name) == "LevelButton_boss")
      EXPECT_DOUBLE_EQ(m.center().x, b.center().x);
    else
      EXPECT_DOUBLE_EQ(m.x, b.x);
  }
  g.press("UI/RightButton");
  ASSERT_EQ(g.lobby().cur_panel_stage, LobbyPanelStage::ROOM);
  g.press("UI/RightButton");
  // The last level pressed in the loop was the boss, and starting must lead there. The room panel
  // in between must not reset the level, and picking a level still counts as a new story game.
  EXPECT_EQ(g.workflow().cur_game_scene, GameScene::LEVEL_BOSS);
  EXPECT_EQ(g.workflow().game_mode, GameMode::STORY);
  EXPECT_TRUE(g.workflow().is_new_game);
}

// Builds a save record in memory without an archive_id, so a test that cares about identity has to
// fill it in. Players are keyed by client_id, which means that two entries with the same id would
// leave only the later one.
Archive make_archive(bool network, GameScene level, const std::string& time, std::vector<PlayerInfo> players) {
  Archive a;
  a.is_network_game = network;
  a.game_level = level;
  a.update_time = time;
  for (auto& p : players) a.players[p.client_id] = p;
  return a;
}

// Derives the client id from the seat type, so P1 becomes zephyrkin_0 and P2 becomes zephyrkin_1.
// These are the same ids the lobby gives its local seats, which lets a test look up a restored
// player by name.
PlayerInfo player(PlayerType type, CharacterType c, bool bot, int64_t score) {
  PlayerInfo p;
  p.client_id = "zephyrkin_" + std::to_string(to_int(type));
  p.player_type = type;
  p.character_type = c;
  p.is_bot = bot;
  p.lives = 2;
  p.score = score;
  return p;
}

TEST(LobbyTest, ContinuingAnArchiveFillsTheWorkflowAndSeats) {
  LobbyFixture g;
  auto& archives = g.context.get<GlobalArchive>();
  archives.archive_total = {
      make_archive(false, GameScene::LEVEL1_2, "20240101_93000",
                   {player(PlayerType::P1, CharacterType::FOX, false, 120), player(PlayerType::P2, CharacterType::BEAR, true, 30)}),
      make_archive(true, GameScene::LEVEL3_1, "20240102_80000", {player(PlayerType::P1, CharacterType::BEAR, false, 5)}),
      make_archive(false, GameScene::LEVEL2_1, "20240101_101500", {player(PlayerType::P1, CharacterType::BEAR, false, 7)}),
  };
  // Gives each record its position as its id, so the list can be checked against archive_total:
  // the network save is 1 and must be left out, while 0 and 2 are local.
  for (size_t i = 0; i < archives.archive_total.size(); ++i) archives.archive_total[i].archive_id = std::to_string(i);
  ASSERT_TRUE(archives.saveArchive(false));  // the panel reads the file on arrival

  g.press("UI/GameEntryPanel/SelectArchiveButton");
  Lobby& lobby = g.lobby();
  ASSERT_EQ(lobby.cur_panel_stage, LobbyPanelStage::ARCHIVE_SELECT);
  // Local archives only, the 10:15 one before the 09:30 one.
  ASSERT_EQ(lobby.listed_archives().size(), 2u);
  // The stamps have no leading zero in the hour, so the time must be compared as a number: 101500
  // is greater than 93000, though as text "101500" would sort before "93000". That puts record 2
  // ahead of record 0.
  EXPECT_EQ(lobby.listed_archives()[0].archive_id, "2");
  EXPECT_EQ(lobby.listed_archives()[1].archive_id, "0");
  auto* list = g.node("UI/ArchiveSelectPanel/ArchiveScrollContainer/ArchiveVBoxContainer");
  std::vector<LobbyButton*> items;
  for (auto& c : list->children())
    if (c->visible()) items.push_back(dynamic_cast<LobbyButton*>(c.get()));
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]->find_as<Label>("Label")->text(), "1 Jan 2024, 10:15 Local Story Level 2-1");
  EXPECT_TRUE(items[0]->has_focus());
  // This index points into archive_total, not into the visible list. The first listed item is
  // record 2 of the three, so the value is 2 rather than 0.
  EXPECT_EQ(lobby.selected_archive_index, 2);
  EXPECT_EQ(g.node<Label>("UI/ArchiveSelectPanel/ArchiveGameInfoLabel")->key(), "level_title_2_1");

  // Moving down previews the next archive before anything is pressed.
  g.tap("ui_down");
  ASSERT_TRUE(items[1]->has_focus());
  EXPECT_EQ(lobby.selected_archive_index, 0);
  EXPECT_EQ(g.node<Label>("UI/ArchiveSelectPanel/ArchiveGameInfoLabel")->key(), "level_title_1_2");
  // Pressing an item that already has the focus changes nothing, because moving onto it has made
  // the selection. The same index and title are therefore expected before and after.
  items[1]->press();
  EXPECT_EQ(lobby.selected_archive_index, 0);
  EXPECT_EQ(g.node<Label>("UI/ArchiveSelectPanel/ArchiveGameInfoLabel")->key(), "level_title_1_2");
  EXPECT_EQ(g.node<Label>("UI/ArchiveSelectPanel/ArchiveGamePlayerLabel")->text(), "2");
  // The score is the sum over all players in the save, the bot included: 120 for the fox and 30
  // for the bear give 150. The player count of 2 includes the bot as well.
  EXPECT_EQ(g.node<Label>("UI/ArchiveSelectPanel/ArchiveGameScoreLabel")->text(), "150");

  g.press("UI/RightButton");
  ASSERT_EQ(lobby.cur_panel_stage, LobbyPanelStage::ROOM);
  auto& wf = g.workflow();
  EXPECT_FALSE(wf.is_new_game);
  EXPECT_EQ(wf.game_level, GameScene::LEVEL1_2);
  // The count comes before the lookups because indexing a standard map with a missing key would
  // quietly add an empty entry and hide the fact that a player was not restored.
  EXPECT_EQ(wf.player_info_map.size(), 2u);
  EXPECT_EQ(wf.player_info_map["zephyrkin_0"].score, 120);
  ASSERT_EQ(seat_order(wf), (std::vector<PlayerType>{PlayerType::P1, PlayerType::P2}));
  EXPECT_EQ(wf.player_pick_map["zephyrkin_0"].character_type, CharacterType::FOX);
  EXPECT_TRUE(wf.player_pick_map["zephyrkin_1"].is_bot);
  EXPECT_TRUE(g.shown("UI/RoomPanel/PlayerCard2"));
  EXPECT_TRUE(g.node<CheckBox>("UI/RoomPanel/PlayerCard2/BotToggleFrame/BotToggleButton")->is_pressed());
  EXPECT_TRUE(g.shown("UI/RoomPanel/RemovePlayerButton2"));
  EXPECT_FALSE(g.shown("UI/RoomPanel/AddPlayerButton2"));

  // Continuing registers no new archive.
  g.press("UI/RightButton");
  EXPECT_EQ(wf.cur_game_scene, GameScene::LEVEL1_2);
  // Three records went in and three remain. A new game differs here, as starting one adds a
  // record, which StartFillsThePickMapInSeatOrder checks.
  EXPECT_EQ(archives.archive_total.size(), 3u);
}

TEST(LobbyTest, DeletingTheOnlyArchiveEmptiesTheList) {
  LobbyFixture g;
  auto& archives = g.context.get<GlobalArchive>();
  archives.archive_total = {make_archive(false, GameScene::LEVEL0, "20240101_93000", {player(PlayerType::P1, CharacterType::BEAR, false, 0)})};
  ASSERT_TRUE(archives.saveArchive(false));
  g.press("UI/GameEntryPanel/SelectArchiveButton");
  ASSERT_FALSE(g.button("UI/ArchiveSelectPanel/DeleteButton")->disabled());
  // It asks first; the question starts on No, and No (or Escape) keeps the save.
  g.press("UI/ArchiveSelectPanel/DeleteButton");
  ASSERT_TRUE(g.shown("UI/ConfirmDialog"));
  EXPECT_EQ(g.node<Label>("UI/ConfirmDialog/DialogPanel/Question")->key(), "lobby_delete_confirm");
  // The dialog must hold the focus while it is open. That is why a plain accept below lands on No,
  // and why the focus has to go back to the delete button once the dialog has closed.
  auto& focus = g.context.get<FocusManager>();
  EXPECT_EQ(focus.focused(), g.button("UI/ConfirmDialog/DialogPanel/NoButton"));
  g.tap("ui_accept");
  g.seconds(0.3);
  EXPECT_FALSE(g.shown("UI/ConfirmDialog"));
  EXPECT_EQ(g.lobby().listed_archives().size(), 1u);
  EXPECT_EQ(focus.focused(), g.button("UI/ArchiveSelectPanel/DeleteButton"));
  g.press("UI/ArchiveSelectPanel/DeleteButton");
  g.tap("ui_cancel");
  g.seconds(0.3);
  EXPECT_EQ(g.lobby().listed_archives().size(), 1u);
  // Cancel was used up by the dialog. Had it also reached the lobby, the panel would have stepped
  // back to the game choice, so the stage is checked together with the save.
  EXPECT_EQ(g.lobby().cur_panel_stage, LobbyPanelStage::ARCHIVE_SELECT);

  g.press("UI/ArchiveSelectPanel/DeleteButton");
  g.press("UI/ConfirmDialog/DialogPanel/YesButton");
  EXPECT_TRUE(g.lobby().listed_archives().empty());
  EXPECT_TRUE(g.button("UI/ArchiveSelectPanel/DeleteButton")->disabled());
  // With nothing left to continue, the way forward is hidden and the delete button is disabled.
  // The focus must move to a button that can still be used, which leaves the way back.
  EXPECT_FALSE(g.shown("UI/RightButton"));
  EXPECT_TRUE(g.button("UI/LeftButton")->has_focus());
  // Puts a record in memory that the file does not have. Without it the list would be empty before
  // the load, and the check below would pass even if loading did nothing.
  archives.archive_total.push_back(Archive{});
  archives.loadArchive();  // the file was written without it
  EXPECT_TRUE(archives.archive_total.empty());
}

TEST(LobbyTest, StoryGameSeatsOnePlayerOne) {
  for (bool plus : {false, true}) {
    LobbyFixture g(false, GameScene::LEVEL0, plus);
    g.press("UI/GameEntryPanel/StoryButton");
    ASSERT_EQ(g.lobby().cur_panel_stage, LobbyPanelStage::ROOM);
    auto& picks = g.workflow().player_pick_map;
    ASSERT_EQ(picks.size(), 1u);
    const PlayerPickData& p1 = picks.begin()->second;
    EXPECT_EQ(p1.client_id, "zephyrkin_0");
    EXPECT_EQ(p1.player_type, PlayerType::P1);
    EXPECT_FALSE(p1.is_bot);
    // The pig is ruled out only while it is locked. With game_plus on, the test accepts whichever
    // character the seat was given.
    if (!plus) {
      EXPECT_NE(p1.character_type, CharacterType::PIG);
    }
    // Seat 1 has to stay a person in a local game: its toggle is disabled and it has neither an
    // add nor a remove button, so the room cannot be emptied from its own controls.
    EXPECT_TRUE(g.button("UI/RoomPanel/PlayerCard1/BotToggleFrame/BotToggleButton")->disabled());
    EXPECT_FALSE(g.shown("UI/RoomPanel/AddPlayerButton1"));
    EXPECT_FALSE(g.shown("UI/RoomPanel/RemovePlayerButton1"));
    EXPECT_EQ(g.node("UI/RoomPanel/CharacterSideBar/PigChooseButton/LockMark")->visible(), !plus);
  }
}

TEST(LobbyTest, SeatsJoinLeaveAndAtMostFour) {
  LobbyFixture g;
  g.press("UI/GameEntryPanel/StoryButton");
  Lobby& lobby = g.lobby();
  auto& wf = g.workflow();

  g.press("UI/RoomPanel/AddPlayerButton3");
  EXPECT_TRUE(g.shown("UI/RoomPanel/PlayerCard3"));
  EXPECT_TRUE(g.button("UI/RightButton")->has_focus());
  g.press("UI/RoomPanel/RemovePlayerButton3");
  EXPECT_FALSE(g.shown("UI/RoomPanel/PlayerCard3"));
  EXPECT_TRUE(g.shown("UI/RoomPanel/AddPlayerButton3"));
  EXPECT_FALSE(g.shown("UI/RoomPanel/RemovePlayerButton3"));
  EXPECT_EQ(wf.player_pick_map.size(), 1u);

  // Each seat's own controls take it and give it back: F and H for seat 2, a gamepad for 3 and 4.
  g.tap(actions::kFlyF);
  EXPECT_TRUE(wf.occupied_player_type_map.contains(PlayerType::P2));
  g.tap(actions::kBorrowH);
  EXPECT_FALSE(wf.occupied_player_type_map.contains(PlayerType::P2));
  // Seats are taken from the highest down to show that the order of joining does not matter.
  // Player 1 is already seated, so three taps bring the total to four.
  for (auto a : {actions::kFly4, actions::kFly3, actions::kFlyF}) g.tap(a);
  EXPECT_EQ(wf.occupied_player_type_map.size(), 4u);
  // Seating again changes nothing; nothing beyond four seats.
  lobby.localRequestJoinRoom(PlayerType::P2);
  EXPECT_EQ(wf.player_pick_map.size(), 4u);
  EXPECT_FALSE(g.shown("UI/RoomPanel/AddPlayerButton2"));

  // Back to the game choice empties the room; the next story start seats player 1 alone.
  g.press("UI/LeftButton");
  EXPECT_EQ(lobby.cur_panel_stage, LobbyPanelStage::GAME_ENTRY);
  EXPECT_TRUE(wf.player_pick_map.empty());
  // Reads each node's own visible flag because the room panel has been left. The cards and buttons
  // must be reset now, or the next visit would open with the seats of the last one.
  for (int i = 1; i <= 4; ++i) {
    EXPECT_FALSE(g.node("UI/RoomPanel/PlayerCard" + std::to_string(i))->visible());
    EXPECT_TRUE(g.node("UI/RoomPanel/AddPlayerButton" + std::to_string(i))->visible());
    EXPECT_FALSE(g.node("UI/RoomPanel/RemovePlayerButton" + std::to_string(i))->visible());
  }
}

TEST(LobbyTest, CharacterChoiceAndPigLock) {
  LobbyFixture g;
  g.press("UI/GameEntryPanel/StoryButton");
  g.press("UI/RoomPanel/AddPlayerButton2");
  auto& wf = g.workflow();
  g.press("UI/RoomPanel/PlayerCard2/CharacterButton");
  ASSERT_TRUE(g.shown("UI/RoomPanel/CharacterSideBar"));
  // The bar opened from seat 2's card, so the choices that follow apply to zephyrkin_1. The focus
  // has to enter the bar for keys and gamepads to reach the animals.
  EXPECT_TRUE(g.button("UI/RoomPanel/CharacterSideBar/BearChooseButton")->has_focus());

  g.press("UI/RoomPanel/CharacterSideBar/PigChooseButton");
  EXPECT_EQ(g.reminder(), "lobby_unlock_character_warning");
  // A refused choice keeps the bar open so another animal can be picked straight away. An accepted
  // one, as with the fox below, closes it.
  EXPECT_TRUE(g.shown("UI/RoomPanel/CharacterSideBar"));
  EXPECT_NE(wf.player_pick_map["zephyrkin_1"].character_type, CharacterType::PIG);

  g.press("UI/RoomPanel/CharacterSideBar/FoxChooseButton");
  EXPECT_EQ(wf.player_pick_map["zephyrkin_1"].character_type, CharacterType::FOX);
  EXPECT_EQ(g.node<Label>("UI/RoomPanel/PlayerCard2/CharacterTypeFrame/CharacterTypeLabel")->key(), "role_fox");
  EXPECT_EQ(g.node<TextureButton>("UI/RoomPanel/PlayerCard2/CharacterButton")->texture(BaseButton::DrawState::kNormal),
            LobbySeatCard::characterPicture(CharacterType::FOX, false));
  g.seconds(0.5);  // the bar waits, slides back and hides
  EXPECT_FALSE(g.shown("UI/RoomPanel/CharacterSideBar"));
  EXPECT_TRUE(g.button("UI/LeftButton")->has_focus());
}

TEST(LobbyTest, StartFillsThePickMapInSeatOrder) {
  LobbyFixture g;
  g.press("UI/GameEntryPanel/StoryButton");
  g.press("UI/RoomPanel/AddPlayerButton4");
  // Seat 4 is added before seat 2 on purpose. The start must still list P1, P2, P4, in both the
  // pick map and the map of occupied seats.
  g.press("UI/RoomPanel/AddPlayerButton2");
  g.button("UI/RoomPanel/PlayerCard4/BotToggleFrame/BotToggleButton")->press();
  auto& wf = g.workflow();
  size_t archives_before = g.context.get<GlobalArchive>().archive_total.size();
  g.press("UI/RightButton");
  EXPECT_EQ(seat_order(wf), (std::vector<PlayerType>{PlayerType::P1, PlayerType::P2, PlayerType::P4}));
  std::vector<PlayerType> occupied;
  for (auto& [type, c] : wf.occupied_player_type_map) occupied.push_back(type);
  EXPECT_EQ(occupied, seat_order(wf));
  EXPECT_TRUE(wf.player_pick_map["zephyrkin_3"].is_bot);
  EXPECT_FALSE(wf.player_pick_map["zephyrkin_1"].is_bot);
  // Only people count as local seats for input. Seats 1 and 2 are people and seat 4 is a bot, so
  // three players give a count of 2.
  EXPECT_EQ(g.context.get<InputMap>().local_seat_count(), 2);
  EXPECT_EQ(g.context.get<GlobalArchive>().archive_total.size(), archives_before + 1);
  EXPECT_EQ(wf.cur_game_scene, GameScene::LEVEL0);
  // The scene name changes at once, but the player records are made by the level itself, so the
  // change has to settle before player_info_map is read.
  g.settle();
  // The level built a player record for each seat, the bot's included.
  ASSERT_TRUE(wf.player_info_map.contains("zephyrkin_3"));
  EXPECT_TRUE(wf.player_info_map["zephyrkin_3"].is_bot);
}

// After a game and the way home, the next game of the same mode seats the same line-up; the
// other mode starts from player 1 alone.
TEST(LobbyTest, TheNextGameOfAModeKeepsItsLineUp) {
  // Progress up to LEVEL1_3 is needed because the endless button is visited later and would be
  // refused at LEVEL0.
  LobbyFixture g(false, GameScene::LEVEL1_3);
  auto& wf = g.workflow();
  g.press("UI/GameEntryPanel/StoryButton");
  g.press("UI/RoomPanel/AddPlayerButton3");
  g.button("UI/RoomPanel/PlayerCard3/BotToggleFrame/BotToggleButton")->press();
  g.lobby().chooseCharacterType(PlayerType::P1, CharacterType::FOX);
  g.press("UI/RightButton");
  g.settle();
  ASSERT_EQ(wf.cur_game_scene, GameScene::LEVEL0);
  wf.transferScene(GameScene::HOME);
  g.settle();
  ASSERT_TRUE(wf.player_pick_map.empty());  // going home ends the game
  wf.transferScene(GameScene::LOBBY);
  g.settle();

  g.press("UI/GameEntryPanel/EndlessButton");
  // Endless has not been played yet, so it must not borrow the story line-up of P1 and the bot in
  // seat 3. Going there and back also shows that the visit does not overwrite what story
  // remembers.
  EXPECT_EQ(seat_order(wf), std::vector<PlayerType>{PlayerType::P1});
  g.press("UI/LeftButton");
  g.press("UI/GameEntryPanel/StoryButton");
  ASSERT_EQ(seat_order(wf), (std::vector<PlayerType>{PlayerType::P1, PlayerType::P3}));
  EXPECT_EQ(wf.player_pick_map["zephyrkin_0"].character_type, CharacterType::FOX);
  EXPECT_TRUE(wf.player_pick_map["zephyrkin_2"].is_bot);
  EXPECT_TRUE(g.shown("UI/RoomPanel/PlayerCard3"));
  EXPECT_TRUE(g.node<CheckBox>("UI/RoomPanel/PlayerCard3/BotToggleFrame/BotToggleButton")->is_pressed());
  EXPECT_TRUE(g.shown("UI/RoomPanel/RemovePlayerButton3"));
  EXPECT_FALSE(g.shown("UI/RoomPanel/AddPlayerButton3"));
}

// The level caption names the level chosen, never a locked one the focus passed over.
TEST(LobbyTest, LevelCaptionFollowsTheFocusOnlyOverLevelsThatCanBeChosen) {
  // LEVEL1_2 gives the test all three situations: 1_1 is pressed and becomes the choice, 1_2 is
  // open but only focused, and 3_1 is locked.
  LobbyFixture g(false, GameScene::LEVEL1_2);
  g.press("UI/GameEntryPanel/SelectLevelButton");
  auto* caption = g.node<Label>("UI/LevelSelectPanel/LevelTitleLabel");
  g.press("UI/LevelSelectPanel/LevelButton_1_1");
  EXPECT_EQ(caption->key(), "level_title_1_1");
  g.button("UI/LevelSelectPanel/LevelButton_1_2")->grab_focus();
  EXPECT_EQ(caption->key(), "level_title_1_2");  // a preview of what Enter would choose
  g.button("UI/LevelSelectPanel/LevelButton_3_1")->grab_focus();
  EXPECT_EQ(caption->key(), "level_title_1_1");  // locked: the chosen one stays named
  g.button("UI/RightButton")->grab_focus();
  EXPECT_EQ(caption->key(), "level_title_1_1");
  // Focusing 1_2 changed the caption but not the workflow. Unlike the saves list, where the focus
  // selects, a level is chosen only by a press.
  EXPECT_EQ(g.workflow().game_level, GameScene::LEVEL1_1);
}

TEST(LobbyTest, HumanSeatsThreeAndFourGetTheirGamepadWhicheverSeatsAreBots) {
  struct Case {
    std::vector<int> humans, bots;  // seats 2..4 added in this order
    int seat, pad;                  // this seat is served by this gamepad (0 first, 1 second)
  };
  // Seat 3 gets the first pad and seat 4 the second, even when seat 4 is the only one of the two
  // held by a person, as in the third case. Bots in lower seats do not shift this. When neither
  // seat is a person, as in the last case, the first pad goes to seat 1.
  for (const Case& c : {Case{{3}, {2}, 3, 0}, Case{{3, 4}, {2}, 4, 1}, Case{{4}, {2, 3}, 4, 1},
                        Case{{2, 3}, {}, 3, 0}, Case{{2}, {}, 1, 0}}) {
    LobbyFixture g;
    auto& input = g.context.get<InputMap>();
    input.handle_event(InputEvent::pad_added(20));
    input.handle_event(InputEvent::pad_added(21));
    g.press("UI/GameEntryPanel/StoryButton");
    for (int seat : c.humans) g.press("UI/RoomPanel/AddPlayerButton" + std::to_string(seat));
    for (int seat : c.bots) {
      g.press("UI/RoomPanel/AddPlayerButton" + std::to_string(seat));
      g.button("UI/RoomPanel/PlayerCard" + std::to_string(seat) + "/BotToggleFrame/BotToggleButton")->press();
    }
    g.press("UI/RightButton");
    // The pads were added with device ids 20 and 21, so the expected id is 20 plus the pad's
    // place: the second case, seat 4 with pad 1, must give 21.
    EXPECT_EQ(input.gamepad_for_seat(c.seat), 20 + c.pad) << "seat " << c.seat;
  }
}

// A save with an empty player list restores nobody, so the room has to seat player 1 itself, or
// the level would start with no one in it.
TEST(LobbyTest, AnArchiveWithoutPlayersStillStartsWithPlayerOne) {
  LobbyFixture g;
  auto& archives = g.context.get<GlobalArchive>();
  archives.archive_total = {make_archive(false, GameScene::LEVEL1_1, "20240101_93000", {})};
  ASSERT_TRUE(archives.saveArchive(false));
  g.press("UI/GameEntryPanel/SelectArchiveButton");
  g.press("UI/RightButton");
  ASSERT_EQ(g.lobby().cur_panel_stage, LobbyPanelStage::ROOM);
  auto& wf = g.workflow();
  EXPECT_EQ(seat_order(wf), std::vector<PlayerType>{PlayerType::P1});
  g.press("UI/RightButton");
  EXPECT_EQ(wf.cur_game_scene, GameScene::LEVEL1_1);
  g.settle();
  // Lets the level run for a while before the record is read. With no saved lives to take over,
  // the player must have the starting number, not a zero from an empty record.
  g.seconds(2.0);
  ASSERT_EQ(wf.player_info_map.size(), 1u);
  EXPECT_EQ(wf.player_info_map.begin()->second.lives, kPlayerInitLives);
}

TEST(LobbyTest, KeysGoToTheSettingsOverlayWhileItIsOpen) {
  LobbyFixture g;
  g.press("UI/GameEntryPanel/StoryButton");
  ASSERT_EQ(g.lobby().cur_panel_stage, LobbyPanelStage::ROOM);
  g.press("UI/SettingButton");
  g.seconds(1.0);
  ASSERT_TRUE(g.context.get<Setting>().visible());
  // Seat 2's join key and cancel belong to the overlay now: the room keeps its seats and panel.
  g.tap("fly_f");
  g.tap(actions::kUiCancel);
  g.seconds(0.8);
  // In the room itself the first key would seat P2 and cancel would step back to the game choice.
  // Unchanged scene, stage and seats show that neither key got past the overlay, and the wait
  // above gives a wrong step back time to show.
  EXPECT_EQ(g.workflow().cur_game_scene, GameScene::LOBBY);
  EXPECT_EQ(g.lobby().cur_panel_stage, LobbyPanelStage::ROOM);
  EXPECT_EQ(seat_order(g.workflow()), std::vector<PlayerType>{PlayerType::P1});
}

// The endless room says so, shows free seats without an animal, and opens the rank table,
// which cancel closes back to its button.
TEST(LobbyTest, EndlessRoomNamesItsModeAndOpensTheRankTable) {
  LobbyFixture g(false, GameScene::LEVEL1_3);
  auto& rank = g.context.get<GlobalRank>();
  // The record is added before the table is opened. Its 75 seconds must appear as 1m15s, and the
  // stamp as a date with hours and minutes, the seconds left off.
  rank.addRankRecord({75, 300, "20270101_224438"});
  auto* title = g.node<Label>("UI/PageTitleFrame/PageTitleLabel");
  EXPECT_EQ(title->key(), "local_game");
  EXPECT_FALSE(g.shown("UI/RankButton"));
  g.press("UI/GameEntryPanel/EndlessButton");
  EXPECT_EQ(title->key(), "lobby_endless");
  for (int i = 2; i <= 4; ++i)
    EXPECT_EQ(g.node<LobbyButton>("UI/RoomPanel/AddPlayerButton" + std::to_string(i))->picture(),
              "ui/hud/avatar_empty.svg");

  g.press("UI/RankButton");
  ASSERT_TRUE(g.shown("UI/RankDialog"));
  auto* table = g.node<RankTable>("UI/RankDialog/RankTable");
  EXPECT_EQ(table->title()->key(), "rank_title");
  // The table holds one row for the one record, with no placeholder rows, so child 0 below is that
  // record and is also where the focus starts.
  ASSERT_EQ(table->list()->child_count(), 1u);
  auto* row = dynamic_cast<RankRow*>(table->list()->child(0));
  EXPECT_TRUE(row->has_focus());
  EXPECT_EQ(row->durationLabel()->text(), "1m15s");
  EXPECT_EQ(row->scoreLabel()->text(), "300");
  EXPECT_EQ(row->dateLabel()->text(), "1 Jan 2027, 22:44");
  g.tap("ui_cancel");
  EXPECT_FALSE(g.shown("UI/RankDialog"));
  EXPECT_EQ(g.lobby().cur_panel_stage, LobbyPanelStage::ROOM);  // only the table closed
  EXPECT_TRUE(g.button("UI/RankButton")->has_focus());

  // A story room names the game as before and has no rank button.
  g.press("UI/LeftButton");
  EXPECT_EQ(title->key(), "local_game");
  g.press("UI/GameEntryPanel/StoryButton");
  EXPECT_EQ(title->key(), "local_game");
  EXPECT_FALSE(g.shown("UI/RankButton"));
}

// Choosing a mode must overwrite the one left by an abandoned room. The level is checked too: a
// story game starts at LEVEL0 even though the progress already reaches LEVEL1_3.
TEST(LobbyTest, EndlessThenLeftThenStoryStartsTheStory) {
  LobbyFixture g(false, GameScene::LEVEL1_3);
  g.press("UI/GameEntryPanel/EndlessButton");
  EXPECT_EQ(g.workflow().game_mode, GameMode::ENDLESS);
  g.press("UI/LeftButton");
  g.press("UI/GameEntryPanel/StoryButton");
  g.press("UI/RightButton");
  EXPECT_EQ(g.workflow().game_mode, GameMode::STORY);
  EXPECT_EQ(g.workflow().cur_game_scene, GameScene::LEVEL0);
}

TEST(LobbyTest, TipsRotateOnTheRoomPanel) {
  LobbyFixture g;
  g.press("UI/GameEntryPanel/StoryButton");
  auto* tip = g.node<Label>("UI/RoomPanel/TipLabel");
  EXPECT_EQ(tip->key(), "lobby_tip1");
  // Waits one interval and a little more, so the change has surely happened when the label is
  // read.
  g.seconds(kRoomTipsTimInterval + 1.1);
  EXPECT_EQ(tip->key(), "lobby_tip2");
  // Leaving the room stops them; the next visit carries on from where they were.
  g.press("UI/LeftButton");
  EXPECT_TRUE(g.lobby().tips_timer()->is_stopped());
  g.press("UI/GameEntryPanel/StoryButton");
  g.seconds(kRoomTipsTimInterval + 1.1);
  EXPECT_EQ(tip->key(), "lobby_tip3");
}

// Cancel undoes one layer at a time: first the character bar, then the room panel, then the lobby
// itself. The waits in between let each layer close before the next tap.
TEST(LobbyTest, CancelStepsBack) {
  LobbyFixture g;
  g.press("UI/GameEntryPanel/StoryButton");
  g.press("UI/RoomPanel/PlayerCard1/CharacterButton");
  g.tap(actions::kUiCancel);
  g.seconds(0.5);
  EXPECT_FALSE(g.shown("UI/RoomPanel/CharacterSideBar"));
  g.tap(actions::kUiCancel);
  g.seconds(0.6);
  EXPECT_EQ(g.lobby().cur_panel_stage, LobbyPanelStage::GAME_ENTRY);
  g.tap(actions::kUiCancel);
  g.settle();
  EXPECT_EQ(g.workflow().cur_game_scene, GameScene::HOME);
}

TEST(LobbyTest, NetworkLobbyOpensARoomAndRemindsWhenAJoinFindsNoRoom) {
  LobbyFixture g(true);
  // Loopback only, on ports the system picks.
  g.workflow().net.bind_ip = "127.0.0.1";
  g.workflow().net.detect_server_port = 0;
  g.context.get<RoomCell>().server_port = 0;
  Lobby& lobby = g.lobby();
  EXPECT_EQ(lobby.cur_panel_stage, LobbyPanelStage::ROOM_ENTRY);
  EXPECT_EQ(g.node<Label>("UI/PageTitleFrame/PageTitleLabel")->key(), "network_game");
  g.press("UI/RoomEntryPanel/CreateRoomButton");
  ASSERT_EQ(lobby.cur_panel_stage, LobbyPanelStage::GAME_ENTRY);
  // The host's own join is answered without a socket and moves the panel on.
  g.press("UI/GameEntryPanel/StoryButton");
  // The host takes the same path as a guest, asking to join and moving on when the answer comes,
  // but ends up with the host mark on seat 1.
  EXPECT_EQ(lobby.cur_panel_stage, LobbyPanelStage::ROOM);
  EXPECT_TRUE(g.workflow().is_room_host);
  EXPECT_TRUE(g.node("UI/RoomPanel/PlayerCard1/HostMark")->visible());

  // Leaving dissolves the room; back at the room entry it is closed.
  g.press("UI/LeftButton");
  // Going back from a hosted room asks first. Yes dissolves the room, and a second step back is
  // then needed to get from the game choice to the room entry, where is_room_host must be cleared.
  g.press("UI/ConfirmDialog/DialogPanel/YesButton");
  g.seconds(1.0);
  g.press("UI/LeftButton");
  ASSERT_EQ(lobby.cur_panel_stage, LobbyPanelStage::ROOM_ENTRY);
  EXPECT_FALSE(g.workflow().is_room_host);

  // The option button switches joining to the direct panel, so the join button leads to
  // ROOM_DIRECT.
  g.node<CheckBox>("UI/RoomEntryPanel/Ribbon/JoinOptionButton")->press();
  g.press("UI/RoomEntryPanel/JoinRoomButton");
  ASSERT_EQ(lobby.cur_panel_stage, LobbyPanelStage::ROOM_DIRECT);
  g.press("UI/RoomDirectPanel/JoinButton");
  auto* line = g.node<Label>("UI/RoomDirectPanel/InputReminderLabel");
  EXPECT_TRUE(line->visible());
  // The failure is reported on the panel's own line, not on the shared reminder that the local
  // refusals use.
  EXPECT_EQ(line->key(), "lobby_join_fail_network_warning");
}

}  // namespace
}  // namespace zk
