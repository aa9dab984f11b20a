#pragma once

#include <map>
#include <string>

#include "engine/core/math.h"
#include "global/global_struct.h"

namespace zk {

class CheckBox;
class Control;
class GameWorkflow;
class Label;
class LobbyButton;
class LobbyLockMark;
class LobbyPlate;
class Node2D;
class QrCode;
class RankTable;

// What the lobby shows, built in code: the backdrop, the frame around the panels (title, back,
// settings, rank and the two step buttons, the reminder line), the two entry panels, the room
// panel's banners, tip line and web-join card, and the two dialogs. Panels of their own (the
// saves, the levels, the room search, the seats) build into the plates made here. The view holds
// what it built; the lobby and its panels give it behaviour.
class LobbyView {
 public:
  static constexpr Vec2 kPanelSize{2000.0, 960.0};

  // The panels, by the stage that shows them; where a panel rests, waits and leaves to.
  std::map<LobbyPanelStage, LobbyPlate*> panels;
  Node2D* anchor_pre = nullptr;
  Node2D* anchor_cur = nullptr;
  Node2D* anchor_next = nullptr;
  Node2D* anchor_sidebar = nullptr;

  // The frame.
  Control* ui = nullptr;
  Label* page_title_label = nullptr;
  LobbyButton* back_button = nullptr;
  LobbyButton* rank_button = nullptr;
  LobbyButton* setting_button = nullptr;
  LobbyButton* left_button = nullptr;
  LobbyButton* right_button = nullptr;
  Label* left_label = nullptr;
  Label* right_label = nullptr;
  Label* reminder_label = nullptr;
  // The dialogs.
  Control* confirm_dialog = nullptr;
  LobbyPlate* dialog_panel = nullptr;
  LobbyButton* yes_button = nullptr;
  LobbyButton* no_button = nullptr;
  Control* rank_dialog = nullptr;
  RankTable* rank_table = nullptr;
  // Game entry.
  Label* new_game_label = nullptr;
  LobbyButton* story_button = nullptr;
  LobbyButton* endless_button = nullptr;
  LobbyLockMark* endless_lock = nullptr;
  LobbyButton* select_archive_button = nullptr;
  LobbyButton* select_level_button = nullptr;
  // Room entry.
  LobbyButton* create_room_button = nullptr;
  LobbyButton* join_room_button = nullptr;
  CheckBox* join_option_button = nullptr;
  // Room.
  Label* tip_label = nullptr;
  LobbyPlate* room_title_banner = nullptr;
  Label* room_title_value = nullptr;
  LobbyPlate* room_ip_banner = nullptr;
  Label* room_ip_value = nullptr;
  // The host's "join from a browser" card: the address its port serves the web build at, and a
  // QR code of it; or that this host has no web build beside it.
  LobbyPlate* web_join_plate = nullptr;
  Label* web_join_caption = nullptr;
  Label* web_join_address = nullptr;
  QrCode* web_join_qr = nullptr;

  void buildBackdrop(Node2D& scene);
  void buildFrame(Node2D& scene);
  // A panel plate for `stage`, waiting to be filled.
  LobbyPlate* addPanel(LobbyPanelStage stage, const char* name);
  void buildGameEntryPanel();
  void buildRoomEntryPanel();
  // The room panel with its banners; the seats go in next, then buildRoomPanelFooter.
  LobbyPlate* buildRoomPanel();
  void buildRoomPanelFooter(LobbyPlate* room_panel, const std::string& first_tip_key);
  void buildConfirmDialog();
  void buildRankDialog();

  // Where a panel's top left corner goes for it to centre on `anchor`.
  static Vec2 anchorPosition(const Node2D* anchor, const Control* panel);
  // Shows the web-join card for a host with a room port, with the address, or says there is none.
  void updateWebJoin(const GameWorkflow* wf);
  // The room banner's title as it is sent: its translation key, or its text.
  std::string roomTitle() const;
  // The room banner's address line, set in the largest type that fits.
  void setRoomAddress(const std::string& text);

 private:
  void buildWebJoin(LobbyPlate* room_panel);
  int room_ip_font_ = 0;
};

}  // namespace zk
