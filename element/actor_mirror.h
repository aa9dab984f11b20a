#pragma once

#include "engine/physics/area.h"
#include "engine/render/animated_sprite.h"

namespace zk::actor_mirror {

// How the mirror copy of an actor takes the look and the switches of the lead's parts. Only what
// differs is set, so a steady frame changes nothing.

inline void area_like(Area* to, const Area* from) {
  if (to->monitoring() != from->monitoring()) to->set_monitoring(from->monitoring());
  if (to->monitorable() != from->monitorable()) to->set_monitorable(from->monitorable());
  if (to->visible() != from->visible()) to->set_visible(from->visible());
  to->set_position(from->position());
  to->set_flip_h(from->flip_h());
}

inline void sprite_like(AnimatedSprite* to, const AnimatedSprite* from) {
  const std::string& anim = from->animation();
  if (!anim.empty()) {
    if (from->is_playing()) {
      if (!to->is_playing() || !to->same_animation_as(*from)) to->play(anim);
    } else {
      if (!to->same_animation_as(*from)) to->set_animation(anim);
      to->stop();
    }
  }
  if (to->frame() != from->frame()) to->set_frame(from->frame());
  to->set_flip_h(from->flip_h());
  to->set_position(from->position());
  to->set_rotation(from->rotation());
  to->set_scale(from->scale());
  if (to->visible() != from->visible()) to->set_visible(from->visible());
}

}  // namespace zk::actor_mirror
