#include "element/throwable.h"

#include <optional>

#include "element/snapshot_json.h"
#include "element/throwable_pivot.h"
#include "engine/core/log.h"
#include "engine/render/animated_sprite.h"

namespace zk {

namespace {

using json = nlohmann::ordered_json;

json vec_json(Vec2 v) {
  return json{{"x", v.x}, {"y", v.y}};
}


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
  updateState();
}

void Throwable::setType(ThrowableType type) {
  log("Throwable setType {}", to_int(type));
  throwable_type = type;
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
  if (control_mode == ControlMode::LOCAL) {
    velocity.x = direction.x * speed * delta;
    velocity.y += down_force * delta;
    set_position(position() + velocity);
  }
  updateState();
}

void Throwable::updateState() {
  // Rebuilt every frame: after the first time the values are written in place.
  if (!state.is_object() || state.size() != 6) {
    state =
        json{{"client_id", ""},          {"throwable_id", ""},       {"throwable_type", 0},
             {"velocity", vec_json({})}, {"location", vec_json({})}, {"direction", vec_json({})}};
  }
  state["client_id"].get_ref<std::string&>() = player_id;
  state["throwable_id"].get_ref<std::string&>() = throwable_id;
  state["throwable_type"] = to_int(throwable_type);
  put_vec(state["velocity"], velocity);
  put_vec(state["location"], levelPosition());
  put_vec(state["direction"], direction);
}

void Throwable::processState(const json& data) {
  if (!data.is_object()) return;
  auto v = data.find("velocity");
  auto l = data.find("location");
  auto d = data.find("direction");
  if (v == data.end() || l == data.end() || d == data.end()) return;
  auto vel = json_vec(*v);
  auto loc = json_vec(*l);
  auto dir = json_vec(*d);
  if (!vel || !loc || !dir) {
    log("Throwable processState, bad vector in snapshot of {}", throwable_id);
    return;
  }
  velocity = *vel;
  setLevelPosition(*loc);
  direction = *dir;
}

}  // namespace zk
