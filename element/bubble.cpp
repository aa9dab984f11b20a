#include "element/bubble.h"

#include "element/actor_level.h"
#include "engine/core/log.h"
#include "engine/render/animated_sprite.h"
#include "global/global_struct.h"

namespace zk {

Bubble::Bubble(std::string name) : Area(std::move(name)) {
  add_to_group("BossAttack");
  // It only hurts: the balloons detect it, it detects nothing itself.
  set_monitoring(false);
  add_circle_shape(kRadius);
  sprite_ = add<AnimatedSprite>("AnimatedSprite");
  sprite_->set_frames_path("actor/bubble.frames.json");
  sprite_->play("bubble");
}

void Bubble::setDirection(Vec2 spray_direction) {
  log("Bubble setDirection ({}, {})", spray_direction.x, spray_direction.y);
  direction = spray_direction.x < 0.0 ? Vec2{-1.0, 0.0} : Vec2{1.0, 0.0};
}

void Bubble::_physics_process(double delta) {
  if (gone_) return;
  // It flies on while play is held (the boss's defeat, a dialogue): nothing is left hanging.
  Vec2 p = position();
  p.x += direction.x * speed * delta;
  set_position(p);
  if (p.x < 0.0 || p.x > kViewSize.x) {
    gone_ = true;
    queue_free();
  }
}

}  // namespace zk
