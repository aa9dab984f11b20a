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
  auto* level = dynamic_cast<ActorLevel*>(parent());
  if (level && !level->isGamePlaying()) return;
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
