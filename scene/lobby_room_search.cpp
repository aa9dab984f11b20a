/*
 * Builds the controls of the two join panels and turns their presses into calls on the lobby and
 * its room flow. The build functions have to run before connect, reset and rebuildList, since
 * those use the widget pointers that building fills in. The public `rooms` vector is read here but
 * not filled: rebuildList makes one button per entry, and a press goes through select, which
 * copies that entry into `selected_`. Trouble with a join ends in remind, called directly or by
 * the delayed check that checkJoin starts.
 */
#include "scene/lobby_room_search.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "engine/ui/box_container.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/scroll_container.h"
#include "global/game_workflow.h"
#include "global/global_util.h"
#include "scene/lobby.h"
#include "scene/lobby_button.h"
#include "scene/lobby_plate.h"
#include "scene/lobby_room_flow.h"
#include "scene/lobby_widgets.h"

namespace zk {

using namespace lobby_widgets;

namespace {

constexpr double kPanelReminderSeconds = 2.5;
constexpr double kJoinCheckSeconds = 0.2;

}  // namespace

void LobbyRoomSearch::buildListPanel(LobbyPlate* p) {
  // The plate lies 30 px outside the scroll area on every side (50 against 80 at the left, 1370
  // against 1340 at the right), so the rows never touch its edge.
  auto* frame = p->add<LobbyPlate>("ListFrame", Color::rgb8(255, 241, 214));
  frame->set_rect({50, 50, 1320, 780});
  frame->set_shadow(false);
  auto* scroll = p->add<ScrollContainer>("RoomScrollContainer");
  scroll->set_rect({80, 80, 1260, 720});
  room_list_ = scroll->add<VBoxContainer>("RoomVBoxContainer");
  room_list_->set_separation(26);
  room_list_->set_size({1260, 0});
  scan_join_button_ = add_button(p, "JoinButton", "lobby_join", {1440, 140, 500, 170}, LobbyButton::kGreen,
                                 LobbyButton::kGreenShade);
  refresh_button_ = add_button(p, "RefreshButton", "lobby_refresh", {1440, 380, 500, 170}, LobbyButton::kBlue,
                               LobbyButton::kBlueShade);
  scan_reminder_label_ = add_label(p, "ScanReminderLabel", {0, 850, 2000, 90}, 50, LobbyButton::kPinkShade);
}

void LobbyRoomSearch::buildAddressPanel(LobbyPlate* p) {
  add_label(p, "Caption", {0, 120, 2000, 100}, 58, kInk)->set_key("lobby_input_address");
  address_line_edit_ = p->add<LineEdit>("AddressLineEdit");
  address_line_edit_->set_rect({450, 260, 1100, 140});
  address_line_edit_->set_ip_address_mode();
  address_line_edit_->set_placeholder("lobby_address_placeholder");
  address_line_edit_->set_focusable(true);
  direct_join_button_ = add_button(p, "JoinButton", "lobby_join", {700, 470, 600, 170}, LobbyButton::kGreen,
                                   LobbyButton::kGreenShade);
  input_reminder_label_ = add_label(p, "InputReminderLabel", {0, 720, 2000, 90}, 50, LobbyButton::kPinkShade);
}

void LobbyRoomSearch::connect(GameWorkflow* wf, LobbyButton* left, Tween* reminder_tween) {
  wf_ = wf;
  left_button_ = left;
  reminder_tween_ = reminder_tween;
  Lobby* owner = &lobby_;
  refresh_button_->pressed.connect(owner, [this] {
    lobby_.playClick();
    lobby_.sendScanRoom();
  });
  scan_join_button_->pressed.connect(owner, [this] {
    lobby_.playClick();
    lobby_.room_flow()->joinFromList();
  });
  // Shared by the button and by submitting the line, so both read the field at that moment; the
  // text the signal carries is ignored.
  auto direct_join = [this] {
    lobby_.playClick();
    lobby_.room_flow()->joinByAddress(address_line_edit_->text());
  };
  direct_join_button_->pressed.connect(owner, direct_join);
  address_line_edit_->text_submitted.connect(owner, [direct_join](const std::string&) { direct_join(); });
}

void LobbyRoomSearch::reset() {
  scan_reminder_label_->hide();
  input_reminder_label_->hide();
}

void LobbyRoomSearch::rebuildList() {
  // Deletion is only queued, so the old rows are hidden at once to keep them from showing beside
  // the new ones.
  for (auto& child : room_list_->children()) {
    child->queue_free();
    child->set_visible(false);
  }
  std::string lang = lobby_.language();
  LobbyButton* first = nullptr;
  for (size_t i = 0; i < rooms.size(); ++i) {
    RoomInfoData& room = rooms[i];
    // The title can be a translation key instead of a name. It is replaced in `rooms` itself, so
    // the copy that select takes carries the same title as the row.
    if (room.room_title == "lobby_room_default_name") {
      if (lang == LanguageZH) room.room_title = "欢乐时光";
      else if (lang == LanguageEN) room.room_title = "Funny moment";
    }
    auto* item = room_list_->add<LobbyButton>("RoomItem", "", LobbyButton::kBlue, LobbyButton::kBlueShade);
    item->set_size({1260, 110});
    item->set_minimum_size({0, 110});
    item->set_focusable(true);
    add_button_label(item, 44, Label::Align::kLeft)
        ->set_text(fmt::format("{}    {}    {}/{}", room.room_title, room.ip, room.player_num, kMaxMultiplayerNum));
    // The row remembers a position in `rooms`, not the room, so the list must be rebuilt whenever
    // the vector changes order or content.
    int index = static_cast<int>(i);
    item->pressed.connect(&lobby_, [this, index] { select(index); });
    if (!first) first = item;
  }
  if (first) {
    // Something must hold the focus after the old rows go: the first room, or the back button when
    // there is none. Calling select also plays the click.
    first->grab_focus();
    select(0);
  } else {
    left_button_->grab_focus();
  }
}

void LobbyRoomSearch::select(int index) {
  lobby_.playClick();
  // A row can outlive the vector it was built from, so the index is checked; one out of range
  // leaves the selection as it was.
  if (index >= 0 && static_cast<size_t>(index) < rooms.size()) {
    selected_ = rooms[static_cast<size_t>(index)];
    log("selected_room_info: {}", GlobalUtil::DumpJson(selected_.to_json()));
  } else {
    log("cannot find room info index: {}", index);
  }
}

void LobbyRoomSearch::checkJoin(Way way) { lobby_.run(joinCheck(way)); }

Task LobbyRoomSearch::joinCheck(Way way) {
  // The connection state is read only after the 0.2 s wait, so a join that connects within that
  // time shows nothing.
  co_await lobby_.wait(kJoinCheckSeconds);
  if (wf_ && !wf_->hub().is_client_connected) {
    log("client not connected to server, show reminder");
    remind(way, "lobby_join_fail_network_warning");
  }
}

void LobbyRoomSearch::remind(Way way, const std::string& key) {
  Label* shown = line(way);
  // The line's own visibility serves as the busy flag: a second message during the 2.5 s display
  // neither replaces the first nor restarts the fade.
  if (shown->visible()) return;
  shown->set_key(key);
  shown->show();
  lobby_.run(fade_line(reminder_tween_, shown, kPanelReminderSeconds));
}

}  // namespace zk
