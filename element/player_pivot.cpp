#include "element/player_pivot.h"

#include "element/actor_wrap.h"
#include "element/player.h"
#include "engine/audio/sound_player.h"
#include "engine/core/scene_tree.h"

namespace zk {

PlayerPivot::PlayerPivot(std::string name) : Node2D(std::move(name)) {
  body_ = add<Player>("Player");
  ghost_ = add<Player>("PlayerGhost");
  ghost_->set_position({actor_wrap::kWrapWidth, 0.0});
  lead_ = body_;
  hide();
}

template <class Fn>
void PlayerPivot::both(Fn&& fn) {
  fn(*body_);
  fn(*ghost_);
}

void PlayerPivot::_enter_tree() {
  tree_connections_.clear();
  SceneTree* t = tree();
  if (!t) return;
  // Rendered frames keep the copies in step just before drawing; a physics step with no frame
  // drawn since the last one (headless, or several steps in one frame) does it first.
  tree_connections_.emplace_back(t->pre_draw.connect(this, [this] {
    drawing_.undo(*this);
    keepInStep();
    synced_since_physics_ = true;
    drawing_.draw(*this, tree()->clock().now());
  }));
  tree_connections_.emplace_back(t->physics_step_started.connect(this, [this](double) {
    drawing_.undo(*this);
    if (!synced_since_physics_) keepInStep();
    synced_since_physics_ = false;
  }));
  // Hits are taken when the overlaps of a step are resolved, and timers and waits run in the
  // process step: the mirror takes what they changed before anyone looks at it.
  tree_connections_.emplace_back(t->physics_step_finished.connect(this, [this](double) { placeMirror(); }));
  tree_connections_.emplace_back(t->frame_finished.connect(this, [this] { placeMirror(); }));
}

void PlayerPivot::_exit_tree() { tree_connections_.clear(); }

// In step from the start: the twin is off screen before the first physics step.
void PlayerPivot::_ready() { keepInStep(); }

void PlayerPivot::placeMirror() {
  mirror()->placeAsMirrorOf(*lead_, *this);
}

void PlayerPivot::keepInStep() {
  placeMirror();
  const double origin_x = position().x;
  auto level_x = [origin_x](const Player& c) { return origin_x + c.position().x; };
  if (actor_wrap::take_lead(lead_, mirror(), level_x)) {
    // The copy that hands over falls silent.
    Player* m = mirror();
    if (m->loopPlayer()->is_playing()) m->loopPlayer()->stop();
  }
}

void PlayerPivot::setPlayerId(const std::string& player_id) {
  both([&](Player& p) { p.player_id = player_id; });
}

void PlayerPivot::setPlayerType(PlayerType player_type) {
  both([&](Player& p) {
    p.player_type = player_type;
    p.setControlKeys();
    p.showBalloons(true);
  });
}

void PlayerPivot::setCharacterType(CharacterType character_type) {
  both([&](Player& p) {
    p.character_type = character_type;
    p.updateAction();
  });
}

void PlayerPivot::setPlayerSwitchBot(bool is_bot) {
  both([&](Player& p) { p.is_bot = is_bot; });
}

void PlayerPivot::setPlayerBotSkill(BotSkill skill) {
  both([&](Player& p) { p.bot_skill = skill; });
}

void PlayerPivot::setPlayerHandling(Handling handling) {
  both([&](Player& p) { p.handling = handling; });
}

void PlayerPivot::setPlayerLives(int lives) {
  both([&](Player& p) { p.lives = lives; });
}

void PlayerPivot::setPlayerBalloons(int balloons) {
  both([&](Player& p) { p.balloons = balloons; });
}

void PlayerPivot::setPlayerThrowables(int throwables) {
  both([&](Player& p) { p.throwables = throwables; });
}

void PlayerPivot::setPlayerControlMode(ControlMode control_mode) {
  both([&](Player& p) { p.setControlMode(control_mode); });
}

void PlayerPivot::setPlayerDisabled() {
  both([](Player& p) { p.setDisabled(); });
}

void PlayerPivot::playerAppear() {
  both([](Player& p) { p.appear(); });
}

void PlayerPivot::playerDisappear() {
  both([](Player& p) { p.disappear(); });
}

// A received event goes to the lead, and the mirror takes the outcome at once.
template <class Fn>
void PlayerPivot::applied(Fn&& fn) {
  drawing_.undo(*this);
  fn(*lead_);
  placeMirror();
}

void PlayerPivot::processPlayerState(const PlayerStateData& state_data) {
  applied([&](Player& p) { p.processState(state_data); });
  if (SceneTree* t = tree()) drawing_.smoother.received(lead_->levelPosition(), t->clock().now());
}

void PlayerPivot::processPlayerChangeFaceDirection(const PlayerFaceDirectionData& data) {
  applied([&](Player& p) { p.processChangeFaceDirection(data); });
}

void PlayerPivot::processPlayerThrow(const PlayerThrowData& data) {
  applied([&](Player& p) { p.processThrow(data); });
}

void PlayerPivot::processPlayerInjured(const PlayerInjuredData& data) {
  applied([&](Player& p) { p.processInjured(data); });
}

void PlayerPivot::processPlayerDie(const PlayerDieData& data) {
  applied([&](Player& p) { p.processDie(data); });
}

void PlayerPivot::processPlayerReborn(const PlayerRebornData& data) {
  applied([&](Player& p) { p.processReborn(data); });
}

void PlayerPivot::processPlayerMeetProp(const PlayerMeetPropData& data) {
  applied([&](Player& p) { p.processMeetProp(data); });
}

void PlayerPivot::processPlayerGainScore(const PlayerGainScoreData& data) {
  applied([&](Player& p) { p.processGainScore(data); });
}

void PlayerPivot::processPlayerGainLife(const PlayerGainLifeData& data) {
  applied([&](Player& p) { p.processGainLife(data); });
}

Player* PlayerPivot::getPlayer() const {
  if (body_->is_in_screen) return body_;
  if (ghost_->is_in_screen) return ghost_;
  return nullptr;
}

const PlayerStateData& PlayerPivot::getPlayerState() const {
  if (Player* p = getPlayer()) return p->state;
  return lead_->state;
}

}  // namespace zk
