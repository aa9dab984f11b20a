#include "scene/level_sync.h"

#include <algorithm>
#include <type_traits>

#include <fmt/format.h>

#include "element/UI/dialogue.h"
#include "element/UI/hud.h"
#include "element/boss.h"
#include "element/guard.h"
#include "element/monster.h"
#include "element/monster_pivot.h"
#include "element/net_sender.h"
#include "element/player.h"
#include "element/player_pivot.h"
#include "element/prop.h"
#include "element/throwable_pivot.h"
#include "engine/core/clock.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/text/label.h"
#include "engine/text/translation.h"
#include "global/game_workflow.h"
#include "global/room_cell.h"
#include "network/net_catalogue.h"
#include "network/net_limits.h"
#include "scene/base_level.h"
#include "scene/host_gone_dialog.h"

namespace zk {

namespace {

constexpr size_t kMaxPendingEvents = 64;
// Below the row of seat cards, which reaches across the top with four seats.
constexpr Vec2 kNoticePosition{kViewSize.x * 0.5 - 600.0, 175.0};
constexpr Vec2 kNoticeSize{1200.0, 80.0};
constexpr Vec2 kPresenceNoticePosition{kViewSize.x * 0.5 - 600.0, 265.0};

const char* seatName(PlayerType t) {
  switch (t) {
    case PlayerType::P1: return "P1";
    case PlayerType::P2: return "P2";
    case PlayerType::P3: return "P3";
    case PlayerType::P4: return "P4";
  }
  return "P?";
}

}  // namespace

LevelSync::LevelSync() : Node("LevelSync") {
  // Messages keep arriving and being applied under the pause dialog.
  set_pause_mode(PauseMode::kAlways);
}

BaseLevel* LevelSync::level() const { return dynamic_cast<BaseLevel*>(parent()); }

GameWorkflow* LevelSync::workflow() const {
  return context() ? context()->find<GameWorkflow>() : nullptr;
}

bool LevelSync::isHost() const {
  auto* wf = workflow();
  return wf && wf->is_network_game && wf->is_room_host;
}

bool LevelSync::isOwn(std::string_view client_id) const {
  auto* wf = workflow();
  return wf && wf->client_id == client_id;
}

template <class R>
std::optional<R> LevelSync::read(const NetMessage& msg) {
  ReadIssues issues;
  auto r = msg.payload<R>(&issues);
  if (!r) {
    ++counters_.events_refused;
    // Said at most once a second for each method: a stream of bad states does not flood the log.
    double& last = refusal_logged_[msg.method];
    if (counters_.events_refused == 1 || clock() - last >= net_limits::kRefusalLogSeconds) {
      last = clock();
      log("LevelSync {} refused ({} so far): {}", msg.method, counters_.events_refused,
          issues.empty() ? std::string("bad payload") : issues.front());
    }
  }
  return r;
}

// ---------------------------------------------------------------------------------------------
// Sending

void LevelSync::sendMessage(const NetMessage& message) {
  auto* wf = workflow();
  if (!wf || !wf->is_network_game) return;
  // Without its room a guest says nothing but what takes its seat back.
  if (connection_lost_ && message.method != API_HANDSHAKE && message.method != API_JOIN_ROOM &&
      message.method != API_PLAYER_PRESENCE)
    return;
  if (message.method != API_SYNC_LEVEL_STATE && message.method != API_SYNC_LEVEL_INFO) {
    // Only a handful wait at a time: an event that never comes back is dropped from the front.
    if (pending_.size() >= kMaxPendingEvents) pending_.pop_front();
    pending_.push_back({message, std::chrono::steady_clock::now()});
  }
  if (auto* sender = context()->find<NetSender>()) sender->sendMessage(message);
}

void LevelSync::noteArrival(const NetMessage& msg) {
  for (auto it = pending_.begin(); it != pending_.end(); ++it) {
    if (it->message.method != msg.method || it->message.data != msg.data) continue;
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - it->sent).count();
    ++counters_.relay_samples;
    counters_.relay_ms_total += ms;
    counters_.relay_ms_max = std::max(counters_.relay_ms_max, ms);
    pending_.erase(it);
    return;
  }
}

LevelStateData LevelSync::collectLevelState() const {
  LevelStateData share;
  BaseLevel* lv = level();
  auto* wf = workflow();
  if (!lv || !wf) return share;
  // 1. This device's own player, from whichever copy is on screen, once it has built its state
  // (before its first frame the state names nobody, and the room would refuse the share).
  const std::string& me = wf->client_id;
  if (wf->player_info_map.contains(me))
    if (PlayerPivot* p = lv->player_node_map.get(me))
      if (p->getPlayer() && p->getPlayerState().client_id == me) share.players[me] = p->getPlayerState();
  // 2. The throwables this device's player threw, once they have flown a frame and show.
  for (const auto& [id, ref] : lv->throwable_node_map) {
    ThrowablePivot* t = ref.get();
    if (!t || t->getPlayerId() != me || !t->getThrowable()) continue;
    const ThrowableStateData& s = t->getThrowableState();
    if (!s.throwable_id.empty()) share.throwables[id] = s;
  }
  // 3. What the host decides.
  if (isHost()) {
    for (const auto& [id, ref] : lv->monster_node_map)
      if (MonsterPivot* m = ref.get())
        if (m->getMonster()) share.monsters[id] = m->getMonsterState();
    if (scene_in_range(lv->scene(), GameScene::LEVEL1_1, GameScene::LEVEL3_3))
      if (auto* g = dynamic_cast<Guard*>(lv->guard_node.get()))
        share.guard = g->state;
    // A prop made in this frame has no state yet (every reader would refuse the merged state).
    for (const auto& [id, ref] : lv->prop_node_map)
      if (Prop* p = ref.get(); p && !p->state.prop_id.empty()) share.props[id] = p->state;
  }
  return share;
}

void LevelSync::frameUpdate() {
  auto* wf = workflow();
  if (!wf || !wf->is_network_game || !wf->game_playing) return;
  // Without its room a guest's share goes nowhere; over UDP it would only use up the refusals a
  // host's machine hands out (about one a second), which tell the probe that the room is gone.
  if (connection_lost_) return;
  send(API_SYNC_LEVEL_STATE, collectLevelState());
  ++counters_.shares_sent;
}

LevelInfoData LevelSync::levelInfo() const {
  LevelInfoData info;
  if (auto* wf = workflow()) {
    info.game_mode = wf->game_mode;
    info.game_level = wf->game_level;
    info.players = wf->player_info_map;
    info.monsters = wf->monster_info_map;
    info.total_duration = wf->total_duration;
  }
  return info;
}

void LevelSync::sendLevelInfo() {
  // The level information is the host's: the room server takes it from nobody else.
  if (!isHost()) return;
  send(API_SYNC_LEVEL_INFO, levelInfo());
}

void LevelSync::applyLevelState(const LevelStateData& state) {
  BaseLevel* lv = level();
  if (!lv) return;
  ++counters_.states_applied;
  for (const auto& [id, s] : state.players) {
    if (isOwn(id)) continue;
    if (PlayerPivot* p = lv->player_node_map.get(id)) p->processPlayerState(s);
  }
  for (const auto& [id, s] : state.throwables) {
    if (isOwn(s.client_id)) continue;
    if (ThrowablePivot* t = lv->throwable_node_map.get(id)) {
      // Nor a throwable of this device's player filed under another thrower.
      if (isOwn(t->getPlayerId())) continue;
      t->processThrowableState(s);
    }
  }
  if (isHost()) return;
  for (const auto& [id, s] : state.monsters)
    if (MonsterPivot* m = lv->monster_node_map.get(id)) m->processMonsterState(s);
  monster_catch_up_.apply(*lv, state, clock());
  if (state.guard && scene_in_range(lv->scene(), GameScene::LEVEL1_1, GameScene::LEVEL3_3))
    if (auto* g = dynamic_cast<Guard*>(lv->guard_node.get())) g->processState(*state.guard);
  for (const auto& [id, s] : state.props)
    if (Prop* p = lv->prop_node_map.get(id)) p->processPropState(s);
}

// ---------------------------------------------------------------------------------------------
// The hub's notifications

void LevelSync::connectHub(GameWorkflow& wf) {
  if (hub_connected_) return;
  hub_connected_ = true;
  wf.hub().onNotifyClientNetConnected.connect(this, [this] { onNotifyClientNetConnected(); });
  wf.hub().onNotifyClientNetDisconnected.connect(this, [this] { onNotifyClientNetDisconnected(); });
  // The catalogue's lines a level takes: its events (timed when they are this device's own coming
  // back) and the answers to its own requests.
  int taken = 2;
#define ZK_LEVEL_Event(Name)                                                \
  ++taken;                                                                  \
  wf.hub().onNotifyClient##Name.connect(this, [this](const NetMessage& m) {      \
    noteArrival(m);                                                         \
    onNotifyClient##Name(m);                                                \
  });
#define ZK_LEVEL_Answer(Name) \
  ++taken;                    \
  wf.hub().onResponseClient##Name.connect(this, [this](const NetMessage& m) { onResponseClient##Name(m); });
#define ZK_LEVEL_Off(Name)
#define ZK_LEVEL_LINE(Name, method, Record, client, server, from, room, level) ZK_LEVEL_##level(Name)
  ZK_NET_MESSAGES(ZK_LEVEL_LINE)
#undef ZK_LEVEL_LINE
#undef ZK_LEVEL_Event
#undef ZK_LEVEL_Answer
#undef ZK_LEVEL_Off
  log("LevelSync connectHub, {} notifications", taken);
}

bool LevelSync::receive(const NetMessage& m) {
  struct Entry {
    std::string_view method;
    void (LevelSync::*handler)(const NetMessage&);
  };
  static const Entry kTable[] = {
#define ZK_LEVEL_Event(Name, method) {method, &LevelSync::onNotifyClient##Name},
#define ZK_LEVEL_Answer(Name, method)
#define ZK_LEVEL_Off(Name, method)
#define ZK_LEVEL_LINE(Name, method, Record, client, server, from, room, level) ZK_LEVEL_##level(Name, method)
      ZK_NET_MESSAGES(ZK_LEVEL_LINE)
#undef ZK_LEVEL_LINE
#undef ZK_LEVEL_Event
#undef ZK_LEVEL_Answer
#undef ZK_LEVEL_Off
  };
  for (const Entry& e : kTable)
    if (e.method == m.method) {
      (this->*e.handler)(m);
      return true;
    }
  return false;
}

double LevelSync::clock() const { return tree() ? tree()->clock().now() : 0.0; }

void LevelSync::sendJoinAgain() {
  auto* wf = workflow();
  if (!wf) return;
  HandShakeData hello;
  hello.version = std::string(kVersion);
  send(API_HANDSHAKE, hello);
  JoinRoomData join;
  join.client_id = wf->client_id;
  if (!wf->seat_token.empty()) join.seat_token = wf->seat_token;
  join.session = wf->level_session;
  rejoin_pending_ = true;
  rejoin_sent_ = clock();
  send(API_JOIN_ROOM, join);
}

void LevelSync::connectAgain() {
  auto* wf = workflow();
  if (!wf) return;
  log("LevelSync the room did not answer the join, connecting again");
  // Still waiting: without an answer by the same time again, once more.
  rejoin_sent_ = clock();
  NetHub& hub = wf->hub();
  const std::string ip = hub.remote_ip;
  const int port = hub.remote_port;
  hub.disconnectFromServer();
  // Its first answer is the connection again, and the join follows (onNotifyClientNetConnected).
  if (wf->build.network_type == NetworkType::UDP) {
    hub.setUdpClientTarget(ip, port);
    hub.sendClientMessage(NetMessage(API_HEARTBEAT));
  } else {
    hub.connectServer(ip, port);
  }
}

void LevelSync::onNotifyClientNetConnected() {
  log("BaseLevel onNotifyClientNetConnected");
  if (connection_lost_ && !host_left_) {
    // A new connection holds no seat until it joins: the seat's token takes it back, and the room
    // then brings this device's player back with the host's records.
    sendJoinAgain();
    log("LevelSync connection back, joining again");
  }
}

void LevelSync::onNotifyClientNetDisconnected() {
  log("BaseLevel onNotifyClientNetDisconnected, server is gone");
  // A guest's player leaves play until the room takes it back; the hub reconnects meanwhile.
  if (isHost() || connection_lost_ || host_left_) return;
  connection_lost_ = true;
  lost_since_ = clock();
  if (auto* wf = workflow())
    host_probe_.start(wf->hub().remote_ip, wf->hub().remote_port, wf->build.network_type == NetworkType::WEBSOCKET);
  showConnectionNotice(true);
  if (BaseLevel* lv = level(); lv && workflow()) lv->playerAway(workflow()->client_id);
}

void LevelSync::onResponseClientJoinRoom(const NetMessage& msg) {
  auto* wf = workflow();
  // Only the answer to this level's own join counts: a late answer to the lobby's join (a slow
  // link answers a retried join after the level began) says nothing about this level.
  if (!wf || isHost() || host_left_ || !rejoin_pending_) return;
  rejoin_pending_ = false;
  if (msg.ret_code != kRetCodeSuccess) {
    log("LevelSync join refused: {}", msg.ret_desc);
    hostLeft("the room refused the join");
    return;
  }
  auto state = read<RoomStateData>(msg);
  if (!state) return;
  if (!state->session || *state->session != wf->level_session) {
    log("LevelSync the room plays another session, this level is over there");
    hostLeft("another session");
    return;
  }
  if (state->seat_token)
    wf->keepSeat(*state->seat_token, fmt::format("{}:{}", wf->hub().remote_ip, wf->hub().remote_port), wf->level_session);
  // Seated again: ask to be brought back.
  PlayerPresenceData back;
  back.client_id = wf->client_id;
  if (auto seat = state->players.find(wf->client_id); seat != state->players.end())
    back.player_type = seat->second.player_type;
  back.present = true;
  send(API_PLAYER_PRESENCE, back);
}

void LevelSync::onResponseClientLeaveRoom(const NetMessage& msg) {
  auto* wf = workflow();
  BaseLevel* lv = level();
  auto data = read<JoinRoomData>(msg);
  if (!wf || !lv || !data) return;
  bool host = data->is_room_host || (data->player_type && *data->player_type == PlayerType::P1);
  if (host && !isHost()) {
    hostLeft("the host left");
    return;
  }
  if (!data->player_type) return;
  if (isOwn(data->client_id)) {
    if (!isHost()) hostLeft("this seat was given up");
    return;
  }
  // A seat freed during the level: the level goes on without that player.
  wf->player_pick_map.erase(data->client_id);
  wf->occupied_player_type_map.erase(*data->player_type);
  lv->playerGone(data->client_id);
}

void LevelSync::onNotifyClientPlayerPresence(const NetMessage& msg) {
  ++counters_.events_received;
  auto data = read<PlayerPresenceData>(msg);
  BaseLevel* lv = level();
  auto* wf = workflow();
  if (!data || !lv || !wf) return;
  if (!data->present) {
    if (isOwn(data->client_id)) return;  // this device is here: its connection comes back on its own
    lv->playerAway(data->client_id);
    showPresenceNotice(kPlayerLostKey, data->player_type);
    return;
  }
  auto record = data->players.find(data->client_id);
  if (record == data->players.end()) return;
  if (isOwn(data->client_id)) {
    // Back: the host's records are the truth for every player this device missed.
    connection_lost_ = false;
    host_probe_.stop();
    updateHostLostDialog();
    monster_catch_up_.begin(clock());
    wf->resume_level = false;
    showConnectionNotice(false);
    for (const auto& [id, info] : data->players) {
      if (id == wf->client_id || !wf->player_info_map.contains(id) || lv->isPlayerAway(id)) continue;
      PlayerInfo& mine = wf->player_info_map[id];
      mine.lives = info.lives;
      mine.balloons = info.balloons;
      mine.throwables = std::clamp(info.throwables, 0, kMaxThrowableNum);
      mine.score = info.score;
      // What the player holds follows the record too (a throw is judged by both), as its row does.
      if (PlayerPivot* p = lv->player_node_map.get(id)) p->setPlayerThrowables(mine.throwables);
      if (HUD* h = lv->hud()) {
        h->setIndicatorLives(mine.player_type, mine.lives);
        h->setIndicatorScore(mine.player_type, mine.score);
        h->clearThrowableIcons(mine.player_type);
        for (int i = 0; i < mine.throwables; ++i) h->addThrowableIcon(mine.player_type, lv->decideThrowableType());
      }
    }
    // Players the room has freed meanwhile are gone here too.
    std::vector<std::string> gone;
    for (const auto& [id, info] : wf->player_info_map)
      if (!data->players.contains(id)) gone.push_back(id);
    for (const auto& id : gone) lv->playerGone(id);
    lv->playerBack(record->second);
    return;
  }
  bool was_away = lv->isPlayerAway(data->client_id);
  lv->playerBack(record->second);
  if (was_away) showPresenceNotice(kPlayerBackKey, data->player_type);
}

void LevelSync::onPlayReady() {
  auto* wf = workflow();
  if (!wf || isHost() || !wf->resume_level) return;
  // Out of play until the room has put it back at its place in the host's records.
  if (BaseLevel* lv = level()) lv->playerAway(wf->client_id);
  PlayerPresenceData back;
  back.client_id = wf->client_id;
  if (auto seat = wf->player_pick_map.find(wf->client_id); seat != wf->player_pick_map.end())
    back.player_type = seat->second.player_type;
  back.present = true;
  send(API_PLAYER_PRESENCE, back);
  log("LevelSync back in a level under way, asking for this player's place");
}

void LevelSync::leaveRoom() {
  auto* wf = workflow();
  if (!wf || !wf->is_network_game) return;
  if (isHost()) {
    if (auto* room = context()->find<RoomCell>()) room->closeServiceSoon();
    return;
  }
  if (wf->hub().is_client_connected) {
    JoinRoomData leave;
    leave.client_id = wf->client_id;
    sendMessage(NetMessage(API_LEAVE_ROOM, leave));
  }
  wf->keepSeat("", "", 0);
  wf->hub().disconnectFromServer();
}

void LevelSync::hostLeft(const char* why, bool notice) {
  auto* wf = workflow();
  BaseLevel* lv = level();
  if (!wf || !lv || isHost() || host_left_) return;
  log("LevelSync hostLeft, {}: back to the room entry", why);
  host_left_ = true;
  host_probe_.stop();
  // The waiting dialog says it now, until the lobby's own takes over.
  if (lost_dialog_ && notice) lost_dialog_->turnToLeft();
  wf->keepSeat("", "", 0);
  wf->hub().disconnectFromServer();
  wf->lobby_notice = notice ? kHostLeftKey : "";
  wf->player_pick_map.clear();
  wf->occupied_player_type_map.clear();
  if (tree()) tree()->set_paused(false);
  lv->leaveTo(GameScene::LOBBY);
}

void LevelSync::_process(double) {
  if (presence_notice_until_ >= 0.0 && clock() >= presence_notice_until_) {
    presence_notice_until_ = -1.0;
    if (BaseLevel* lv = level(); lv && lv->hud())
      if (auto* n = lv->hud()->find_as<Label>("PresenceNotice")) n->hide();
  }
  // A room not back within the time a seat is held will not take this device back.
  if (connection_lost_ && !host_left_ && clock() - lost_since_ > net_limits::kSeatGraceSeconds)
    hostLeft("the room did not come back in time");
  // A join the room has not answered is tried again over a new connection (a new numbering of
  // events on UDP): the room may have lost it, or held it back behind what it missed.
  if (connection_lost_ && !host_left_ && rejoin_pending_ && clock() - rejoin_sent_ > kRejoinAnswerSeconds)
    connectAgain();
  // A host whose game has quit leaves its port closed: no need to wait for the grace time.
  if (connection_lost_ && !host_left_ && host_probe_.refused(clock())) hostLeft("nothing listens at the room's port");
  updateHostLostDialog();
}

HostGoneDialog* LevelSync::hostLostDialog() const {
  return lost_dialog_ && lost_dialog_->visible() ? lost_dialog_ : nullptr;
}

void LevelSync::updateHostLostDialog() {
  auto* wf = workflow();
  BaseLevel* lv = level();
  if (!wf || !lv || !lv->hud() || host_left_) return;
  if (!connection_lost_) {
    // Back within the grace: play goes on.
    if (lost_dialog_) lost_dialog_->dismiss();
    return;
  }
  const double left = net_limits::kSeatGraceSeconds - (clock() - lost_since_);
  if (!hostLostDialog()) {
    // A host silent this long is not a blink of the link (a closed connection that the probe
    // has not yet found refused waits as long as a silent one).
    if (wf->hub().clientSilentSeconds() < net_limits::kLostAfterSeconds) return;
    if (lost_dialog_) lost_dialog_->queue_free();
    lost_dialog_ = lv->hud()->add<HostGoneDialog>(HostGoneDialog::Kind::kWaiting);
    lost_dialog_->entry_chosen.connect(this, [this] { hostLeft("the guest gave up waiting", false); });
    lost_dialog_->home_chosen.connect(this, [this] {
      if (tree()) tree()->set_paused(false);
      if (BaseLevel* l = level()) l->leaveTo(GameScene::HOME);
    });
  }
  lost_dialog_->setSecondsLeft(left);
  // The dialog says it all now: "play on meanwhile" no longer holds under it.
  if (auto* notice = lv->hud()->find_as<Label>("ConnectionNotice")) notice->hide();
}

std::string LevelSync::presenceNotice() const {
  BaseLevel* lv = level();
  auto* n = lv && lv->hud() ? lv->hud()->find_as<Label>("PresenceNotice") : nullptr;
  return n && n->visible() ? n->text() : std::string();
}

void LevelSync::showPresenceNotice(const char* key, PlayerType seat) {
  BaseLevel* lv = level();
  if (!lv || !lv->hud()) return;
  auto* notice = lv->hud()->find_as<Label>("PresenceNotice");
  if (!notice) {
    notice = lv->hud()->add<Label>("PresenceNotice");
    notice->set_position(kPresenceNoticePosition);
    notice->set_size(kNoticeSize);
    notice->set_font_size(44);
    notice->set_align(Label::Align::kCenter);
    notice->set_valign(Label::VAlign::kCenter);
    notice->set_color({1.0, 0.93, 0.55, 1.0});
    notice->set_outline({0.12, 0.08, 0.05, 1.0}, 4);
  }
  std::string text = key;
  if (auto* tr = context() ? context()->find<Translation>() : nullptr) text = tr->tr(key);
  if (auto at = text.find("{seat}"); at != std::string::npos) text.replace(at, 6, seatName(seat));
  notice->set_text(text);
  notice->show();
  presence_notice_until_ = clock() + kPresenceNoticeSeconds;
}

void LevelSync::showConnectionNotice(bool lost) {
  BaseLevel* lv = level();
  if (!lv || !lv->hud()) return;
  auto* notice = lv->hud()->find_as<Label>("ConnectionNotice");
  if (!notice) {
    if (!lost) return;
    notice = lv->hud()->add<Label>("ConnectionNotice");
    notice->set_position(kNoticePosition);
    notice->set_size(kNoticeSize);
    notice->set_font_size(44);
    notice->set_align(Label::Align::kCenter);
    notice->set_valign(Label::VAlign::kCenter);
    notice->set_color({1.0, 0.93, 0.55, 1.0});
    notice->set_outline({0.12, 0.08, 0.05, 1.0}, 4);
    notice->set_key(kConnectionLostKey);
  }
  notice->set_visible(lost);
}

void LevelSync::onNotifyClientSyncLevelInfo(const NetMessage&) {
  // Information only: nothing of it is applied.
  log("BaseLevel onNotifyClientSyncLevelInfo");
}

void LevelSync::onNotifyClientSyncLevelState(const NetMessage& msg) {
  ReadIssues issues;
  auto state = msg.levelState(&issues);
  if (!state) {
    ++counters_.events_refused;
    log("LevelSync {} refused: {}", msg.method, issues.empty() ? std::string("bad payload") : issues.front());
    return;
  }
  applyLevelState(*state);
}

Dialogue* LevelSync::findDialogue() const {
  // The level's dialogue player lives with its story director (or the level itself).
  std::vector<Node*> open{parent()};
  while (!open.empty()) {
    Node* n = open.back();
    open.pop_back();
    if (!n) continue;
    if (auto* d = dynamic_cast<Dialogue*>(n)) return d;
    for (const auto& c : n->children()) open.push_back(c.get());
  }
  return nullptr;
}

void LevelSync::onNotifyClientDialogueNext(const NetMessage& msg) {
  ++counters_.events_received;
  auto data = read<DialogueNextData>(msg);
  if (!data) return;
  if (Dialogue* d = findDialogue()) d->processNext(*data);
}

void LevelSync::onNotifyClientPause(const NetMessage&) {
  ++counters_.events_received;
  if (BaseLevel* lv = level()) lv->pause();
}

void LevelSync::onNotifyClientPauseContinue(const NetMessage&) {
  ++counters_.events_received;
  if (BaseLevel* lv = level()) lv->pause_continue();
}

void LevelSync::onNotifyClientPauseReplay(const NetMessage&) {
  ++counters_.events_received;
  if (BaseLevel* lv = level()) lv->pause_replay();
}

void LevelSync::onNotifyClientShowClue(const NetMessage&) {
  ++counters_.events_received;
  if (BaseLevel* lv = level()) lv->networkShowClue();
}

void LevelSync::onNotifyClientHideClue(const NetMessage&) {
  ++counters_.events_received;
  if (BaseLevel* lv = level()) lv->hideClueMedal();
}

void LevelSync::onNotifyClientComplete(const NetMessage& msg) {
  ++counters_.events_received;
  BaseLevel* lv = level();
  auto* wf = workflow();
  auto data = read<GameCompleteData>(msg);
  if (!lv || !wf || !data) return;
  if (wf->game_mode == GameMode::STORY)
    lv->complete(data->is_win);
  else if (wf->game_mode == GameMode::ENDLESS && lv->scene() == GameScene::LEVEL_ENDLESS)
    lv->complete_endless(data->is_win);
}

void LevelSync::onNotifyClientCompleteReplay(const NetMessage&) {
  ++counters_.events_received;
  if (BaseLevel* lv = level()) lv->complete_replay();
}

void LevelSync::onNotifyClientCompleteNext(const NetMessage&) {
  ++counters_.events_received;
  if (BaseLevel* lv = level()) lv->complete_next();
}

void LevelSync::onNotifyClientCompleteReborn(const NetMessage&) {
  ++counters_.events_received;
  if (BaseLevel* lv = level()) lv->complete_reborn();
}

// --- Player events: applied by every device but the player's own, to a player it has ----------

#define ZK_PLAYER_EVENT(X, Record, fn)                                      \
  void LevelSync::onNotifyClient##X(const NetMessage& msg) {                \
    ++counters_.events_received;                                            \
    auto data = read<Record>(msg);                                          \
    BaseLevel* lv = level();                                                \
    if (!data || !lv || isOwn(data->client_id)) return;                     \
    if (PlayerPivot* p = lv->player_node_map.get(data->client_id))          \
      p->fn(*data);                                                         \
  }
ZK_PLAYER_EVENT(PlayerChangeFaceDirection, PlayerFaceDirectionData, processPlayerChangeFaceDirection)
ZK_PLAYER_EVENT(PlayerInjured, PlayerInjuredData, processPlayerInjured)
ZK_PLAYER_EVENT(PlayerDie, PlayerDieData, processPlayerDie)
ZK_PLAYER_EVENT(PlayerMeetProp, PlayerMeetPropData, processPlayerMeetProp)
ZK_PLAYER_EVENT(PlayerGainScore, PlayerGainScoreData, processPlayerGainScore)
ZK_PLAYER_EVENT(PlayerGainLife, PlayerGainLifeData, processPlayerGainLife)
#undef ZK_PLAYER_EVENT

void LevelSync::onNotifyClientPlayerThrow(const NetMessage& msg) {
  ++counters_.events_received;
  auto data = read<PlayerThrowData>(msg);
  BaseLevel* lv = level();
  auto* wf = workflow();
  if (!data || !lv || !wf || isOwn(data->client_id)) return;
  PlayerPivot* p = lv->player_node_map.get(data->client_id);
  if (!p) return;
  // A throw needs something in hand, and one throwable flies once.
  auto it = wf->player_info_map.find(data->client_id);
  if (it == wf->player_info_map.end() || it->second.throwables <= 0) {
    log("LevelSync onNotifyClientPlayerThrow ignored, nothing held: {}", data->client_id);
    return;
  }
  if (lv->throwable_node_map.contains(data->throwable_id)) return;
  p->processPlayerThrow(*data);
}

void LevelSync::onNotifyClientPlayerReborn(const NetMessage& msg) {
  ++counters_.events_received;
  auto data = read<PlayerRebornData>(msg);
  BaseLevel* lv = level();
  if (!data || !lv || isOwn(data->client_id)) return;
  PlayerPivot* p = lv->player_node_map.get(data->client_id);
  if (!p) return;
  // A rebirth follows a lost life; a living player is not born again.
  if (!awaiting_rebirth_.erase(data->client_id)) {
    log("LevelSync onNotifyClientPlayerReborn ignored, player lives on: {}", data->client_id);
    return;
  }
  p->processPlayerReborn(*data);
}

void LevelSync::onNotifyClientPlayerLostLife(const NetMessage& msg) {
  ++counters_.events_received;
  auto data = read<PlayerLostLifeData>(msg);
  BaseLevel* lv = level();
  if (!data || !lv || isOwn(data->client_id)) return;
  if (!lv->player_node_map.get(data->client_id)) return;
  lv->playerLostLife(data->client_id);
  if (lv->player_node_map.get(data->client_id)) awaiting_rebirth_.insert(data->client_id);
}

void LevelSync::onNotifyClientPlayerBorrowLife(const NetMessage& msg) {
  ++counters_.events_received;
  auto data = read<PlayerBorrowLifeData>(msg);
  BaseLevel* lv = level();
  auto* wf = workflow();
  if (!data || !lv || !wf || isOwn(data->client_id)) return;
  auto it = wf->player_info_map.find(data->client_id);
  if (it == wf->player_info_map.end()) return;
  // Only a player without lives borrows one.
  if (it->second.lives > 0) {
    log("LevelSync onNotifyClientPlayerBorrowLife ignored, player has lives: {}", data->client_id);
    return;
  }
  lv->playerBorrowLife(data->client_id);
}

// --- What the host decides: applied by every other device ------------------------------------

template <class R, class Fn>
void LevelSync::applyHostEvent(const NetMessage& msg, Fn&& apply) {
  ++counters_.events_received;
  auto data = read<R>(msg);
  BaseLevel* lv = level();
  if (!data || !lv || isHost()) return;
  apply(*lv, *data);
}

void LevelSync::onNotifyClientMonsterBorn(const NetMessage& msg) {
  applyHostEvent<MonsterBornData>(msg, [](BaseLevel& lv, const MonsterBornData& d) {
    if (lv.monster_node_map.contains(d.monster_id)) return;
    lv.monsterBorn(d.monster_id, d.monster_type, d.location);
  });
}

void LevelSync::onNotifyClientMonsterKilled(const NetMessage& msg) {
  applyHostEvent<MonsterKilledData>(
      msg, [](BaseLevel& lv, const MonsterKilledData& d) { lv.monsterKilled(d.monster_id); });
}

void LevelSync::onNotifyClientMonsterInjured(const NetMessage& msg) {
  applyHostEvent<MonsterInjuredData>(msg, [](BaseLevel& lv, const MonsterInjuredData& d) {
    if (MonsterPivot* m = lv.monster_node_map.get(d.monster_id)) m->processMonsterInjured(d);
  });
}

void LevelSync::onNotifyClientMonsterRecover(const NetMessage& msg) {
  applyHostEvent<MonsterRecoverdData>(msg, [](BaseLevel& lv, const MonsterRecoverdData& d) {
    if (MonsterPivot* m = lv.monster_node_map.get(d.monster_id)) m->processMonsterRecover();
  });
}

void LevelSync::onNotifyClientGuardAttack(const NetMessage& msg) {
  applyHostEvent<GuardAttackData>(msg, [](BaseLevel& lv, const GuardAttackData& d) {
    if (auto* g = dynamic_cast<Guard*>(lv.guard_node.get())) g->processAttack(d);
  });
}

void LevelSync::onNotifyClientBossWeakInjured(const NetMessage& msg) {
  applyHostEvent<BossWeakInjuredData>(msg, [](BaseLevel& lv, const BossWeakInjuredData& d) {
    if (auto* b = dynamic_cast<Boss*>(lv.boss_node.get())) b->processWeakInjured(d);
  });
}

void LevelSync::onNotifyClientBossChangePhase(const NetMessage& msg) {
  applyHostEvent<BossChangePhaseData>(msg, [](BaseLevel& lv, const BossChangePhaseData& d) {
    if (auto* b = dynamic_cast<Boss*>(lv.boss_node.get())) b->processChangePhase(d);
  });
}

void LevelSync::onNotifyClientBossAction(const NetMessage& msg) {
  applyHostEvent<BossActionData>(msg, [](BaseLevel& lv, const BossActionData& d) {
    if (auto* b = dynamic_cast<Boss*>(lv.boss_node.get())) b->processAction(d);
  });
}

void LevelSync::onNotifyClientPropGenerate(const NetMessage& msg) {
  applyHostEvent<PropGenerateData>(msg, [](BaseLevel& lv, const PropGenerateData& d) {
    if (lv.prop_node_map.contains(d.prop_id)) return;
    lv.generateProp(d.prop_id, d.prop_type, d.throwable_type, d.location);
  });
}

}  // namespace zk
