/*
 * Builds the node tree of the lobby screen and keeps pointers to the parts that are used later,
 * such as panels, buttons and labels. buildFrame comes before the panels and dialogs, since it
 * creates the ui node they are added to, and the room panel must exist before its footer. Panels
 * are filed by stage, and anchorPosition gives the place that centres one on a frame anchor.
 * Buttons get no action here. Afterwards updateWebJoin and setRoomAddress fill in the room's web
 * card and address.
 */
#include "scene/lobby_view.h"

#include <fmt/format.h>

#include "element/UI/rank_table.h"
#include "engine/core/log.h"
#include "engine/core/tween.h"
#include "engine/render/color_rect.h"
#include "engine/render/qr_code.h"
#include "engine/render/sprite.h"
#include "engine/text/label.h"
#include "engine/ui/check_box.h"
#include "global/game_workflow.h"
#include "scene/lobby_button.h"
#include "scene/lobby_lock_mark.h"
#include "scene/lobby_plate.h"
#include "scene/lobby_widgets.h"

namespace zk {

using namespace lobby_widgets;

namespace {

constexpr double kBalloonScale = 0.4;
constexpr double kBalloonX = 2430.0;

}  // namespace

// Adds the layers from back to front. The veil comes last, so its cream tint, 46 of 255 or about
// 18 percent, lies over the picture and the balloon.
void LobbyView::buildBackdrop(Node2D& scene) {
  auto* sky = scene.add<ColorRect>("Sky");
  sky->set_color(Color::rgb8(159, 216, 255));
  scene.add<Sprite>("Background", "background/meadow/backdrop.svg")->set_centered(false);
  // A hot-air balloon drifts slowly in the open sky right of the panels, below the settings
  // button, where it passes behind nothing.
  auto* balloon = scene.add<Sprite>("HotAirBalloon", "background/meadow/hot_air_balloon.svg");
  balloon->set_scale({kBalloonScale, kBalloonScale});
  balloon->set_position({kBalloonX, 520});
  balloon->set_opacity(0.9);
  auto* drift = scene.add<Tween>("DriftTween");
  // Bobs the balloon between y 520 and 470 for as long as the task runs, 6.4 seconds a round. Each
  // half is awaited before the next is started, so the two do not pull on the height together.
  // Sprite and tween are parameters because a coroutine keeps those in its frame, unlike a
  // temporary lambda's captures.
  scene.run([](Node2D* self, Sprite* b, Tween* tw) -> Task {
    for (;;) {
      tw->interpolate([b](double y) { b->set_position({b->position().x, y}); }, 520, 470, 3.2, Trans::kSine, Ease::kInOut);
      co_await tw->all_finished();
      tw->interpolate([b](double y) { b->set_position({b->position().x, y}); }, 470, 520, 3.2, Trans::kSine, Ease::kInOut);
      co_await tw->all_finished();
      (void)self;
    }
  }(&scene, balloon, drift));
  auto* veil = scene.add<ColorRect>("Veil");
  veil->set_color(Color::rgb8(255, 250, 240, 46));
}

void LobbyView::buildFrame(Node2D& scene) {
  ui = scene.add<Control>("UI");
  ui->set_full_rect();
  ui->set_mouse_filter(Control::MouseFilter::kPass);

  auto anchor = [this](const char* name, Vec2 p) {
    auto* a = ui->add<Node2D>(name);
    a->set_position(p);
    return a;
  };
  // Anchors mark panel centres, 2560 or one screen width apart. A 2000 wide panel at the previous
  // one covers x -2280 to -280 and at the next 2840 to 4840, both wholly off screen.
  anchor_pre = anchor("Position2D_PRE", {-1280, 735});
  anchor_cur = anchor("Position2D_CUR", {1280, 735});
  anchor_next = anchor("Position2D_NEXT", {3840, 735});
  anchor_sidebar = anchor("Position2D_SIDEBAR", {2560, 735});

  auto* title_frame = ui->add<LobbyPlate>("PageTitleFrame");
  title_frame->set_rect({830, 40, 900, 170});
  title_frame->set_radius(60);
  page_title_label = add_label(title_frame, "PageTitleLabel", {0, 0, 900, 170}, 90, LobbyButton::kPinkShade, 0);
  page_title_label->set_outline(kWhite, 6);

  back_button = add_button(ui, "BackButton", "lobby_back", {70, 70, 330, 120}, LobbyButton::kPink, LobbyButton::kPinkShade);
  setting_button = add_button(ui, "SettingButton", "lobby_setting", {2160, 70, 330, 120}, LobbyButton::kPlum,
                               LobbyButton::kPlumShade);
  rank_button = add_button(ui, "RankButton", "complete_rank", {1780, 70, 330, 120}, LobbyButton::kYellow,
                            LobbyButton::kYellowShade);
  rank_button->hide();
  left_button = add_button(ui, "LeftButton", "", {110, 1262, 460, 130}, LobbyButton::kBlue, LobbyButton::kBlueShade);
  left_label = add_button_label(left_button, 54);
  left_label->set_key("previous_step");
  right_button = add_button(ui, "RightButton", "", {1990, 1262, 460, 130}, LobbyButton::kGreen, LobbyButton::kGreenShade);
  right_label = add_button_label(right_button, 54);
  right_label->set_key("next_step");

  reminder_label = add_label(ui, "ReminderLabel", {620, 1262, 1320, 130}, 58, kWhite, 7);
  // Above the dialogs' 20, so a reminder is not covered by their dimmed background.
  reminder_label->set_z_index(30);
}

// Files the new panel under its stage, replacing the pointer held there. The size is set but not
// the position, which anchorPosition can work out from that size.
LobbyPlate* LobbyView::addPanel(LobbyPanelStage stage, const char* name) {
  auto* p = ui->add<LobbyPlate>(name);
  p->set_size(kPanelSize);
  p->set_radius(56);
  panels[stage] = p;
  return p;
}

// Gives the top left corner that puts the panel's centre on the anchor: a 2000 by 1000 panel at
// (1280, 735) goes to (280, 235). The anchor's position is relative to ui, so the result suits a
// direct child of ui.
Vec2 LobbyView::anchorPosition(const Node2D* anchor, const Control* panel) {
  return anchor->position() + panel->size() * -0.5;
}

void LobbyView::buildGameEntryPanel() {
  auto* p = addPanel(LobbyPanelStage::GAME_ENTRY, "GameEntryPanel");
  p->set_header(Color::rgb8(255, 232, 240), 150);
  new_game_label = add_label(p, "NewGameLabel", {0, 20, 2000, 120}, 64, LobbyButton::kPinkShade);
  new_game_label->set_key("lobby_new_game");
  story_button = add_button(p, "StoryButton", "lobby_story", {150, 210, 820, 330}, LobbyButton::kPink, LobbyButton::kPinkShade);
  story_button->set_picture("ui/hud/avatar_bear.svg", 170);
  story_button->set_font_size(64);
  endless_button = add_button(p, "EndlessButton", "lobby_endless", {1030, 210, 820, 330}, LobbyButton::kPlum,
                               LobbyButton::kPlumShade);
  endless_button->set_picture("ui/hud/unlock_endless.svg", 170);
  endless_button->set_font_size(64);
  // A child of the endless button, so it moves along with it; y -30 lets it stick out over the top
  // edge.
  endless_lock = endless_button->add<LobbyLockMark>("LockMark");
  endless_lock->set_position({720, -30});
  select_archive_button = add_button(p, "SelectArchiveButton", "lobby_continue", {150, 600, 820, 260},
                                      LobbyButton::kGreen, LobbyButton::kGreenShade);
  select_archive_button->set_picture("ui/hud/save_mark.svg", 110);
  select_archive_button->set_font_size(58);
  select_level_button = add_button(p, "SelectLevelButton", "lobby_choose_level", {1030, 600, 820, 260},
                                    LobbyButton::kBlue, LobbyButton::kBlueShade);
  select_level_button->set_picture("ui/hud/clock.svg", 110);
  select_level_button->set_font_size(58);
}

void LobbyView::buildRoomEntryPanel() {
  auto* p = addPanel(LobbyPanelStage::ROOM_ENTRY, "RoomEntryPanel");
  add_label(p, "Caption", {0, 40, 2000, 110}, 62, LobbyButton::kBlueShade)->set_key("lobby_room_entry");
  create_room_button = add_button(p, "CreateRoomButton", "lobby_create_room", {150, 210, 820, 420},
                                   LobbyButton::kPink, LobbyButton::kPinkShade);
  create_room_button->set_picture("ui/hud/avatar_fox.svg", 190);
  create_room_button->set_font_size(64);
  join_room_button = add_button(p, "JoinRoomButton", "lobby_join_room", {1030, 210, 820, 420}, LobbyButton::kBlue,
                                 LobbyButton::kBlueShade);
  join_room_button->set_picture("ui/hud/avatar_pig.svg", 190);
  join_room_button->set_font_size(64);
  // Starts 60 below the join button, which ends at 630, and shares its x and width.
  auto* ribbon = p->add<LobbyPlate>("Ribbon", Color::rgb8(92, 70, 96));
  ribbon->set_rect({1030, 690, 820, 140});
  ribbon->set_radius(40);
  ribbon->set_shadow(false);
  join_option_button = ribbon->add<CheckBox>("JoinOptionButton", "lobby_join_by_address");
  join_option_button->set_look(CheckBox::Look::kSwitch);
  join_option_button->set_rect({10, 10, 800, 120});
  join_option_button->set_focusable(true);
  join_option_button->set_font_size(48);
}

LobbyPlate* LobbyView::buildRoomPanel() {
  auto* p = addPanel(LobbyPanelStage::ROOM, "RoomPanel");
  // Hands back both nodes: the plate as the result, the label through value. The label is as wide
  // as the banner, and setRoomAddress fits its text to that width.
  auto banner = [&](const char* name, Rect r, Label** value) {
    auto* b = p->add<LobbyPlate>(name, Color::rgb8(255, 241, 214));
    b->set_rect(r);
    b->set_radius(30);
    b->set_shadow(false);
    *value = add_label(b, "ValueLabel", {0, 0, r.w, r.h}, 44, kInk);
    return b;
  };
  room_title_banner = banner("RoomTitleBanner", {60, 24, 900, 80}, &room_title_value);
  room_title_value->set_key("lobby_room_default_name");
  room_ip_banner = banner("RoomIpBanner", {1040, 24, 900, 80}, &room_ip_value);

  return p;
}

// Comes before LobbySeats::buildSideBar, which is to follow the tip line and web card. The tip
// starts at 870, 40 below the end of the seat cards.
void LobbyView::buildRoomPanelFooter(LobbyPlate* p, const std::string& first_tip_key) {
  tip_label = add_label(p, "TipLabel", {0, 870, 2000, 80}, 44, kInk);
  tip_label->set_key(first_tip_key);
  buildWebJoin(p);
}

// The 168 wide code with 14 on either side fills the height of 196, and the text column begins
// right after it at x 196. The card stays hidden until updateWebJoin finds this device hosting.
void LobbyView::buildWebJoin(LobbyPlate* room_panel) {
  // Below the room panel, between the back and start buttons (the panel's own coordinates).
  web_join_plate = room_panel->add<LobbyPlate>("WebJoinPlate", Color::rgb8(255, 241, 214));
  web_join_plate->set_rect({500, 978, 1000, 196});
  web_join_plate->set_radius(30);
  web_join_qr = web_join_plate->add<QrCode>("WebJoinQr");
  web_join_qr->set_position({14, 14});
  web_join_qr->set_side(168);
  web_join_caption = add_label(web_join_plate, "Caption", {196, 18, 790, 70}, 44, kInk);
  web_join_caption->set_key("lobby_web_join");
  web_join_address = add_label(web_join_plate, "Address", {196, 98, 790, 80}, 44, LobbyButton::kBlueShade);
  web_join_plate->hide();
}

// Shows the card to a host whose room has a port and hides it otherwise, a null workflow included.
// With web files available it carries code, caption and address; without them it stays up with a
// different caption alone. Before the card is built the call does nothing.
void LobbyView::updateWebJoin(const GameWorkflow* wf_) {
  if (!web_join_plate) return;
  bool host = wf_ && wf_->is_room_host && wf_->room_info.port > 0;
  web_join_plate->set_visible(host);
  if (!host) return;
  bool served = wf_->hub().web_files && wf_->hub().web_files->available();
  // Without a network address the room is only reachable from this machine.
  std::string ip = wf_->room_info.ip.empty() ? std::string("127.0.0.1") : wf_->room_info.ip;
  std::string address = fmt::format("http://{}:{}/", ip, wf_->room_info.port);
  // Emptied when nothing is served, so a code from an earlier call does not linger.
  web_join_qr->set_text(served ? address : std::string());
  web_join_caption->set_key(served ? "lobby_web_join" : "lobby_web_none");
  // Alone, the line takes the whole card.
  web_join_caption->set_position(served ? Vec2{196, 18} : Vec2{0, 0});
  web_join_caption->set_size(served ? Vec2{790, 70} : web_join_plate->size());
  web_join_address->set_text(served ? address : std::string());
  web_join_address->set_visible(served);
  log("Lobby web join card: {}", served ? address : "no web build beside this host");
}

void LobbyView::buildConfirmDialog() {
  confirm_dialog = ui->add<Control>("ConfirmDialog");
  confirm_dialog->set_full_rect();
  confirm_dialog->set_modal(true);
  confirm_dialog->set_z_index(20);
  auto* dim = confirm_dialog->add<ColorRect>("Dim");
  dim->set_color(Color::rgb8(30, 20, 40, 120));
  dialog_panel = confirm_dialog->add<LobbyPlate>("DialogPanel");
  // Centred on a 2560 by 1440 screen: 780 + 500 = 1280 across and 460 + 260 = 720 down.
  dialog_panel->set_rect({780, 460, 1000, 520});
  add_label(dialog_panel, "Question", {40, 60, 920, 200}, 60, kInk)->set_key("lobby_leave_confirm");
  yes_button = add_button(dialog_panel, "YesButton", "lobby_yes", {90, 320, 360, 130}, LobbyButton::kPink,
                           LobbyButton::kPinkShade);
  no_button = add_button(dialog_panel, "NoButton", "lobby_no", {550, 320, 360, 130}, LobbyButton::kGreen,
                          LobbyButton::kGreenShade);
}

void LobbyView::buildRankDialog() {
  rank_dialog = ui->add<Control>("RankDialog");
  rank_dialog->set_full_rect();
  rank_dialog->set_modal(true);
  rank_dialog->set_z_index(20);
  rank_dialog->add<ColorRect>("Dim")->set_color(Color::rgb8(30, 20, 40, 120));
  rank_table = rank_dialog->add<RankTable>("RankTable");
  // Offset by half the table's own size, so it stays centred on (1280, 720) if kSize changes.
  rank_table->set_position({1280 - RankTable::kSize.x / 2, 720 - RankTable::kSize.y / 2});
  rank_dialog->hide();
}


// Prefers the key to the text, so the default title comes back as lobby_room_default_name and not
// as words in one language. A title without a key comes back as its text, and an unbuilt label
// gives an empty string.
std::string LobbyView::roomTitle() const {
  const Label* title = room_title_value;
  return title && !title->key().empty() ? title->key() : title ? title->text() : std::string();
}

void LobbyView::setRoomAddress(const std::string& text) {
  room_ip_value->set_text(text);
  // Several addresses fit the banner in a smaller type.
  if (room_ip_font_ == 0) room_ip_font_ = room_ip_value->font_size();
  int font = room_ip_font_;
  room_ip_value->set_font_size(font);
  // Steps down by 2 until the text leaves 40 of the width free, so 860 on the 900 wide banner. If
  // width follows type size, a text 1000 wide at 44 still measures about 864 at 38 and stops at
  // 36. The loop ends at 24 even if the text is wider, and a label with no width yet is not
  // shrunk.
  while (font > 24 && room_ip_value->size().x > 0.0 && room_ip_value->text_size().x > room_ip_value->size().x - 40.0)
    room_ip_value->set_font_size(font -= 2);
}

}  // namespace zk
