/*
 * Moves a pick-up across the view and offers it to players who touch it. Entering the tree finds
 * the level, and _ready() picks a diagonal. From then on each physics frame runs the leaving
 * blink, then the step, then copies the result into the snapshot. Only a locally controlled prop
 * steps itself; otherwise its place comes from processPropState().
 */
#include "element/prop.h"

#include <cmath>

#include <optional>

#include "element/actor_level.h"
#include "element/player.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/render/animated_sprite.h"

namespace zk {

Prop::Prop(std::string name) : Area(std::move(name)) {
  add_circle_shape(40.0);
  // A prop detects player bodies; nothing needs to detect it.
  set_monitorable(false);
  set_collision_mask(Player::kPlayerLayer);
  sprite_ = add<AnimatedSprite>("AnimatedSprite");
  sprite_->set_frames_path("prop/prop.frames.json");
  body_entered.connect(this, [this](PhysicsBody* body) { on_body_entered(body); });
  setType(prop_type);
  updateState();
}

double Prop::speedOf(PropType type) {
  switch (type) {
    case PropType::BONUS:
      return 150.0;
    case PropType::BOOST:
      return 250.0;
    case PropType::THROW:
      return 300.0;
    case PropType::LIFE:
      return 350.0;
    case PropType::SPIKE:
      return 400.0;
  }
  return 150.0;
}

std::string Prop::animationOf(PropType type, ThrowableType throwable_type) {
  switch (type) {
    case PropType::BONUS:
      return "bonus";
    case PropType::BOOST:
      return "boost";
    case PropType::LIFE:
      return "life";
    case PropType::SPIKE:
      return "spike";
    case PropType::THROW:
      switch (throwable_type) {
        case ThrowableType::BANANA:
          return "throw_banana";
        case ThrowableType::PERSIMMON:
          return "throw_persimmon";
        case ThrowableType::SNOWBALL:
          return "throw_snowball";
        case ThrowableType::SECRET:
          return "throw_secret";
      }
      return "throw_banana";
  }
  return "bonus";
}

void Prop::setType(PropType type, ThrowableType throwable_type) {
  prop_type = type;
  speed = speedOf(type);
  sprite_->play(animationOf(type, throwable_type));
}

void Prop::_ready() {
  // Each of the four diagonals is equally likely.
  static constexpr Vec2 kDiagonals[] = {{1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
  // Normalizing makes each component about 0.707 in size, so a speed of 150 covers about 106 px/s
  // on each axis.
  direction = kDiagonals[tree()->random().randi_range(0, 3)].normalized();
  updateState();
}

void Prop::_entered_tree() {
  // Null under any other kind of parent; the prop then stands still but keeps its snapshot
  // current.
  level_ = dynamic_cast<ActorLevel*>(parent());
}

void Prop::_exiting_tree() {
  level_ = nullptr;
}

// A second call during the blink changes nothing, so the countdown is not started afresh.
void Prop::leave() {
  if (leaving()) return;
  leave_left_ = kLeaveSeconds;
}

void Prop::_physics_process(double delta) {
  if (leaving()) {
    leave_left_ -= delta;
    // Five blinks, then it is gone.
    if (sprite_) sprite_->set_visible(std::fmod(leave_left_, 0.2) < 0.1);
    if (leave_left_ <= 0.0) {
      // Keeps leaving() true once the time is up; at 0 or below, another leave() would start a new
      // blink.
      leave_left_ = 1e-9;
      queue_free();
    }
  }
  if (level_ && level_->isGamePlaying() && control_mode == ControlMode::LOCAL) {
    Vec2 p = position();
    if (p.x < 0.0 || p.x > kViewSize.x) direction.x = -direction.x;
    if (p.y < 0.0 || p.y > kViewSize.y) direction.y = -direction.y;
    // At speed 300 and a delta of 1/60 s this is 5 px, about 3.5 on each axis.
    velocity = direction * speed * delta;
    set_position(p + velocity);
  }
  updateState();
}

void Prop::updateState() {
  // In place: after the first frame nothing here allocates.
  if (state.prop_id != prop_id) state.prop_id = prop_id;
  state.prop_type = prop_type;
  state.velocity = velocity;
  state.location = position();
  state.direction = direction;
}

// The id and type stay as they were, and state follows at the next updateState().
void Prop::processPropState(const PropStateData& data) {
  velocity = data.velocity;
  set_position(data.location);
  direction = data.direction;
}

// A copy that is off screen or not driven locally is passed over. Nothing here removes the prop.
void Prop::on_body_entered(PhysicsBody* body) {
  if (!body || !body->is_in_group("Player")) return;
  auto* player = dynamic_cast<Player*>(body);
  if (!player || !player->is_in_screen || player->control_mode != ControlMode::LOCAL) return;
  player->meetProp(prop_id, prop_type);
}

}  // namespace zk
