/*
 * Runs the seats of the room panel: builds the cards, buttons and character side bar, and turns
 * presses and keys into changes of the workflow's picks. A local seat is taken by join or
 * seatPick, which fill two maps (character by seat, pick by client id) and then let updatePlayer
 * draw the card; remove takes the seat out of both. chooseCharacter and switchBot change a pick in
 * place and send it on when the game is not local. build and buildSideBar come before connect,
 * which hooks onto the nodes they create and stores the workflow and view used by the rest.
 */
#include "scene/lobby_seats.h"

#include <fmt/format.h>

#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "engine/input/actions.h"
#include "engine/input/input_map.h"
#include "engine/text/translation.h"
#include "engine/ui/check_box.h"
#include "engine/ui/texture_button.h"
#include "global/game_workflow.h"
#include "global/global_bindings.h"
#include "global/global_progress.h"
#include "scene/lobby.h"
#include "scene/lobby_button.h"
#include "scene/lobby_lock_mark.h"
#include "scene/lobby_plate.h"
#include "scene/lobby_seat_card.h"
#include "scene/lobby_view.h"
#include "scene/lobby_widgets.h"

namespace zk {

using namespace lobby_widgets;

namespace {

constexpr double kSideBarSlideSeconds = 0.3;

}  // namespace

// The add button lies within the card's area, so the two are alternatives: join hides the button
// once updatePlayer has shown the card, and remove swaps them back.
void LobbySeats::build(LobbyPlate* p) {
  for (int i = 0; i < kMaxMultiplayerNum; ++i) {
    auto player_type = static_cast<PlayerType>(i);
    Seat& s = seats_[static_cast<size_t>(i)];
    // The step of 480 is the card's 440 plus a gap of 40, so the seats start at x 60, 540, 1020
    // and 1500.
    Rect slot{60.0 + i * 480.0, 130.0, LobbySeatCard::kSize.x, LobbySeatCard::kSize.y};
    s.card = p->add<LobbySeatCard>(player_type);
    s.card->set_position(slot.position());
    // Mixes the seat's colour with white, 55 to 45: a channel of 0 becomes 0.45, 0.4 becomes 0.67
    // and 1 stays 1.
    Color pale{LobbySeatCard::seatColor(player_type).r * 0.55 + 0.45, LobbySeatCard::seatColor(player_type).g * 0.55 + 0.45,
               LobbySeatCard::seatColor(player_type).b * 0.55 + 0.45, 1.0};
    s.add_button = p->add<LobbyButton>(fmt::format("AddPlayerButton{}", i + 1), "", pale, LobbySeatCard::seatColor(player_type));
    s.add_button->set_rect({slot.x + 30, slot.y + 120, slot.w - 60, slot.h - 240});
    s.add_button->set_focusable(true);
    // A free seat shows no animal (the pig may still be locked): balloons waiting for a player.
    s.add_button->set_picture("ui/hud/avatar_empty.svg", 150);
    auto* join = add_label(s.add_button, "Label", {10, 316, slot.w - 80, 80}, 50, kWhite, 5);
    join->set_key("lobby_add_player");
    auto* hint = add_label(s.add_button, "HintLabel", {24, 392, slot.w - 108, 60}, 32, kInk);
    hint->set_key(fmt::format("lobby_join_hint_p{}", i + 1));
    // A child of the panel and not of the card, so hiding the card leaves it on screen; remove and
    // clear hide it separately.
    s.remove_button = add_button(p, fmt::format("RemovePlayerButton{}", i + 1).c_str(), "lobby_remove_player",
                                 {slot.x + slot.w - 176, slot.y + 22, 150, 66}, LobbyButton::kPink, LobbyButton::kPinkShade);
    s.remove_button->set_font_size(36);
  }
}

// The bar is a child of the room panel, and choose_buttons_ is indexed by CharacterType. The
// tables of names and colours must keep that order and gain an entry with each new character.
void LobbySeats::buildSideBar(LobbyPlate* room) {
  side_bar_ = room->add<LobbyPlate>("CharacterSideBar");
  side_bar_->set_size({480, 1080});
  side_bar_->set_header(Color::rgb8(255, 232, 240), 120);
  side_bar_->set_modal(true);
  side_bar_->set_z_index(10);
  add_label(side_bar_, "Caption", {0, 10, 480, 110}, 52, LobbyButton::kPinkShade)->set_key("lobby_choose_character");
  const char* names[] = {"BearChooseButton", "FoxChooseButton", "PigChooseButton"};
  Color fills[] = {Color::rgb8(181, 118, 63), Color::rgb8(240, 138, 52), Color::rgb8(247, 169, 189)};
  Color shades[] = {Color::rgb8(142, 90, 46), Color::rgb8(201, 102, 31), Color::rgb8(224, 127, 154)};
  for (int i = 0; i < kMaxCharacterTypeNum; ++i) {
    auto c = static_cast<CharacterType>(i);
    auto* b = add_button(side_bar_, names[i], "", {60, 150.0 + i * 250.0, 360, 210}, fills[i], shades[i]);
    b->set_picture(avatar_picture(c), 112);
    b->set_picture_offset(-22);
    add_label(b, "Label", {0, 148, 360, 56}, 44, kWhite, 5)->set_key(LobbySeatCard::characterKey(c));
    choose_buttons_[static_cast<size_t>(i)] = b;
  }
  // The mark's visibility is also the lock's state: setPigLocked sets it and the press handler in
  // connect reads it.
  pig_lock_ = choose_buttons_[2]->add<LobbyLockMark>("LockMark");
  pig_lock_->set_position({290, -30});
  hide_button_ = add_button(side_bar_, "HideButton", "lobby_hide", {60, 920, 360, 110}, LobbyButton::kBlue,
                            LobbyButton::kBlueShade);
}

// Ties the buttons to the methods below. The click sound is played in the handlers, so join and
// remove stay silent when called from elsewhere. The view's step buttons must exist by now, as
// they are used at once.
void LobbySeats::connect(GameWorkflow* wf, LobbyView& view) {
  wf_ = wf;
  view_ = &view;
  Lobby* owner = &lobby_;
  LobbyButton* left_button = view.left_button;
  LobbyButton* right_button = view.right_button;
  for (int i = 0; i < kMaxMultiplayerNum; ++i) {
    auto p = static_cast<PlayerType>(i);
    Seat& s = seats_[static_cast<size_t>(i)];
    s.add_button->pressed.connect(owner, [this, p, right_button] {
      lobby_.playClick();
      join(p);
      right_button->grab_focus();
    });
    s.remove_button->pressed.connect(owner, [this, p, left_button] {
      lobby_.playClick();
      remove(p);
      left_button->grab_focus();
    });
    s.card->character_button()->pressed.connect(owner, [this, p] {
      lobby_.playClick();
      // The seats share one side bar, so the seat that opened it is remembered for the choice made
      // later.
      choosing_player_type_ = p;
      pullSideBar();
    });
    s.card->bot_toggle()->toggled.connect(owner, [this, p](bool on) {
      lobby_.playClick();
      switchBot(p, on);
    });
    // Down from a seat goes to the start button, not to the neighbour's seat.
    s.card->bot_toggle()->set_focus_neighbour(Side::kBottom, right_button);
    s.add_button->set_focus_neighbour(Side::kBottom, right_button);
  }
  left_button->set_focus_neighbour(Side::kRight, right_button);
  for (int i = 0; i < kMaxCharacterTypeNum; ++i) {
    auto c = static_cast<CharacterType>(i);
    choose_buttons_[static_cast<size_t>(i)]->pressed.connect(owner, [this, c] {
      lobby_.playClick();
      // A locked pig only brings up the reminder: the early return leaves the bar open and the
      // pick as it was.
      if (c == CharacterType::PIG && pig_lock_->visible()) {
        lobby_.displayReminder("lobby_unlock_character_warning");
        return;
      }
      chooseCharacter(choosing_player_type_, c);
      pushSideBar();
    });
  }
  hide_button_->pressed.connect(owner, [this] {
    lobby_.playClick();
    pushSideBar(0.0);
  });
}

// Seats a local player under an id made of ClientIdPrefix and the seat's number. A full room is
// refused before anything changes. A seat already taken keeps its pick, and only its buttons are
// brought in line.
void LobbySeats::join(PlayerType player_type) {
  if (!wf_) return;
  if (wf_->occupied_player_type_map.size() >= static_cast<size_t>(kMaxMultiplayerNum)) {
    log("reached max player num, cannot at now");
    return;
  }
  if (!wf_->occupied_player_type_map.contains(player_type)) {
    PlayerPickData pick;
    pick.client_id = std::string(ClientIdPrefix) + std::to_string(to_int(player_type));
    pick.player_type = player_type;
    auto* gp = lobby_.context()->find<GlobalProgress>();
    bool plus = gp && gp->progress.game_plus;
    // Both ends count: 0 to 1 without game plus, 0 to 2 with it. If no GlobalProgress is found,
    // the smaller range applies.
    pick.character_type = static_cast<CharacterType>(lobby_.tree()->random().randi_range(0, plus ? 2 : 1));
    pick.is_room_host = false;
    pick.is_bot = false;
    // The two maps change together: the first tells whether a seat is taken, the second holds the
    // player's details.
    wf_->occupied_player_type_map[player_type] = pick.character_type;
    wf_->player_pick_map[pick.client_id] = pick;
    updatePlayer(pick);
    log("client_id:{}, pick player type: {}, character_type: {}", pick.client_id, to_int(player_type),
        to_int(pick.character_type));
  }
  Seat& s = seat(player_type);
  s.add_button->hide();
  if (player_type != PlayerType::P1) s.remove_button->show();
}

void LobbySeats::remove(PlayerType player_type) {
  if (!wf_) return;
  std::string client_id;
  // Picks are keyed by client id, so the seat's holder has to be searched for. Erasing waits until
  // after the loop, because erasing the current entry inside it would invalidate the iterator the
  // loop advances.
  for (auto& [id, pick] : wf_->player_pick_map)
    if (pick.player_type == player_type) client_id = id;
  if (!client_id.empty()) {
    wf_->player_pick_map.erase(client_id);
    wf_->player_info_map.erase(client_id);
  }
  wf_->occupied_player_type_map.erase(player_type);
  Seat& s = seat(player_type);
  s.card->hide();
  s.remove_button->hide();
  s.add_button->show();
  log("Lobby removePlayer, player_type: {}", to_int(player_type));
}

// The card is redrawn from the argument even when no pick holds the seat.
void LobbySeats::chooseCharacter(PlayerType player_type, CharacterType character_type) {
  if (!wf_) return;
  for (auto& [id, pick] : wf_->player_pick_map) {
    if (pick.player_type != player_type) continue;
    pick.character_type = character_type;
    if (!lobby_.isLocal()) lobby_.sendUpdateRoomPlayer(pick);
  }
  seat(player_type).card->setCharacter(character_type);
  log("Lobby chooseCharacterType, player_type: {}, character_type: {}", to_int(player_type), to_int(character_type));
}

// The card is set at the end too, as a caller need not have moved its switch. setBot announces
// nothing, so this does not lead back into the toggled handler.
void LobbySeats::switchBot(PlayerType player_type, bool is_bot) {
  log("Lobby switchBotFlag, player_type: {}", to_int(player_type));
  log("Lobby switchBotFlag, is_bot: {}", is_bot);
  if (!wf_) return;
  for (auto& [id, pick] : wf_->player_pick_map) {
    if (pick.player_type != player_type) continue;
    pick.is_bot = is_bot;
    if (!lobby_.isLocal()) lobby_.sendUpdateRoomPlayer(pick);
  }
  seat(player_type).card->setBot(is_bot);
}

// Draws a pick on its card and leaves the workflow alone. It shows marks and disables controls but
// does not take either back; clear does that when the room is emptied.
void LobbySeats::updatePlayer(const PlayerPickData& player_pick) {
  LobbySeatCard* card = seat(player_pick.player_type).card;
  card->show();
  card->setCharacter(player_pick.character_type);
  card->setBot(player_pick.is_bot);
  if (!lobby_.isLocal()) {
    bool own = wf_ && player_pick.client_id == wf_->client_id;
    card->setSteering(own ? LobbySeatCard::Steering::kThisDevice : LobbySeatCard::Steering::kOtherDevice);
    if (own) {
      card->current_mark()->show();
    } else {
      card->character_button()->set_disabled(true);
      card->bot_toggle()->set_disabled(true);
    }
    if (player_pick.is_room_host) card->host_mark()->show();
  } else if (player_pick.player_type == PlayerType::P1) {
    card->bot_toggle()->set_disabled(true);
  }
}

// Unlike join, keeps the recorded id, character and bot flag. The first pick for a seat wins: a
// later one is dropped before either map is written.
void LobbySeats::seatPick(const PlayerPickData& pick) {
  if (!wf_ || wf_->occupied_player_type_map.contains(pick.player_type)) return;
  wf_->player_pick_map[pick.client_id] = pick;
  wf_->occupied_player_type_map[pick.player_type] = pick.character_type;
  updatePlayer(pick);
  Seat& s = seat(pick.player_type);
  s.add_button->hide();
  if (pick.player_type != PlayerType::P1) s.remove_button->show();
}

void LobbySeats::pullSideBar() {
  if (side_bar_sliding_) return;
  side_bar_sliding_ = true;
  auto* room = view_->panels[LobbyPanelStage::ROOM];
  // The anchor belongs to the view's frame and the bar to the room, so the point is converted
  // first. If it lands at x 2280, the 480 wide bar slides from 2280 to 1800, centred on the
  // anchor's height.
  Vec2 anchor = room->to_local(view_->anchor_sidebar->global_position());
  Vec2 size = side_bar_->size();
  Vec2 from{anchor.x, anchor.y - size.y / 2}, to{anchor.x - size.x, anchor.y - size.y / 2};
  side_bar_->set_position(from);
  side_bar_->show();
  // The lambda captures nothing and takes parameters instead: a coroutine copies those into its
  // frame, while captures would stay in the temporary lambda object, which is gone by the time the
  // task resumes.
  lobby_.run([](LobbySeats* self, Tween* tween, Vec2 a, Vec2 b) -> Task {
    tween->interpolate_value<Vec2>([self](const Vec2& v) { self->side_bar_->set_position(v); }, a, b,
                                   kSideBarSlideSeconds, Trans::kSine, Ease::kInOut);
    co_await tween->all_finished();
    self->side_bar_sliding_ = false;
    self->choose_buttons_[0]->grab_focus();
  }(this, lobby_.tween(), from, to));
}

// The flag is raised before the delay, so another push or pull during the wait returns at once.
// With the default delay the bar is busy for about 0.8 seconds, 0.5 waiting and 0.3 sliding.
void LobbySeats::pushSideBar(double shift_delay) {
  if (side_bar_sliding_ || !side_bar_->visible()) return;
  side_bar_sliding_ = true;
  auto* room = view_->panels[LobbyPanelStage::ROOM];
  Vec2 anchor = room->to_local(view_->anchor_sidebar->global_position());
  Vec2 size = side_bar_->size();
  Vec2 from{anchor.x - size.x, anchor.y - size.y / 2}, to{anchor.x, anchor.y - size.y / 2};
  lobby_.run([](LobbySeats* self, Lobby* lobby, Vec2 a, Vec2 b, double delay) -> Task {
    if (delay > 0) co_await lobby->wait(delay);
    Tween* tween = lobby->tween();
    tween->interpolate_value<Vec2>([self](const Vec2& v) { self->side_bar_->set_position(v); }, a, b,
                                   kSideBarSlideSeconds, Trans::kSine, Ease::kInOut);
    co_await tween->all_finished();
    self->side_bar_->hide();
    self->side_bar_sliding_ = false;
    self->view_->left_button->grab_focus();
  }(this, &lobby_, from, to, shift_delay));
}

void LobbySeats::reset() {
  for (auto& s : seats_) s.remove_button->hide();
  side_bar_->hide();
}

bool LobbySeats::sideBarVisible() const { return side_bar_->visible(); }

void LobbySeats::setPigLocked(bool locked) { pig_lock_->set_visible(locked); }

void LobbySeats::hideCard(PlayerType player_type) { seat(player_type).card->hide(); }

// Reads the workflow's map directly, so connect must have supplied the workflow first.
void LobbySeats::hideEmptySeats() {
  for (int i = 0; i < kMaxMultiplayerNum; ++i) {
    auto type = static_cast<PlayerType>(i);
    if (!wf_->occupied_player_type_map.contains(type)) seat(type).card->hide();
  }
}

void LobbySeats::hideButtons() {
  for (auto& s : seats_) {
    s.add_button->hide();
    s.remove_button->hide();
  }
}

// Puts the widgets back to their local defaults, undoing what updatePlayer set. The workflow's
// maps are not touched here.
void LobbySeats::clear(bool local) {
  side_bar_->hide();
  side_bar_sliding_ = false;
  for (auto& s : seats_) {
    s.add_button->set_visible(local);
    s.remove_button->hide();
    s.card->character_button()->set_disabled(false);
    s.card->bot_toggle()->set_disabled(false);
    s.card->setBot(false);
    s.card->setSteering(LobbySeatCard::Steering::kLocalSeat);
    s.card->current_mark()->hide();
    s.card->host_mark()->hide();
    s.card->hide();
  }
}

// A network room only gets its bot switches disabled. A local one gets its key hints, loses the
// network marks and has the switches enabled again, except the first seat's.
void LobbySeats::setupRoomPanel(bool local) {
  if (!local) {
    for (auto& s : seats_) s.card->bot_toggle()->set_disabled(true);
    return;
  }
  // Each free seat says which of its keys takes it, as bound.
  auto* bindings = lobby_.context()->find<GlobalBindings>();
  auto* tr = lobby_.context()->find<Translation>();
  for (int i = 0; i < kMaxMultiplayerNum && bindings && tr; ++i) {
    auto* hint = seats_[static_cast<size_t>(i)].add_button->find_as<Label>("HintLabel");
    std::string key = bindings->keyLabel(actions::kSeatActions[static_cast<size_t>(i)].fly);
    std::string text = tr->tr("lobby_join_hint_key");
    // The 5 is the length of "{key}". With J bound, a text like "Take it with {key}" becomes "Take
    // it with J". A translation without the placeholder, or an action without a key, falls back to
    // the seat's fixed hint.
    if (auto at = text.find("{key}"); at != std::string::npos && hint && !key.empty()) {
      hint->set_text(text.replace(at, 5, key));
    } else if (hint) {
      hint->set_key(fmt::format("lobby_join_hint_p{}", i + 1));
    }
  }
  for (auto& s : seats_) {
    s.card->current_mark()->hide();
    s.card->host_mark()->hide();
    s.card->bot_toggle()->set_disabled(s.card->player_type() == PlayerType::P1);
  }
}

void LobbySeats::readInputs() {
  auto* input = lobby_.context()->find<InputMap>();
  // Starts at 1, so the first seat is neither taken nor given up by key.
  for (int i = 1; i < kMaxMultiplayerNum; ++i) {
    auto p = static_cast<PlayerType>(i);
    const auto& keys = actions::kSeatActions[static_cast<size_t>(i)];
    // Read once before both tests, so fly and borrow pressed together either take a free seat or
    // free a taken one, not both in one call.
    bool taken = wf_ && wf_->occupied_player_type_map.contains(p);
    if (!taken && input->is_action_just_pressed(keys.fly)) {
      lobby_.playClick();
      join(p);
    } else if (taken && input->is_action_just_pressed(keys.borrow)) {
      lobby_.playClick();
      remove(p);
    }
  }
}

}  // namespace zk
