/*
 * Moves a big animal back and forth between two x bounds and kills the players and monsters that
 * touch it. On the LOCAL copy the physics step picks direction and speed, while the monitor area's
 * signal starts attack(), which stops the walk, plays the kill and later returns to patrol(). A
 * REMOTE copy ignores its own area: processState() places it from the host's snapshots and
 * processAttack() repeats the host's kills. The action field ties the two paths together, since
 * walking and snapshot changes both depend on whether an attack is running.
 */
#include "element/guard.h"

#include <optional>

#include "element/monster.h"
#include "element/monster_pivot.h"
#include "element/net_sender.h"
#include "element/player.h"
#include "element/player_pivot.h"
#include "engine/audio/sound_player.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/tween.h"
#include "engine/physics/area.h"
#include "engine/physics/collision_shape.h"
#include "engine/render/animated_sprite.h"

namespace zk {

namespace {

// The animal's body within its pictures (all three face left); the monitor area is the body too.
Vec2 body_size(GuardType type) {
  switch (type) {
    case GuardType::SHARK:
      return {300.0, 120.0};
    case GuardType::COW:
      return {300.0, 190.0};
    case GuardType::SEAL:
      return {270.0, 150.0};
  }
  // Reached only by a value outside the enum; the shark's size then keeps the shape valid.
  return {300.0, 120.0};
}

}  // namespace

Guard::Guard(std::string name) : KinematicBody(std::move(name)) {
  // Out of the first layer and blind to it: nothing stands on the guard or bumps into it, and it
  // walks through everything.
  set_collision_layer(0);
  // With an empty mask move_and_slide() meets no obstacle, so the bounds in the physics step are
  // what turn the guard round.
  set_collision_mask(0);
  shape_ = add_rect_shape(body_size(guard_type));

  sprite_ = add<AnimatedSprite>("AnimatedSprite");

  monitor_area_ = add<Area>("MonitorArea");
  // Players on their own layer, monsters on the first; a dead monster leaves it and a dying
  // player's shape is off, so neither is noticed again.
  monitor_area_->set_collision_layer(0);
  monitor_area_->set_collision_mask(kCollisionLayer1 | Player::kPlayerLayer);
  monitor_area_->set_monitorable(false);
  monitor_shape_ = monitor_area_->add_rect_shape(body_size(guard_type));
  monitor_area_->body_entered.connect(
      this, [this](PhysicsBody* b) { on_monitor_checker_body_entered(b); });

  tween_ = add<Tween>("Tween");
  effect_sound_ = add<SoundPlayer>("EffectSound");
  // Has to follow the creation of the sprite and both shapes, because setType() writes to all
  // three. The action is already PATROL, so this also starts the patrol animation.
  setType(guard_type);
  updateState();
}

Guard* Guard::addTo(Node& level, GuardType type, Vec2 place, ControlMode control_mode) {
  auto* g = level.add<Guard>("Guard");
  g->set_position(place);
  g->setType(type);
  g->setControlMode(control_mode);
  g->patrol();
  g->hide();
  return g;
}

// The word is a building block for asset and animation names: a cow needs "actor/cow.frames.json"
// with "cow_patrol" and "cow_attack", and "sfx/cow_attack.wav".
std::string Guard::kindName(GuardType type) {
  switch (type) {
    case GuardType::SHARK:
      return "shark";
    case GuardType::COW:
      return "cow";
    case GuardType::SEAL:
      return "seal";
  }
  return "shark";
}

std::string Guard::attackSound(GuardType type) {
  return "sfx/" + kindName(type) + "_attack.wav";
}

void Guard::_entered_tree() {
  // Null when the parent is not an ActorLevel; the physics step and processAttack() then do
  // nothing.
  level_ = dynamic_cast<ActorLevel*>(parent());
}

void Guard::_exiting_tree() {
  level_ = nullptr;
}

// --- Settings -----------------------------------------------------------------------------------

void Guard::setType(GuardType type) {
  guard_type = type;
  sprite_->set_frames_path("actor/" + kindName(type) + ".frames.json");
  shape_->set_rect(body_size(type));
  monitor_shape_->set_rect(body_size(type));
  // During an attack the animation is left alone; patrol() plays the one for the new type once the
  // attack ends.
  if (action == GuardAction::PATROL) sprite_->play(kindName(type) + "_patrol");
}

void Guard::setControlMode(ControlMode mode) {
  control_mode = mode;
}

// --- Actions ------------------------------------------------------------------------------------

void Guard::patrol() {
  action = GuardAction::PATROL;
  // Drops a link left by an earlier attack, so that its animation's end cannot call patrol() again
  // later.
  attack_end_.disconnect();
  sprite_->play(kindName(guard_type) + "_patrol");
}

void Guard::updateAction() {
  if (action == GuardAction::PATROL) patrol();
}

void Guard::attack(PhysicsBody* body, bool is_player) {
  // Each early return comes before the action changes, so a body of the wrong type leaves the
  // guard walking.
  if (!body) return;
  if (is_player) {
    auto* player = dynamic_cast<Player*>(body);
    if (!player) return;
    player->left_balloon_explode();
    player->right_balloon_explode();
    player->die();
  } else {
    auto* monster = dynamic_cast<Monster*>(body);
    if (!monster) return;
    monster->die();
  }
  action = GuardAction::ATTACK;
  velocity.x = 0.0;
  effect_sound_->play(attackSound(guard_type));
  const std::string anim = kindName(guard_type) + "_attack";
  sprite_->play(anim);
  attack_end_.disconnect();
  // The link is made only if the attack animation really started, as otherwise its end would never
  // be signalled. A shark needs no fallback here because leap() finishes with its own call to
  // patrol().
  if (sprite_->is_playing() && sprite_->animation() == anim)
    attack_end_ = sprite_->animation_finished.connect_once(this, [this] { patrol(); });
  else if (guard_type != GuardType::SHARK)
    patrol();  // nothing to play: the attack is over at once
  if (guard_type == GuardType::SHARK) leap();
}

void Guard::leap() {
  // A new attack during a leap starts the leap again from below.
  tween_->remove_all();
  // Only the picture leaps; the body shape and the monitor area stay where they are.
  AnimatedSprite* s = sprite_;
  auto set_y = [s](double y) { s->set_position({s->position().x, y}); };
  // Set at once so the sprite does not show at its old height before the tween's first step. The
  // sprite then goes from 150 to -80 in 0.5 s and back to 150 by 1.0 s, when the callback restores
  // y to 0.
  set_y(kLeapLow);
  tween_->interpolate(set_y, kLeapLow, kLeapHigh, kLeapHalfTime, Trans::kCubic, Ease::kInOut);
  tween_->interpolate(set_y, kLeapHigh, kLeapLow, kLeapHalfTime, Trans::kCubic, Ease::kInOut,
                      kLeapHalfTime);
  tween_->interpolate_callback(
      [this, set_y] {
        patrol();
        set_y(0.0);
      },
      kLeapHalfTime * 2.0);
}

// --- Each physics frame -------------------------------------------------------------------------

void Guard::applyFacing() {
  // The pictures face left, so only a direction to the right is flipped.
  const bool right = face_direction.x > 0.0;
  sprite_->set_flip_h(right);
  shape_->set_flip_h(right);
  monitor_area_->set_flip_h(right);
}

void Guard::_physics_process(double /*delta*/) {
  if (!level_ || !level_->isGamePlaying()) return;
  if (control_mode == ControlMode::LOCAL) {
    if (action == GuardAction::PATROL) {
      const double x = position().x;
      // Between the bounds the direction stays as it was. Comparing with <= and >= lets a step
      // overshoot: at x 1583 with the right bound at 1580 the guard turns and walks left at -70. A
      // guard placed outside the bounds walks back in the same way.
      if (x <= left_bound)
        face_direction = {1.0, 0.0};
      else if (x >= right_bound)
        face_direction = {-1.0, 0.0};
      velocity.x = speed * face_direction.x;
    } else {
      velocity.x = 0.0;
    }
    applyFacing();
    velocity = move_and_slide(velocity, {0.0, -1.0});
  }
  // Runs on REMOTE copies too, so state matches what this device shows.
  updateState();
}

void Guard::updateState() {
  // In place: nothing here allocates.
  state.guard_type = guard_type;
  state.face_direction = face_direction;
  state.velocity = velocity;
  state.location = position();
  state.action = action;
}

// --- What comes near ----------------------------------------------------------------------------

void Guard::on_monitor_checker_body_entered(PhysicsBody* body) {
  // A REMOTE guard must not kill by its own contact; the host's event brings the kill, which would
  // otherwise happen twice.
  if (!body || control_mode == ControlMode::REMOTE) return;
  const bool send_event = level_ && level_->isNetworkGame() && control_mode == ControlMode::LOCAL;
  if (body->is_in_group("Player")) {
    auto* player = dynamic_cast<Player*>(body);
    // The id is copied before the attack, so the event does not depend on what the death does to
    // the player.
    const std::string player_id = player ? player->player_id : std::string{};
    log("guard: {} on_monitor_checker_body_entered by player: {}", guard_id, player_id);
    attack(body, true);
    if (send_event) sendAttack(player_id, "");
  } else if (body->is_in_group("Monster")) {
    auto* monster = dynamic_cast<Monster*>(body);
    const std::string monster_id = monster ? monster->monster_id : std::string{};
    log("guard: {} on_monitor_checker_body_entered by monster: {}", guard_id, monster_id);
    attack(body, false);
    if (send_event) sendAttack("", monster_id);
  }
}

// Callers fill one id and leave the other empty; processAttack() tells a player from a monster by
// which one is set. Without a NetSender in the context nothing is sent.
void Guard::sendAttack(const std::string& player_id, const std::string& monster_id) {
  Context* c = context();
  if (NetSender* s = c ? c->find<NetSender>() : nullptr)
    s->send(API_GUARD_ATTACK, GuardAttackData{player_id, monster_id});
}

// --- Following the host -------------------------------------------------------------------------

void Guard::processAttack(const GuardAttackData& data) {
  if (!level_) return;
  // The kill goes to the copy that decides; the other copy mirrors it.
  if (!data.player_id.empty()) {
    if (PlayerPivot* w = level_->player_node_map.get(data.player_id)) {
      attack(w->lead(), true);
      // Updates the other copy at once, so that both show the death without waiting for the next
      // physics step.
      w->placeMirror();
      return;
    }
  }
  if (!data.monster_id.empty()) {
    if (MonsterPivot* w = level_->monster_node_map.get(data.monster_id)) {
      attack(w->lead(), false);
      w->placeMirror();
    }
  }
}

void Guard::processState(const GuardStateData& data) {
  velocity = data.velocity;
  set_position(data.location);
  // Reduced to exactly left or right, because the physics step multiplies the speed by this x.
  face_direction = data.face_direction.x > 0.0 ? Vec2{1.0, 0.0} : Vec2{-1.0, 0.0};
  applyFacing();
  // Attacks begin and end outside the snapshots: processAttack() starts them with a victim, and
  // the animation or the leap ends them. Copying ATTACK from a snapshot would leave the guard in a
  // state that nothing here ends, and copying PATROL would cut a running attack short.
  if (action != GuardAction::ATTACK && data.action != GuardAction::ATTACK) {
    action = data.action;
    updateAction();
  }
}

}  // namespace zk
