/*
 * Moves a thrown object along a falling curve and keeps a network snapshot of it current. Inside a
 * pivot only the lead copy steps, and it ends its step by having the pivot place the mirror.
 * Snapshots hold level coordinates, while the node's own position is an offset from the pivot, so
 * both directions convert through it.
 */
#include "element/throwable.h"

#include <optional>

#include "element/throwable_pivot.h"
#include "engine/core/log.h"
#include "engine/render/animated_sprite.h"

namespace zk {

namespace {

const char* animation_of(ThrowableType type) {
  switch (type) {
    case ThrowableType::BANANA:
      return "banana";
    case ThrowableType::PERSIMMON:
      return "persimmon";
    case ThrowableType::SNOWBALL:
      return "snowball";
    case ThrowableType::SECRET:
      break;
  }
  return nullptr;
}

}  // namespace

Throwable::Throwable(std::string name) : Area(std::move(name)) {
  add_to_group("Throwable");
  add_circle_shape(24.0);
  // Others detect a throwable; it detects nothing itself.
  set_monitoring(false);
  sprite_ = add<AnimatedSprite>("AnimatedSprite");
  sprite_->set_frames_path("actor/throwable.frames.json");
  // No pivot is known during construction, so this first snapshot takes the node's own position as
  // its location.
  updateState();
}

void Throwable::setType(ThrowableType type) {
  log("Throwable setType {}", to_int(type));
  throwable_type = type;
  // A null name, as for SECRET, stops the sprite instead of reaching play().
  if (const char* anim = animation_of(type))
    sprite_->play(anim);
  else
    sprite_->stop();
}

void Throwable::setDirection(Vec2 throw_direction) {
  log("Throwable setDirection ({}, {})", throw_direction.x, throw_direction.y);
  direction = throw_direction.x < 0.0 ? Vec2{-1.0, 0.0} : Vec2{1.0, 0.0};
}

void Throwable::_entered_tree() {
  pivot_ = dynamic_cast<const ThrowablePivot*>(parent());
}

void Throwable::_exiting_tree() {
  pivot_ = nullptr;
}

Vec2 Throwable::levelPosition() const {
  return pivot_ ? pivot_->position() + position() : position();
}

void Throwable::setLevelPosition(Vec2 p) {
  set_position(pivot_ ? p - pivot_->position() : p);
}

void Throwable::_physics_process(double delta) {
  auto* w = dynamic_cast<ThrowablePivot*>(parent());
  // The mirror does not fly by itself: the lead's step ends by placing it.
  if (w && w->lead() != this) return;
  if (control_mode == ControlMode::LOCAL) {
    // Velocity is a step in pixels, so delta is already in it: at 60 frames a second x is 700 /
    // 60, about 11.7, and y grows by 20 / 60, about 0.33, per frame.
    velocity.x = direction.x * speed * delta;
    velocity.y += down_force * delta;
    set_position(position() + velocity);
  }
  updateState();
  if (w) w->placeMirror();
}

void Throwable::updateState() {
  // In place: after the first frame nothing here allocates.
  if (state.client_id != player_id) state.client_id = player_id;
  if (state.throwable_id != throwable_id) state.throwable_id = throwable_id;
  state.throwable_type = throwable_type;
  state.velocity = velocity;
  state.location = levelPosition();
  state.direction = direction;
}

// Ids and type are not taken from the snapshot, and state keeps its old values until updateState()
// runs.
void Throwable::processState(const ThrowableStateData& data) {
  velocity = data.velocity;
  setLevelPosition(data.location);
  direction = data.direction;
}

}  // namespace zk
