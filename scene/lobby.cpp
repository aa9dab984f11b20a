/*
 * Runs the lobby, where players choose a game, take seats and start a level, locally or in a
 * network room. _ready() looks up the shared services, builds the panels and connects the buttons.
 * The navigator then moves between panels and calls arriveAtPanel() back, which sets the buttons,
 * the focus and the panel's content. Choices and seats are kept in GameWorkflow, which the level
 * reads later, while the seats, lists and room traffic are handled by helper objects this class
 * forwards to. enterGame() is the one way out into a level: it orders the seats, files a new
 * archive and changes the scene.
 */
#include "scene/lobby.h"

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "element/UI/rank_table.h"
#include "engine/audio/sound_player.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/core/tween.h"
#include "engine/input/actions.h"
#include "engine/input/input_map.h"
#include "engine/render/sprite.h"
#include "engine/text/label.h"
#include "engine/text/translation.h"
#include "engine/ui/check_box.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/scroll_container.h"
#include "global/game_workflow.h"
#include "global/global_archive.h"
#include "global/global_choices.h"
#include "global/global_progress.h"
#include "global/global_rank.h"
#include "global/global_setting.h"
#include "global/global_util.h"
#include "global/room_cell.h"
#include "global/scene_transition.h"
#include "global/setting.h"
#include "scene/host_gone_dialog.h"
#include "scene/lobby_button.h"
#include "scene/lobby_level_panel.h"
#include "scene/lobby_lock_mark.h"
#include "scene/lobby_plate.h"
#include "scene/lobby_room_flow.h"
#include "scene/lobby_widgets.h"

namespace zk {

namespace {

constexpr double kReminderSeconds = 3.0;
// Sets both how many keys the constructor builds, lobby_tip1 to lobby_tip8, and where
// onTipsTimeout() wraps round, so a new tip needs its translation key and a higher count here.
constexpr int kTipCount = 8;


}  // namespace

Lobby::Lobby() : Node2D("Lobby") {
  for (int i = 1; i <= kTipCount; ++i) tips_list.push_back(fmt::format("lobby_tip{}", i));
}





// ------------------------------------------------------------------------------------------------
// Entry

bool Lobby::isLocal() const { return !wf_ || !wf_->is_network_game; }

// The saved setting comes first, then the translation's current locale, and English when neither
// service is there.
std::string Lobby::language() const {
  Context* ctx = context();
  if (auto* gs = ctx ? ctx->find<GlobalSetting>() : nullptr) return gs->setting.language;
  if (auto* t = ctx ? ctx->find<Translation>() : nullptr) return t->locale();
  return std::string(LanguageEN);
}

// Defined here, where LobbyRoomFlow is a complete type, as deleting it through the unique_ptr in
// room_flow_ requires.
Lobby::~Lobby() = default;

void Lobby::_ready() {
  Context* ctx = context();
  // Looked up before anything else because isLocal() depends on it, and a missing workflow counts
  // as a local game.
  wf_ = ctx ? ctx->find<GameWorkflow>() : nullptr;
  // The button handlers and forwarding methods further down use room_flow_ without a null test, so
  // it has to exist before any of them can run.
  room_flow_ = std::make_unique<LobbyRoomFlow>(*this, navigator_, seats_, room_search_, wf_,
                                               ctx ? ctx->find<RoomCell>() : nullptr);

  // 1. A fresh random stream for this visit; the scene; the panels.
  SceneTree* t = tree();
  // The clock is mixed in so that two visits starting from the same stream state still differ.
  t->random().seed(t->random().next_u64() ^ static_cast<uint64_t>(t->clock().unix_seconds()));
  if (wf_) wf_->cur_game_scene = GameScene::LOBBY;

  effect_player_ = add<SoundPlayer>("EffectPlayer");
  tween_ = add<Tween>("Tween");
  reminder_tween_ = add<Tween>("ReminderTween");
  // Tips have a tween of their own because onTipsTimeout() clears it with remove_all(), which on a
  // shared tween would also cut off a reminder or a dialog in motion.
  tip_tween_ = add<Tween>("TipTween");
  view_.buildBackdrop(*this);
  view_.buildFrame(*this);
  view_.buildRoomEntryPanel();
  view_.buildGameEntryPanel();
  archive_panel_.build(view_.addPanel(LobbyPanelStage::ARCHIVE_SELECT, "ArchiveSelectPanel"), view_.left_button,
                       view_.right_button);
  level_panel_.build(view_.addPanel(LobbyPanelStage::LEVEL_SELECT, "LevelSelectPanel"));
  room_search_.buildListPanel(view_.addPanel(LobbyPanelStage::ROOM_SCAN, "RoomScanPanel"));
  room_search_.buildAddressPanel(view_.addPanel(LobbyPanelStage::ROOM_DIRECT, "RoomDirectPanel"));
  LobbyPlate* room_panel = view_.buildRoomPanel();
  seats_.build(room_panel);
  view_.buildRoomPanelFooter(room_panel, lobbyTipKey("lobby_tip1"));
  seats_.buildSideBar(room_panel);
  view_.buildConfirmDialog();
  view_.buildRankDialog();
  // The navigator gets arriveAtPanel() as its callback, so what a panel shows and where the focus
  // goes is decided in that one method.
  navigator_.attach(*this, view_, tween_, effect_player_, [this] { arriveAtPanel(); });

  // 2-3. The page title and the first panel.
  view_.page_title_label->set_font_size(language() == LanguageZH ? 90 : 70);
  // A lobby is local or networked from its first panel on: a local one starts at the choice of
  // game, a networked one at the choice between creating and joining a room.
  bool local = isLocal();
  view_.page_title_label->set_key(local ? "local_game" : "network_game");

  // 4. The first panel rests in the middle; the others wait hidden.
  navigator_.start(local ? LobbyPanelStage::GAME_ENTRY : LobbyPanelStage::ROOM_ENTRY);
  view_.left_button->hide();
  view_.right_button->hide();

  // 5. Game plus.
  auto* progress = ctx ? ctx->find<GlobalProgress>() : nullptr;
  if (progress && progress->progress.game_plus) view_.new_game_label->set_key("lobby_new_game_plus");

  // 6. Buttons; what starts hidden.
  connectButtons();
  view_.reminder_label->hide();
  room_search_.reset();
  seats_.reset();
  view_.confirm_dialog->hide();

  // 7. Mobile devices join only by a typed address.
  auto* util = ctx ? ctx->find<GlobalUtil>() : nullptr;
  if (util && util->isMobile()) {
    // Set without the signal, since connectButtons() has already connected a handler that would
    // play a click. With the box ticked and then disabled, the join button leads to the typed
    // address.
    view_.join_option_button->set_pressed_no_signal(true);
    view_.join_option_button->set_disabled(true);
  }

  // 8. The lists follow the focus.
  archive_panel_.followFocus();
  if (auto* rs = find_as<ScrollContainer>("UI/RoomScanPanel/RoomScrollContainer")) rs->set_follow_focus(true);

  // 9-10.
  (local ? view_.story_button : view_.create_room_button)->grab_focus();
  updateLockContent();

  // 11. The tips' timer and the notifications.
  tips_timer_ = add<Timer>("TipsTimer");
  // Only set up here. arriveAtPanel() starts the timer in the room panel; clearRoom() and
  // enterGame() stop it.
  tips_timer_->set_wait_time(kRoomTipsTimInterval);
  tips_timer_->set_one_shot(false);
  tips_timer_->timeout.connect(this, [this] { onTipsTimeout(); });
  if (auto* st = ctx ? ctx->find<SceneTransition>() : nullptr) {
    st->setting_hide.connect(this, [this] { on_setting_hide(); });
    st->transition_ended.connect(this, [this] {
      // The second half of enterGame()'s wait: a start that came during a running transition is
      // carried out once that transition has ended.
      if (enter_pending_) enterGame();
    });
  }
  room_flow_->subscribe();

  // 12. Gamepads, music.
  std::vector<int> pads;
  if (auto* input = ctx ? ctx->find<InputMap>() : nullptr) pads = input->get_connected_joypads();
  log("Lobby connected joypads: {}", fmt::join(pads, ", "));
  if (wf_) {
    wf_->detectGamepads();
    auto* gs = ctx->find<GlobalSetting>();
    if (!gs || gs->setting.music) wf_->playMusic();
    // Why the last network game ended here (the host left): said once, at the room entry.
    if (wf_->lobby_notice == HostGoneDialog::kTitleKey) {
      // The host's departure gets a dialog with two ways on, the room entry or the home screen;
      // any other notice is shown as a passing reminder.
      auto* gone = view_.ui->add<HostGoneDialog>();
      gone->entry_chosen.connect(this, [this] { view_.create_room_button->grab_focus(); });
      gone->home_chosen.connect(this, [this] {
        // The network is left before the scene changes, as the back button does it too.
        room_flow_->leaveNetwork();
        wf_->transferScene(GameScene::HOME);
      });
      wf_->lobby_notice.clear();
    } else if (!wf_->lobby_notice.empty()) {
      displayReminder(wf_->lobby_notice);
      wf_->lobby_notice.clear();
    }
  }
  log("Lobby ready");
}

// An endless room's own title wins over the local and network ones, and the rank button shows
// under exactly the same condition.
void Lobby::updatePageTitle() {
  bool endless_room = cur_panel_stage == LobbyPanelStage::ROOM && wf_ && wf_->game_mode == GameMode::ENDLESS;
  view_.page_title_label->set_key(endless_room ? "lobby_endless" : isLocal() ? "local_game" : "network_game");
  view_.rank_button->set_visible(endless_room);
}

void Lobby::openRankDialog() {
  playClick();
  log("Lobby openRankDialog");
  auto* rank = context()->find<GlobalRank>();
  // Without the rank service the table is filled from an empty RankTotal, so the dialog still
  // opens.
  view_.rank_table->fill(rank ? rank->rank_total : RankTotal{}, language());
  view_.rank_dialog->show();
  view_.rank_table->focusFirstRow();
}

void Lobby::closeRankDialog() {
  playClick();
  view_.rank_dialog->hide();
  // The focus goes back to the button that opened the dialog, so keyboard and gamepad users don't
  // lose their place.
  view_.rank_button->grab_focus();
}

void Lobby::connectButtons() {
  view_.back_button->pressed.connect(this, [this] { on_back_button_pressed(); });
  view_.rank_button->pressed.connect(this, [this] { openRankDialog(); });
  view_.setting_button->pressed.connect(this, [this] { on_setting_button_pressed(); });
  view_.left_button->pressed.connect(this, [this] { on_left_button_pressed(); });
  view_.right_button->pressed.connect(this, [this] { on_right_button_pressed(); });
  view_.yes_button->pressed.connect(this, [this] { run(closeConfirmDialog(true)); });
  view_.no_button->pressed.connect(this, [this] { run(closeConfirmDialog(false)); });

  view_.story_button->pressed.connect(this, [this] {
    playClick();
    startGame(GameMode::STORY, GameScene::LEVEL0);
  });
  view_.endless_button->pressed.connect(this, [this] {
    playClick();
    // The lock picture set by updateLockContent() is also the rule. The button itself stays
    // pressable, so that a press can explain what is missing.
    if (view_.endless_lock->visible()) {
      displayReminder("lobby_unlock_level_warning");
      return;
    }
    startGame(GameMode::ENDLESS, GameScene::LEVEL_ENDLESS);
  });
  view_.select_archive_button->pressed.connect(this, [this] {
    playClick();
    // Tested before the workflow is touched: a press during a slide must not change is_new_game
    // for a panel that will not open.
    if (navigator_.sliding() || !wf_) return;
    wf_->is_new_game = false;
    transferPanelNext(LobbyPanelStage::ARCHIVE_SELECT);
  });
  view_.select_level_button->pressed.connect(this, [this] {
    playClick();
    if (navigator_.sliding() || !wf_) return;
    wf_->is_new_game = true;
    // Starting values, so that mode and level are valid before the player has picked a level.
    wf_->game_mode = GameMode::STORY;
    wf_->game_level = GameScene::LEVEL0;
    transferPanelNext(LobbyPanelStage::LEVEL_SELECT);
  });
  view_.create_room_button->pressed.connect(this, [this] {
    playClick();
    transferPanelNext(LobbyPanelStage::GAME_ENTRY);
  });
  view_.join_room_button->pressed.connect(this, [this] {
    playClick();
    // The tick box decides the way in: ticked leads to the typed address, unticked to the scanned
    // list.
    transferPanelNext(view_.join_option_button->is_pressed() ? LobbyPanelStage::ROOM_DIRECT : LobbyPanelStage::ROOM_SCAN);
  });
  view_.join_option_button->toggled.connect(this, [this](bool on) {
    playClick();
    log("Lobby join option toggled, type address: {}", on);
  });
  archive_panel_.delete_button()->pressed.connect(this, [this] {
    playClick();
    if (archive_panel_.listed().empty()) return;
    // Set before the dialog opens, because openConfirmDialog() picks the question and the button
    // texts by it. closeConfirmDialog() clears it again.
    confirm_delete_ = true;
    openConfirmDialog();
  });
  level_panel_.connect(wf_);
  room_search_.connect(wf_, view_.left_button, reminder_tween_);
  seats_.connect(wf_, view_);
}

// ------------------------------------------------------------------------------------------------
// Navigation

void Lobby::transferPanelNext(LobbyPanelStage panel_stage) { navigator_.next(panel_stage); }
void Lobby::transferPanelBack() { navigator_.back(); }
void Lobby::transferPanel(LobbyPanelStage panel_stage, bool go_back) { navigator_.go(panel_stage, go_back); }

// Sets the common state first, both side buttons shown and enabled with their plain labels, then
// lets the switch change what differs. A new panel therefore starts from known buttons, whatever
// the last one hid or renamed.
void Lobby::arriveAtPanel() {
  updatePageTitle();
  view_.left_label->set_key("previous_step");
  view_.right_label->set_key("next_step");
  view_.left_button->set_disabled(false);
  view_.right_button->set_disabled(false);
  view_.left_button->show();
  view_.right_button->show();
  // Only the first panel offers the back button, which leaves the lobby; on the others the left
  // button leads one panel back.
  if (cur_panel_stage == navigator_.init_stage) {
    view_.back_button->show();
    view_.left_button->hide();
    view_.right_button->hide();
    clearRoom();
  } else {
    view_.back_button->hide();
  }
  switch (cur_panel_stage) {
    case LobbyPanelStage::ROOM_ENTRY:
      clearRoom();
      view_.create_room_button->grab_focus();
      break;
    case LobbyPanelStage::GAME_ENTRY:
      clearRoom();
      view_.right_button->hide();
      view_.story_button->grab_focus();
      break;
    case LobbyPanelStage::ARCHIVE_SELECT:
      view_.right_label->set_key("lobby_select_archive");
      clearRoom();
      // Loaded before rebuild(), so that the list is made from freshly read archives.
      if (auto* archive = context()->find<GlobalArchive>()) archive->loadArchive();
      archive_panel_.rebuild();
      break;
    case LobbyPanelStage::LEVEL_SELECT:
      clearRoom();
      // The room has just been emptied, so player 1 is seated again; otherwise a local game chosen
      // here would reach the room with no seat taken.
      if (isLocal()) localRequestJoinRoom(PlayerType::P1);
      view_.right_label->set_key("lobby_select_level");
      level_panel_.arrive();
      break;
    case LobbyPanelStage::ROOM_SCAN:
      view_.right_button->hide();
      room_search_.refresh_button()->grab_focus();
      sendScanRoom();
      break;
    case LobbyPanelStage::ROOM_DIRECT:
      view_.right_button->hide();
      room_search_.address_line_edit()->grab_focus();
      break;
    case LobbyPanelStage::ROOM:
      view_.right_label->set_key("lobby_enter_game");
      // A guest cannot start the level, so it gets no start button; the host does.
      if (!isLocal() && wf_ && !wf_->is_room_host) view_.right_button->hide();
      setupRoomPanel();
      // The room is ready to start: the start button leads, else the way back.
      view_.right_button->grab_focus();
      // For a guest the start button is hidden and does not take the focus, which has_focus()
      // reveals; the left button gets it instead.
      if (!view_.right_button->has_focus()) view_.left_button->grab_focus();
      tips_timer_->start(kRoomTipsTimInterval);
      break;
  }
}

// One reminder at a time: the label's visibility marks it as busy, and a message that arrives
// meanwhile is logged and dropped, not queued.
void Lobby::displayReminder(const std::string& msg) {
  if (view_.reminder_label->visible()) {
    log("Lobby displayReminder, dropped while another shows: {}", msg);
    return;
  }
  log("Lobby displayReminder: {}", msg);
  view_.reminder_label->set_key(msg);
  view_.reminder_label->show();
  run(lobby_widgets::fade_line(reminder_tween_, view_.reminder_label, kReminderSeconds));
}

void Lobby::updateLockContent() {
  auto* gp = context() ? context()->find<GlobalProgress>() : nullptr;
  // Without the progress service a default record decides what is locked.
  Progress progress = gp ? gp->progress : Progress{};
  int m = to_int(progress.game_max_level);
  // Endless play opens as soon as game_max_level reaches LEVEL1_3; being equal is enough. The pig
  // is locked by game_plus instead, not by the level.
  view_.endless_lock->set_visible(m < to_int(GameScene::LEVEL1_3));
  level_panel_.updateLocks(progress.game_max_level);
  seats_.setPigLocked(!progress.game_plus);
  log("Lobby updateLockContent, game_max_level: {}, game_plus: {}", enum_name(progress.game_max_level), progress.game_plus);
}

// Tip texts can depend on how seat 1 is controlled, so the key is worked out when it is shown and
// not stored. Without GlobalChoices the plain key is used.
std::string Lobby::lobbyTipKey(const std::string& key) const {
  auto* choices = context() ? context()->find<GlobalChoices>() : nullptr;
  if (!choices) return key;
  return GlobalChoices::handlingKey(key, choices->seatHandling(PlayerType::P1), context()->find<Translation>());
}

// One change takes two seconds: fade out from 0 to 1, swap the text at 1 while it is fully
// transparent, fade in from 1 to 2. Steps left from an earlier change are removed first, so two
// fades never work on the label together.
void Lobby::onTipsTimeout() {
  tip_tween_->remove_all();
  tip_tween_->interpolate([this](double a) { view_.tip_label->set_opacity(a); }, 1.0, 0.0, 1.0, Trans::kCubic, Ease::kInOut);
  tip_tween_->interpolate_callback(
      [this] {
        // Wraps with the list: after index 7, which is lobby_tip8, comes (7 + 1) % 8 = 0,
        // lobby_tip1.
        tips_index = (tips_index + 1) % kTipCount;
        view_.tip_label->set_key(lobbyTipKey(tips_list[static_cast<size_t>(tips_index)]));
      },
      1.0);
  tip_tween_->interpolate([this](double a) { view_.tip_label->set_opacity(a); }, 0.0, 1.0, 1.0, Trans::kCubic, Ease::kInOut,
                          1.0);
}

// ------------------------------------------------------------------------------------------------
// Frame buttons

void Lobby::on_back_button_pressed() {
  playClick();
  if (!wf_ || navigator_.sliding()) return;
  log("Lobby on_back_button_pressed, to: {}", enum_name(wf_->pre_game_scene));
  if (!isLocal()) room_flow_->leaveNetwork();
  wf_->transferScene(wf_->pre_game_scene);
}

void Lobby::on_setting_button_pressed() {
  playClick();
  // Opened over the lobby, which stays in place underneath; on_setting_hide() takes over when it
  // closes.
  if (wf_) wf_->transferScene(GameScene::SETTING, true);
}

void Lobby::on_left_button_pressed() {
  playClick();
  // Leaving a network room is asked about first; a local room is simply stepped out of.
  if (!isLocal() && cur_panel_stage == LobbyPanelStage::ROOM) {
    openConfirmDialog();
    return;
  }
  transferPanelBack();
}

void Lobby::on_right_button_pressed() {
  playClick();
  if (navigator_.sliding() || !wf_) return;
  switch (cur_panel_stage) {
    case LobbyPanelStage::ARCHIVE_SELECT:
      // Must be set before the room panel opens, as setupRoomPanel() applies the current archive
      // there.
      if (auto* archive = context()->find<GlobalArchive>()) archive->current_archive = archive_panel_.selected;
      if (isLocal())
        transferPanelNext(LobbyPanelStage::ROOM);
      else
        launchRoomCell();
      break;
    case LobbyPanelStage::LEVEL_SELECT:
      if (isLocal())
        transferPanelNext(LobbyPanelStage::ROOM);
      else
        launchRoomCell();
      break;
    case LobbyPanelStage::ROOM:
      // A local game starts at once. In a network game the press only sends the start message, and
      // enterGame() is not called from here.
      if (isLocal())
        enterGame();
      else
        sendLevelStart();
      break;
    default:
      break;
  }
}

// Gives the focus back to the main control of the current panel. The archive list is rebuilt
// instead, and the remaining panels fall back on the left button.
void Lobby::on_setting_hide() {
  switch (cur_panel_stage) {
    case LobbyPanelStage::GAME_ENTRY: view_.story_button->grab_focus(); break;
    case LobbyPanelStage::ROOM_ENTRY: view_.create_room_button->grab_focus(); break;
    case LobbyPanelStage::ARCHIVE_SELECT: archive_panel_.rebuild(); break;
    default: view_.left_button->grab_focus(); break;
  }
}

void Lobby::openConfirmDialog() {
  if (auto* question = view_.dialog_panel->find_as<Label>("Question")) {
    question->set_key(confirm_delete_ ? "lobby_delete_confirm" : "lobby_leave_confirm");
    question->set_wrap(true);
  }
  view_.yes_button->set_text(confirm_delete_ ? "lobby_delete_yes" : "lobby_yes");
  view_.no_button->set_text(confirm_delete_ ? "lobby_delete_no" : "lobby_no");
  view_.confirm_dialog->show();
  Vec2 size = view_.dialog_panel->size();
  Vec2 centre{1280, 720};
  // Scaling works from the top left corner, so the position is moved along to keep the centre
  // fixed. A panel of 800 x 400 at scale 0.5 goes to (1280 - 200, 720 - 100) = (1080, 620).
  auto place = [this, size, centre](double s) {
    view_.dialog_panel->set_scale({s, s});
    view_.dialog_panel->set_position(centre + size * (-0.5 * s));
  };
  // The last closing left the panel at a scale of 0.8, so the starting size is set at once and
  // does not wait for the tween.
  place(0.5);
  tween_->interpolate(place, 0.5, 1.0, 0.2, Trans::kCubic, Ease::kInOut);
  // The focus starts on "no", so a hasty second press deletes nothing and leaves no room.
  view_.no_button->grab_focus();
}

Task Lobby::closeConfirmDialog(bool yes) {
  playClick();
  Vec2 size = view_.dialog_panel->size();
  Vec2 centre{1280, 720};
  tween_->interpolate(
      [this, size, centre](double s) {
        view_.dialog_panel->set_scale({s, s});
        view_.dialog_panel->set_position(centre + size * (-0.5 * s));
      },
      1.0, 0.8, 0.1, Trans::kCubic, Ease::kInOut);
  // Copied and cleared before the wait below suspends this task, so the next dialog starts with
  // the leave question unless the delete button sets the flag again.
  bool deleting = confirm_delete_;
  confirm_delete_ = false;
  if (yes && !deleting && !isLocal() && cur_panel_stage == LobbyPanelStage::ROOM) sendLeaveRoom();
  // Equals the length of the shrinking tween, so the dialog disappears when the movement is over.
  co_await wait(0.1);
  view_.confirm_dialog->hide();
  if (deleting) {
    if (yes) archive_panel_.deleteSelected();
    if (!yes) archive_panel_.delete_button()->grab_focus();  // the list takes the focus again after a deletion
    co_return;
  }
  view_.back_button->grab_focus();
  // On panels after the first the back button is hidden and cannot hold the focus, so the left
  // button takes it.
  if (!view_.back_button->has_focus()) view_.left_button->grab_focus();
}

// ------------------------------------------------------------------------------------------------
// Game choices

void Lobby::startGame(GameMode mode, GameScene level) {
  // Returns before anything is written, so a press during a slide leaves the chosen mode and level
  // alone.
  if (navigator_.sliding() || !wf_) return;
  wf_->is_new_game = true;
  wf_->game_mode = mode;
  wf_->game_level = level;
  log("Lobby startGame, game_mode: {}, game_level: {}", enum_name(mode), enum_name(level));
  if (isLocal()) {
    // Has to come before the seating: it clears the seat and pick maps, and would otherwise remove
    // the players put in below. The kept line-ups are in a separate map that it leaves alone.
    clearRoom();
    // The line-up of the last game of this mode sits again; else player 1 alone.
    if (auto kept = wf_->local_line_ups.find(to_int(mode)); kept != wf_->local_line_ups.end())
      for (auto& [id, pick] : kept->second) seats_.seatPick(pick);
    if (wf_->occupied_player_type_map.empty()) localRequestJoinRoom(PlayerType::P1);
    transferPanelNext(LobbyPanelStage::ROOM);
  } else {
    launchRoomCell();
  }
}


// ------------------------------------------------------------------------------------------------
// Seats

void Lobby::localRequestJoinRoom(PlayerType player_type) { seats_.join(player_type); }
void Lobby::removePlayer(PlayerType player_type) { seats_.remove(player_type); }
void Lobby::chooseCharacterType(PlayerType player_type, CharacterType character_type) {
  seats_.chooseCharacter(player_type, character_type);
}
void Lobby::switchBotFlag(PlayerType player_type, bool is_bot) { seats_.switchBot(player_type, is_bot); }
void Lobby::updatePlayer(const PlayerPickData& player_pick) { seats_.updatePlayer(player_pick); }
void Lobby::pullCharacterSideBar() { seats_.pullSideBar(); }
void Lobby::pushCharacterSideBar(double shift_delay) { seats_.pushSideBar(shift_delay); }

void Lobby::playerLeave(const std::string& client_id, PlayerType player_type) {
  log("Lobby playerLeave, client_id: {}, player_type: {}", client_id, to_int(player_type));
  seats_.hideCard(player_type);
  // Another player's departure only hides that card. When seat 1 or this device itself leaves, the
  // lobby goes back one panel.
  if (player_type == PlayerType::P1 || (wf_ && client_id == wf_->client_id)) transferPanelBack();
}

void Lobby::updateRoom() {
  if (!wf_) return;
  if (!isLocal()) seats_.hideButtons();
  // The room's own default title is a key, shown in this device's language.
  if (wf_->room_info.room_title == "lobby_room_default_name")
    view_.room_title_value->set_key(wf_->room_info.room_title);
  else
    view_.room_title_value->set_text(wf_->room_info.room_title);
  view_.setRoomAddress(roomAddressText());
  view_.updateWebJoin(wf_);
  // The room's cut-scene choice replaces this device's own setting, so the devices of a room agree
  // on whether it plays.
  if (auto* gs = context()->find<GlobalSetting>()) gs->setting.cutscene = wf_->room_info.cutscene;
}

std::string Lobby::roomAddressText() const {
  // The host shows every address it is reached at; a guest the room's. Then the transport, which
  // every device of the room must use.
  std::vector<std::string> shown;
  // Reads wf_ without a test: updateRoom() has already returned when it is null, and a new caller
  // must check it too.
  if (wf_->is_room_host && !wf_->host_addresses.empty())
    shown = wf_->host_addresses;
  else if (!wf_->room_info.ip.empty())
    shown.push_back(fmt::format("{}:{}", wf_->room_info.ip, wf_->room_info.port));
  // At most three addresses are shown and further ones are dropped. With none known, the text
  // holds just the transport in brackets.
  if (shown.size() > 3) shown.resize(3);
  return fmt::format("{}  ({})", fmt::join(shown, "  "), GameWorkflow::transportName(wf_->build.network_type));
}

void Lobby::clearRoom() {
  log("Lobby clearRoom");
  // In a network game, clearing also closes the room, so arriving at a panel that calls this ends
  // a room still open.
  if (!isLocal() && room_flow_) room_flow_->closeRoom();
  if (wf_) {
    // The four maps are emptied together; player or monster states left from an archive would
    // otherwise be carried into the next game.
    wf_->occupied_player_type_map.clear();
    wf_->player_pick_map.clear();
    wf_->player_info_map.clear();
    wf_->monster_info_map.clear();
  }
  view_.room_ip_banner->hide();
  seats_.clear(isLocal());
  // The timer is created late in _ready(), so a call before that finds none.
  if (tips_timer_) tips_timer_->stop();
}

void Lobby::setupRoomPanel() {
  bool local = isLocal();
  view_.room_ip_banner->set_visible(!local);
  view_.room_title_banner->set_visible(!local);
  seats_.setupRoomPanel(local);
  if (!local) return;
  // A new local game has its seats already, from startGame() or from the level panel; only a
  // continued archive needs what follows.
  if (!wf_ || wf_->is_new_game) return;

  // A saved game goes on: take over its state, then seat its players.
  if (auto* ga = context()->find<GlobalArchive>()) {
    ArchiveGameState state = ga->applyCurrentArchive();
    wf_->game_mode = state.game_mode;
    wf_->game_level = state.game_level;
    wf_->player_info_map = state.players;
    wf_->monster_info_map = state.monsters;
    wf_->total_duration = state.total_duration;
    log("Lobby continue archive, game_mode: {}, game_level: {}, players: {}", enum_name(state.game_mode),
        enum_name(state.game_level), state.players.size());
  }
  for (auto& [id, info] : wf_->player_info_map) {
    // The seat is tested as well as the number: if two saved players both name seat 2, the first
    // one gets it and the second is logged and skipped.
    if (wf_->occupied_player_type_map.contains(info.player_type) ||
        wf_->occupied_player_type_map.size() >= static_cast<size_t>(kMaxMultiplayerNum)) {
      log("Lobby continue archive, seat {} skipped: taken or full", to_int(info.player_type));
      continue;
    }
    PlayerPickData pick;
    // The saved id is kept, so the pick and the saved state in player_info_map stay under the same
    // key.
    pick.client_id = id;
    pick.player_type = info.player_type;
    pick.character_type = info.character_type;
    pick.is_bot = info.is_bot;
    pick.is_room_host = false;
    seats_.seatPick(pick);
  }
  // An archive that kept nobody still goes on with somebody: player 1 takes a seat.
  if (wf_->occupied_player_type_map.empty()) {
    log("Lobby continue archive, no players kept: seat 1 taken");
    localRequestJoinRoom(PlayerType::P1);
  }
}

void Lobby::enterGame() {
  // entered_game_ makes a second call do nothing, for instance when the start button is pressed
  // twice.
  if (!wf_ || entered_game_) return;
  if (auto* t = context()->find<SceneTransition>(); t && t->is_running()) {
    // A room's start often comes while this lobby still fades in: it is kept, not lost.
    if (!enter_pending_) log("Lobby enterGame, waits for the running transition");
    // Remembered for the transition_ended handler in _ready(), which calls this method again;
    // until then nothing else has been changed.
    enter_pending_ = true;
    return;
  }
  enter_pending_ = false;
  if (wf_->player_pick_map.empty()) {
    log("Lobby enterGame, refused: no seat is taken");
    return;
  }
  log("Lobby enterGame");
  tips_timer_->stop();
  // The level reads the seats in seat order, whatever order they were taken in.
  PlayerPickMap ordered;
  OrderedMap<PlayerType, CharacterType> occupied;
  // The outer loop runs over the seats and the inner one over the picks, so entries are added in
  // seat order: picks taken as seat 3, then seat 1, come out as 1, 3.
  for (int i = 0; i < kMaxMultiplayerNum; ++i)
    for (auto& [id, pick] : wf_->player_pick_map)
      if (to_int(pick.player_type) == i) {
        ordered[id] = pick;
        occupied[pick.player_type] = pick.character_type;
      }
  wf_->player_pick_map = ordered;
  wf_->occupied_player_type_map = occupied;
  // Kept per game mode for startGame(), which seats the same line-up when that mode is chosen
  // again.
  if (isLocal()) wf_->local_line_ups[to_int(wf_->game_mode)] = ordered;
  // Seats 1 and 2 play on the keyboard; seats 3 and 4 only have the first and the second gamepad,
  // which the input rule hands them once it counts that many seats, whoever sits in between.
  int humans = 0;
  int last_human = 0;
  for (auto& [id, pick] : ordered)
    if (!pick.is_bot) {
      ++humans;
      // Seat types count from 0, hence the + 1: seat 3 has the value 2 and gives 3.
      last_human = std::max(last_human, to_int(pick.player_type) + 1);
    }
  // Humans in seats 1 and 3 give 3, not 2, or seat 3 would get no gamepad. Humans in seats 1 and 2
  // give 2, and one human in seat 2 alone gives 1.
  int seats = last_human >= 3 ? last_human : humans;
  // A line-up of bots alone counts 0 seats, which the clamp raises to 1.
  if (auto* input = context()->find<InputMap>()) input->set_local_seat_count(std::clamp(seats, 1, kMaxMultiplayerNum));
  if (wf_->is_new_game) {
    if (auto* ga = context()->find<GlobalArchive>()) {
      // A new game starts from a blank archive, not from the one last played.
      ga->current_archive = Archive{};
      ga->current_archive.is_network_game = wf_->is_network_game;
      ga->current_archive.game_mode = wf_->game_mode;
      ga->current_archive.game_level = wf_->game_level;
      ga->addArchive();
    }
  }
  // Set before the scene change is asked for, which also stops readSeatInputs() from altering
  // seats. A refused change clears it again, so that the player can retry.
  entered_game_ = true;
  log("start game, game_mode: {}, game_level: {}", to_int(wf_->game_mode), to_int(wf_->game_level));
  if (!wf_->transferScene(wf_->game_level)) {
    log("Lobby enterGame, the scene change was refused");
    entered_game_ = false;
  }
}

// ------------------------------------------------------------------------------------------------
// Network room

bool Lobby::launchRoomCell() { return room_flow_->launchRoomCell(); }
void Lobby::sendScanRoom() { room_flow_->sendScanRoom(); }
void Lobby::sendJoinRoom() { room_flow_->sendJoinRoom(); }
void Lobby::sendLeaveRoom() { room_flow_->sendLeaveRoom(); }
void Lobby::sendUpdateRoomPlayer(const PlayerPickData& player_pick) { room_flow_->sendUpdateRoomPlayer(player_pick); }
void Lobby::sendUpdateRoomInfo(const RoomInfoData& room_info) { room_flow_->sendUpdateRoomInfo(room_info); }
void Lobby::sendLevelStart() { room_flow_->sendLevelStart(); }

// ------------------------------------------------------------------------------------------------
// Every frame

void Lobby::playClick() { effect_player_->play(lobby_widgets::kClickSound); }
void Lobby::playChange() { effect_player_->play(lobby_widgets::kChangeSound); }

void Lobby::_process(double) {
  auto* input = context() ? context()->find<InputMap>() : nullptr;
  if (!input) return;
  // The settings overlay has the keys while it is open (its own Escape closes it).
  if (auto* setting = context()->find<Setting>(); setting && setting->visible()) return;
  // The host-gone dialog has the keys while it stands.
  if (auto* gone = find_as<HostGoneDialog>("UI/HostGoneDialog"); gone && gone->visible()) return;
  for (auto a : {actions::kUiLeft, actions::kUiRight, actions::kUiUp, actions::kUiDown})
    if (input->is_action_just_pressed(a)) {
      playChange();
      // One sound per frame is enough, even when two directions are pressed together.
      break;
    }
  // Cancel is ignored during a slide, when the current panel is not settled yet.
  if (input->is_action_just_pressed(actions::kUiCancel) && !navigator_.sliding()) {
    // Cancel steps back: the dialogs, the side bar, then the panels, then the home screen.
    if (view_.rank_dialog->visible())
      closeRankDialog();
    else if (view_.confirm_dialog->visible())
      run(closeConfirmDialog(false));
    else if (seats_.sideBarVisible())
      pushCharacterSideBar(0.0);
    else if (cur_panel_stage == navigator_.init_stage)
      view_.back_button->press();
    else
      view_.left_button->press();
    // Ends the frame here, so the key that closed something is not read as a seat's control as
    // well.
    return;
  }
  readSeatInputs();
}

void Lobby::readSeatInputs() {
  // In the local room each seat's own controls take it (fly) and give it up (borrow).
  if (!isLocal() || cur_panel_stage != LobbyPanelStage::ROOM || navigator_.sliding() || seats_.sideBarVisible() ||
      entered_game_)
    return;
  // Reached only in a resting local room with the side bar closed and no level entered; in a
  // network room the seats are not taken by local controls.
  seats_.readInputs();
}

}  // namespace zk
