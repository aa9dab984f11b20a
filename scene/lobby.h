#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/node2d.h"
#include "global/global_struct.h"
#include "network/room_data.h"

namespace zk {

class QrCode;

class BaseButton;
class Button;
class CheckBox;
class Control;
class Label;
class LineEdit;
class LobbyButton;
class LobbyLockMark;
class LobbyPlate;
class LobbySeatCard;
class RankTable;
class ScrollContainer;
class SoundPlayer;
class Sprite;
class TextureButton;
class Timer;
class Tween;
class VBoxContainer;
class GameWorkflow;
class LobbyRoomFlow;

// The lobby: a wizard of panels between the home screen and a level. A local game chooses story,
// endless, a saved archive or a level, then fills the four seats of the room with players and
// bots and starts. A network game first creates or joins a room (the network flow is
// LobbyRoomFlow's); the room's seats then mirror the room server's.
class Lobby : public Node2D {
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

  // --- State, for the scene's own code and its tests ----------------------------------------
  LobbyPanelStage init_panel_stage = LobbyPanelStage::GAME_ENTRY;
  LobbyPanelStage cur_panel_stage = LobbyPanelStage::GAME_ENTRY;
  std::vector<LobbyPanelStage> navigate_panel_stage_stack;
  std::map<LobbyPanelStage, LobbyPlate*> panel_stage_map;
  Archive selected_archive;
  int selected_archive_index = 0;
  std::vector<std::string> tips_list;
  int tips_index = 0;
  double level_mark_margin = 10.0;
  PlayerType choosing_player_type = PlayerType::P1;
  std::vector<RoomInfoData> room_info_list;
  RoomInfoData selected_room_info;

  // True while panels slide (input to the panels waits for it).
  bool is_transferring() const { return sliding_; }
  // The archives as the list shows them, newest first.
  const std::vector<Archive>& listed_archives() const { return listed_archives_; }
  Timer* tips_timer() const { return tips_timer_; }

  // The list item's text: readable time, kind, mode, level word and level code, for a language.
  static std::string archiveItemText(const Archive& archive, const std::string& language);
  // "0", "1-1" ... "3-3", "Boss"; "" for any other scene.
  static std::string levelCode(GameScene level);
  // "level_title_0" ... "level_title_boss", "level_title_endless"; "" for any other scene.
  static std::string levelTitleKey(GameScene level);
  // Newest first by update time (date, then time of day), ties kept in order.
  static void sortArchivesNewestFirst(std::vector<Archive>& archives);

 protected:
  void _ready() override;
  void _process(double delta) override;

 private:
  // A tip's key as told for the first seat's handling.
  std::string lobbyTipKey(const std::string& key) const;
  friend class LobbyRoomFlow;
  struct Seat {
    LobbySeatCard* card = nullptr;
    LobbyButton* add_button = nullptr;
    LobbyButton* remove_button = nullptr;
  };

  void buildBackdrop();
  void buildFrame();
  void buildGameEntryPanel();
  void buildRoomEntryPanel();
  void buildArchivePanel();
  void buildLevelPanel();
  void buildRoomScanPanel();
  void buildRoomDirectPanel();
  void buildRoomPanel();
  void buildSideBar();
  void buildWebJoin(LobbyPlate* room_panel);
  void updateWebJoin();
  void buildConfirmDialog();
  void buildRankDialog();
  // The page title names the game's mode on the endless room panel, where the rank table opens.
  void updatePageTitle();
  void openRankDialog();
  void closeRankDialog();
  LobbyPlate* addPanel(LobbyPanelStage stage, const char* name);
  Vec2 anchorPosition(const Node2D* anchor, const Control* panel) const;

  Task slidePanels(LobbyPanelStage old_stage, bool go_back);
  void arriveAtPanel();
  void setupRoomPanel();
  void rebuildArchiveList();
  void selectArchive(const std::string& archive_id);
  // Seats a local player as recorded (an archive's, or the last line-up's); a taken seat stays.
  void seatPick(const PlayerPickData& pick);
  // Shows the archive's picture, players and score, and makes it the one the right button takes.
  void previewArchive(const std::string& archive_id);
  void deleteArchive();
  void rebuildRoomList();
  void selectRoom(int index);
  void selectLevel(GameScene level, BaseButton* button);
  Task fadeReminder(Label* line, double seconds);
  void showPanelReminder(Label* line, const std::string& msg);
  Task joinCheck(Label* line);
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

  void playClick();
  void playChange();
  void playSlide();
  bool isLocal() const;
  std::string language() const;
  Seat& seat(PlayerType p) { return seats_[static_cast<size_t>(to_int(p))]; }
  // The room banner's line: the addresses with their port, and the transport.
  std::string roomAddressText() const;
  void readSeatInputs();

  GameWorkflow* wf_ = nullptr;
  std::unique_ptr<LobbyRoomFlow> room_flow_;

  Control* ui_ = nullptr;
  Node2D* anchor_pre_ = nullptr;
  Node2D* anchor_cur_ = nullptr;
  Node2D* anchor_next_ = nullptr;
  Node2D* anchor_sidebar_ = nullptr;
  Label* page_title_label_ = nullptr;
  LobbyButton* back_button_ = nullptr;
  LobbyButton* rank_button_ = nullptr;
  Control* rank_dialog_ = nullptr;
  RankTable* rank_table_ = nullptr;
  LobbyButton* setting_button_ = nullptr;
  LobbyButton* left_button_ = nullptr;
  LobbyButton* right_button_ = nullptr;
  Label* left_label_ = nullptr;
  Label* right_label_ = nullptr;
  Label* reminder_label_ = nullptr;
  Control* confirm_dialog_ = nullptr;
  LobbyPlate* dialog_panel_ = nullptr;
  LobbyButton* yes_button_ = nullptr;
  LobbyButton* no_button_ = nullptr;
  SoundPlayer* effect_player_ = nullptr;
  Tween* tween_ = nullptr;
  Tween* reminder_tween_ = nullptr;
  Tween* tip_tween_ = nullptr;
  Timer* tips_timer_ = nullptr;

  // Game entry.
  Label* new_game_label_ = nullptr;
  LobbyButton* story_button_ = nullptr;
  LobbyButton* endless_button_ = nullptr;
  LobbyLockMark* endless_lock_ = nullptr;
  LobbyButton* select_archive_button_ = nullptr;
  LobbyButton* select_level_button_ = nullptr;
  // Room entry.
  LobbyButton* create_room_button_ = nullptr;
  LobbyButton* join_room_button_ = nullptr;
  CheckBox* join_option_button_ = nullptr;
  // Archives.
  ScrollContainer* archive_scroll_ = nullptr;
  VBoxContainer* archive_list_ = nullptr;
  LobbyPlate* archive_view_ = nullptr;
  Sprite* archive_picture_ = nullptr;
  std::vector<Sprite*> archive_avatars_;
  Label* archive_info_label_ = nullptr;
  Label* archive_player_label_ = nullptr;
  Label* archive_score_label_ = nullptr;
  LobbyButton* delete_button_ = nullptr;
  std::vector<Archive> listed_archives_;
  std::string archive_snapshot_;
  // Levels.
  std::vector<std::pair<GameScene, LobbyButton*>> level_buttons_;
  Control* level_mark_ = nullptr;
  Sprite* level_mark_avatar_ = nullptr;
  Label* level_title_label_ = nullptr;
  // Room search and address.
  VBoxContainer* room_list_ = nullptr;
  LobbyButton* scan_join_button_ = nullptr;
  LobbyButton* refresh_button_ = nullptr;
  Label* scan_reminder_label_ = nullptr;
  LineEdit* address_line_edit_ = nullptr;
  LobbyButton* direct_join_button_ = nullptr;
  Label* input_reminder_label_ = nullptr;
  // Room.
  std::array<Seat, kMaxMultiplayerNum> seats_;
  Label* tip_label_ = nullptr;
  LobbyPlate* room_title_banner_ = nullptr;
  Label* room_title_value_ = nullptr;
  LobbyPlate* room_ip_banner_ = nullptr;
  Label* room_ip_value_ = nullptr;
  int room_ip_font_ = 0;
  // The host's "join from a browser" card: the address its port serves the web build at, and a
  // QR code of it; or that this host has no web build beside it.
  LobbyPlate* web_join_plate_ = nullptr;
  Label* web_join_caption_ = nullptr;
  Label* web_join_address_ = nullptr;
  QrCode* web_join_qr_ = nullptr;
  LobbyPlate* side_bar_ = nullptr;
  LobbyButton* hide_button_ = nullptr;
  std::array<LobbyButton*, kMaxCharacterTypeNum> choose_buttons_{};
  LobbyLockMark* pig_lock_ = nullptr;

  bool sliding_ = false;
  bool side_bar_sliding_ = false;
  bool entered_game_ = false;
  bool enter_pending_ = false;  // enterGame() waits for the running transition to end
  bool confirm_delete_ = false;  // the confirm dialog asks about deleting the chosen save
};

}  // namespace zk
