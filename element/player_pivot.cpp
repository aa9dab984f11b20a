#include "element/player_pivot.h"

#include "element/actor_wrap.h"
#include "element/player.h"
#include "engine/core/scene_tree.h"

namespace zk {

PlayerPivot::PlayerPivot(std::string name) : Node2D(std::move(name)) {
  body_ = add<Player>("Player");
  ghost_ = add<Player>("PlayerGhost");
  ghost_->set_position({actor_wrap::kWrapWidth, 0.0});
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
    keepInStep();
    synced_since_physics_ = true;
  }));
  tree_connections_.emplace_back(t->physics_step_started.connect(this, [this](double) {
    if (!synced_since_physics_) keepInStep();
    synced_since_physics_ = false;
  }));
}

void PlayerPivot::_exit_tree() { tree_connections_.clear(); }

void PlayerPivot::keepInStep() {
  const Vec2 origin = position();
  actor_wrap::keep_in_step(
      *body_, *ghost_, [origin](const Player& p) { return origin.x + p.position().x; },
      [origin](const Player& from, Player& to, double x) {
        to.velocity = from.velocity;
        to.lives = from.lives;
        to.balloons = from.balloons;
        to.throwables = from.throwables;
        to.set_position({x - origin.x, from.position().y});
      });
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

void PlayerPivot::processPlayerState(const nlohmann::ordered_json& state_data) {
  both([&](Player& p) { p.processState(state_data); });
}

void PlayerPivot::processPlayerChangeFaceDirection(const nlohmann::ordered_json& data) {
  both([&](Player& p) { p.processChangeFaceDirection(data); });
}

void PlayerPivot::processPlayerThrow(const nlohmann::ordered_json& data) {
  both([&](Player& p) { p.processThrow(data); });
}

void PlayerPivot::processPlayerInjured(const nlohmann::ordered_json& data) {
  both([&](Player& p) { p.processInjured(data); });
}

void PlayerPivot::processPlayerDie(const nlohmann::ordered_json& data) {
  both([&](Player& p) { p.processDie(data); });
}

void PlayerPivot::processPlayerReborn(const nlohmann::ordered_json& data) {
  both([&](Player& p) { p.processReborn(data); });
}

void PlayerPivot::processPlayerMeetProp(const nlohmann::ordered_json& data) {
  both([&](Player& p) { p.processMeetProp(data); });
}

void PlayerPivot::processPlayerGainScore(const nlohmann::ordered_json& data) {
  both([&](Player& p) { p.processGainScore(data); });
}

void PlayerPivot::processPlayerGainLife(const nlohmann::ordered_json& data) {
  both([&](Player& p) { p.processGainLife(data); });
}

Player* PlayerPivot::getPlayer() const {
  if (body_->is_in_screen) return body_;
  if (ghost_->is_in_screen) return ghost_;
  return nullptr;
}

nlohmann::ordered_json PlayerPivot::getPlayerState() const {
  Player* p = getPlayer();
  return p ? p->state : nlohmann::ordered_json::object();
}

}  // namespace zk
