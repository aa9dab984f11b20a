#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/node2d.h"
#include "global/global_struct.h"
#include "network/room_data.h"
#include "scene/lobby_archive_panel.h"
#include "scene/lobby_level_panel.h"
#include "scene/lobby_navigator.h"
#include "scene/lobby_room_search.h"
#include "scene/lobby_seats.h"
#include "scene/lobby_view.h"

namespace zk {

class GameWorkflow;
class LobbyRoomFlow;
class SoundPlayer;
class Timer;
class Tween;

// The lobby: a wizard of panels between the home screen and a level. A local game chooses story,
// endless, a saved archive or a level, then fills the four seats of the room with players and
// bots and starts. A network game first creates or joins a room (the network flow is
// LobbyRoomFlow's); the room's seats then mirror the room server's.
// The scene conducts its parts: LobbyView builds what is shown, LobbyNavigator steps between the
// panels, LobbyArchivePanel, LobbyLevelPanel, LobbyRoomSearch and LobbySeats run their panels.
// The scene keeps what joins them: the frame's buttons and what each panel does on arrival, the
// dialogs, the reminder and tip lines, and the way into a level.
class Lobby : public Node2D {
  // The parts come first: the state the public references below name lives in them.
  LobbyView view_;
  LobbyNavigator navigator_;
  LobbyArchivePanel archive_panel_{*this};
  LobbyLevelPanel level_panel_{*this};
  LobbyRoomSearch room_search_{*this};
  LobbySeats seats_{*this};

 public:
  Lobby();
  ~Lobby() override;

  // --- Navigation ---------------------------------------------------------------------------
  void transferPanel(LobbyPanelStage panel_stage, bool go_back = false);
  void transferPanelNext(LobbyPanelStage panel_stage);
  void transferPanelBack();
  // Shows a translation key on the reminder line for three seconds (dropped while one shows).
  void displayReminder(const std::string& msg);
  void updateLockContent();

  // --- Seats --------------------------------------------------------------------------------
  void localRequestJoinRoom(PlayerType player_type);
  void removePlayer(PlayerType player_type);
  void chooseCharacterType(PlayerType player_type, CharacterType character_type);
  void switchBotFlag(PlayerType player_type, bool is_bot);
  void updatePlayer(const PlayerPickData& player_pick);
  void playerLeave(const std::string& client_id, PlayerType player_type);
  void updateRoom();
  void clearRoom();
  // Into the chosen level. Asked while a scene transition runs (this lobby's own fade-in, the
  // settings overlay), the entry is kept and made once the transition has ended.
  void enterGame();
  bool enterGamePending() const { return enter_pending_; }
  void pullCharacterSideBar();
  void pushCharacterSideBar(double shift_delay = 0.5);

  // --- Network room (LobbyRoomFlow) ----------------------------------------------------------
  bool launchRoomCell();
  void sendScanRoom();
  void sendJoinRoom();
  void sendLeaveRoom();
  void sendUpdateRoomPlayer(const PlayerPickData& player_pick);
  void sendUpdateRoomInfo(const RoomInfoData& room_info);
  void sendLevelStart();
  LobbyRoomFlow* room_flow() const { return room_flow_.get(); }
  // The room banner's title as it is sent: its translation key, or its text.
  std::string roomTitle() const { return view_.roomTitle(); }

  // --- State, for the scene's own code and its tests (read-only views of the parts' state) ---
  const LobbyPanelStage& cur_panel_stage = navigator_.cur_stage;
  const std::vector<LobbyPanelStage>& navigate_panel_stage_stack = navigator_.stack;
  const int& selected_archive_index = archive_panel_.selected_index;
  const std::vector<RoomInfoData>& room_info_list = room_search_.rooms;
  std::vector<std::string> tips_list;
  int tips_index = 0;

  // True while panels slide (input to the panels waits for it).
  bool is_transferring() const { return navigator_.sliding(); }
  // The archives as the list shows them, newest first.
  const std::vector<Archive>& listed_archives() const { return archive_panel_.listed(); }
  Timer* tips_timer() const { return tips_timer_; }

  // --- What the parts share of the scene -----------------------------------------------------
  void playClick();
  bool isLocal() const;
  std::string language() const;
  // The tween the panels and the side bar slide on.
  Tween* tween() const { return tween_; }

 protected:
  void _ready() override;
  void _process(double delta) override;

 private:
  // A tip's key as told for the first seat's handling.
  std::string lobbyTipKey(const std::string& key) const;

  // The page title names the game's mode on the endless room panel, where the rank table opens.
  void updatePageTitle();
  void openRankDialog();
  void closeRankDialog();

  void arriveAtPanel();
  void setupRoomPanel();
  void onTipsTimeout();
  void openConfirmDialog();
  Task closeConfirmDialog(bool yes);
  void startGame(GameMode mode, GameScene level);
  void connectButtons();

  void on_back_button_pressed();
  void on_setting_button_pressed();
  void on_left_button_pressed();
  void on_right_button_pressed();
  void on_setting_hide();

  void playChange();
  // The room banner's line: the addresses with their port, and the transport.
  std::string roomAddressText() const;
  void readSeatInputs();

  GameWorkflow* wf_ = nullptr;
  std::unique_ptr<LobbyRoomFlow> room_flow_;

  SoundPlayer* effect_player_ = nullptr;
  Tween* tween_ = nullptr;
  Tween* reminder_tween_ = nullptr;
  Tween* tip_tween_ = nullptr;
  Timer* tips_timer_ = nullptr;

  bool entered_game_ = false;
  bool enter_pending_ = false;  // enterGame() waits for the running transition to end
  bool confirm_delete_ = false;  // the confirm dialog asks about deleting the chosen save
};

}  // namespace zk
