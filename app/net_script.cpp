/*
 * Drives the lobby until the chosen level runs, then drives the level itself, a small step per
 * frame. In the lobby a host opens a room, waits for its seats and starts the game, while a guest
 * keeps asking to join. What happens next is read from the shared GameWorkflow and the current
 * scene, so the node has to outlive scene changes. Progress is kept in flags that only move
 * forward, because a press may show its effect some frames later and must not be repeated
 * meanwhile.
 */
#include "app/net_script.h"

#include <functional>

#include "element/player.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "global/game_workflow.h"
#include "element/UI/hud.h"
#include "engine/ui/button.h"
#include "engine/ui/control.h"
#include "engine/ui/texture_button.h"
#include "scene/base_level.h"
#include "scene/lobby.h"
#include "scene/lobby_room_flow.h"

namespace zk {

namespace {

constexpr double kJoinRetrySeconds = 1.0;
// A pause another device asked for stands this long before this device continues it.
constexpr double kContinueAfterSeconds = 2.0;

// Visits a parent before its children and has no early stop, so a callback that wants a single
// match must keep its own flag.
void forEachNode(Node* n, const std::function<void(Node*)>& fn) {
  if (!n) return;
  fn(n);
  for (const auto& c : n->children()) forEachNode(c.get(), fn);
}

}  // namespace

NetScript::NetScript(const CommandLine& options) : Node("NetScript"), options_(options) {
  // Has to run while the tree is paused: stepLevel measures the pause and presses the dialog's
  // buttons during it.
  set_pause_mode(PauseMode::kAlways);
}

// Null also while the lobby is transferring, so the host and guest steps leave a lobby alone once
// it is on its way out.
Lobby* NetScript::lobby() const {
  auto* l = tree() ? dynamic_cast<Lobby*>(tree()->current_scene()) : nullptr;
  return l && !l->is_transferring() ? l : nullptr;
}

void NetScript::_process(double delta) {
  time_ += delta;
  if (!wf_) wf_ = context() ? context()->find<GameWorkflow>() : nullptr;
  if (!wf_) return;
  // The current scene matching the chosen level means the transfer has happened. A host must also
  // have sent the start itself; a guest has no such flag and goes by the scene alone.
  if (!level_started_ && wf_->cur_game_scene == wf_->game_level && wf_->cur_game_scene != GameScene::LOBBY &&
      (options_.host ? start_sent_ : true)) {
    level_started_ = true;
    log("NetScript level started on this device: {}, seats: {}", enum_name(wf_->game_level),
        wf_->player_pick_map.size());
  }
  if (level_started_) {
    // Tried each frame until this device's player is found in the scene.
    if (options_.autoplay && !autoplay_done_) takeOverOwnPlayer();
    stepLevel(delta);
    return;
  }
  Lobby* l = lobby();
  // Setting home_seconds_ back to -1 makes this fire once. With 1.5 set, it fires on the first
  // frame where time_ has reached 1.5 and the home screen is the current scene.
  if (!l && home_seconds_ >= 0.0 && wf_->cur_game_scene == GameScene::HOME && time_ >= home_seconds_) {
    home_seconds_ = -1.0;
    log("NetScript leaves the home screen for the network lobby");
    wf_->is_network_game = true;
    wf_->transferScene(GameScene::LOBBY);
  }
  if (!l) return;
  if (options_.host)
    stepHost(*l);
  else
    stepGuest(*l);
}

void NetScript::stepHost(Lobby& lobby) {
  if (!room_opened_) {
    if (lobby.cur_panel_stage != LobbyPanelStage::ROOM_ENTRY) return;
    // Set before the attempt, so a room that fails to open is logged once and not asked for again.
    room_opened_ = true;
    if (!lobby.launchRoomCell()) log("NetScript could not open the room");
    return;
  }
  if (start_sent_ || lobby.cur_panel_stage != LobbyPanelStage::ROOM) return;
  // The host's own seat counts too: --wait-guests 2 waits for 3 entries in the map, and without
  // the option 1 is enough.
  size_t wanted = 1 + static_cast<size_t>(options_.wait_guests.value_or(0));
  if (wf_->player_pick_map.size() < wanted) return;
  start_sent_ = true;
  log("NetScript all {} seats taken, starting {}", wf_->player_pick_map.size(), enum_name(wf_->game_level));
  lobby.sendLevelStart();
}

void NetScript::stepGuest(Lobby& lobby) {
  if (lobby.cur_panel_stage == LobbyPanelStage::ROOM || time_ < next_join_try_) return;
  // Until the room is there and answers, ask again each second.
  next_join_try_ = time_ + kJoinRetrySeconds;
  // Connected but not yet on the room panel: the next try has been put off, and no second join is
  // sent.
  if (wf_->hub().is_client_connected) return;
  log("NetScript joining {}", options_.join);
  lobby.room_flow()->joinByAddress(options_.join);
}

void NetScript::takeOverOwnPlayer() {
  Node* scene = tree() ? tree()->current_scene() : nullptr;
  forEachNode(scene, [this](Node* n) {
    auto* p = dynamic_cast<Player*>(n);
    // The walk goes on after a match, so autoplay_done_ is tested here as well to take over one
    // player at most.
    if (!p || p->player_id != wf_->client_id || autoplay_done_) return;
    p->is_bot = true;
    p->setControlMode(ControlMode::LOCAL);
    autoplay_done_ = true;
    log("NetScript autoplay drives player {}", p->player_id);
  });
}

}  // namespace zk

namespace zk {

void NetScript::stepLevel(double delta) {
  auto* level = tree() ? dynamic_cast<BaseLevel*>(tree()->current_scene()) : nullptr;
  if (!level || !level->level_ready || !level->hud() || going_home_ == 3) return;
  HUD& hud = *level->hud();
  // Counts paused frames too, so --go-home-after measures time since the level became ready, not
  // time in play.
  level_time_ += delta;
  if (options_.go_home_after && going_home_ == 0 && level_time_ >= *options_.go_home_after &&
      hud.pauseButton()->visible()) {
    going_home_ = 1;
    log("NetScript goes home from the pause dialog, {:.1f} s into the level", level_time_);
    hud.pauseButton()->press();
    return;
  }
  // One press per frame, each waiting until the last one has taken effect: the level is paused,
  // then the confirm dialog is visible.
  if (going_home_ == 1 && level->isPaused()) {
    going_home_ = 2;
    hud.pauseHomeButton()->press();
    return;
  }
  if (going_home_ == 2 && hud.confirmDialog()->visible()) {
    going_home_ = 3;
    hud.confirmYesButton()->press();
    return;
  }
  // A single unpaused frame puts this back to zero, so only an unbroken pause reaches the limit.
  paused_for_ = level->isPaused() ? paused_for_ + delta : 0.0;
  // The going_home_ test keeps autoplay from continuing the pause that the way home opened itself.
  if (options_.autoplay && going_home_ == 0 && paused_for_ >= kContinueAfterSeconds) {
    paused_for_ = 0.0;
    log("NetScript continues a pause another device asked for");
    hud.pauseContinueButton()->press();
  }
}

}  // namespace zk
