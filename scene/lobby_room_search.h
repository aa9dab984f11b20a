#pragma once

#include <string>
#include <vector>

#include "engine/core/task.h"
#include "network/room_data.h"

namespace zk {

class GameWorkflow;
class Label;
class LineEdit;
class Lobby;
class LobbyButton;
class LobbyPlate;
class Tween;
class VBoxContainer;

// The two ways to find a room: the search panel (the rooms that answered on the network, to pick
// one and join, or search again) and the address panel (an address typed to join). Each has its
// reminder line for a join that failed or was refused.
class LobbyRoomSearch {
 public:
  // Which of the two panels a join was made from.
  enum class Way { kList, kAddress };

  explicit LobbyRoomSearch(Lobby& lobby) : lobby_(lobby) {}

  void buildListPanel(LobbyPlate* panel);
  void buildAddressPanel(LobbyPlate* panel);
  // The buttons' work; `left` is the frame's back step (the focus when no room is listed), and
  // the reminder lines fade on `reminder_tween`.
  void connect(GameWorkflow* wf, LobbyButton* left, Tween* reminder_tween);
  // What starts hidden; the list follows the focus.
  void reset();

  // The rooms that answered, in the order they did.
  std::vector<RoomInfoData> rooms;
  // The rooms' list again; the first is chosen.
  void rebuildList();
  const RoomInfoData& selected() const { return selected_; }
  // Says so on the way's line when the join has not connected a moment later.
  void checkJoin(Way way);
  // Shows a translation key on the way's reminder line for a while (dropped while one shows).
  void remind(Way way, const std::string& key);
  LobbyButton* refresh_button() const { return refresh_button_; }
  LineEdit* address_line_edit() const { return address_line_edit_; }

 private:
  void select(int index);
  Task joinCheck(Way way);
  Label* line(Way way) const { return way == Way::kList ? scan_reminder_label_ : input_reminder_label_; }

  Lobby& lobby_;
  GameWorkflow* wf_ = nullptr;
  LobbyButton* left_button_ = nullptr;
  Tween* reminder_tween_ = nullptr;
  RoomInfoData selected_;
  VBoxContainer* room_list_ = nullptr;
  LobbyButton* scan_join_button_ = nullptr;
  LobbyButton* refresh_button_ = nullptr;
  Label* scan_reminder_label_ = nullptr;
  LineEdit* address_line_edit_ = nullptr;
  LobbyButton* direct_join_button_ = nullptr;
  Label* input_reminder_label_ = nullptr;
};

}  // namespace zk
