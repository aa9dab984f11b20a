#include "element/stone.h"

#include "element/actor_level.h"
#include "engine/render/animated_sprite.h"
#include "global/global_struct.h"

namespace zk {

Stone::Stone(std::string name) : Area(std::move(name)) {
  add_to_group("BossAttack");
  set_monitoring(false);
  add_rect_shape({84.0, 74.0});
  sprite_ = add<AnimatedSprite>("AnimatedSprite");
  sprite_->set_frames_path("actor/stone.frames.json");
  sprite_->play("stone");
}

void Stone::_physics_process(double delta) {
  if (gone_) return;
  // It falls on while play is held (the boss's defeat, a dialogue): nothing is left hanging.
  speed += down_force;
  Vec2 p = position();
  p.y += speed * delta;
  set_position(p);
  if (p.y > kViewSize.y) {
    gone_ = true;
    queue_free();
  }
}

}  // namespace zk
