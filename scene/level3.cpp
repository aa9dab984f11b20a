/*
 * Runs the two breakable ice slabs for the levels built on this class. Both sides go through the
 * same private functions, with a Cliff holding the nodes and pointers to its side's public flags
 * and speed. A touch leads through trapBodyEntered() to dropTrap(), the shake task and then fall()
 * in the physics step. The timer started at the break leads to recoverTrap() and the blink task.
 * The recovered and drop flags tell which touches count.
 */
#include "scene/level3.h"

#include <cmath>
#include <numbers>

#include "element/bot_sight.h"
#include "element/monster.h"
#include "element/player.h"
#include "engine/audio/sound_player.h"
#include "engine/core/log.h"
#include "engine/core/timer.h"
#include "engine/core/tween.h"
#include "engine/physics/area.h"
#include "engine/physics/collision_shape.h"
#include "engine/physics/physics_body.h"
#include "engine/render/sprite.h"

namespace zk {

namespace {

constexpr double kFallenY = kViewSize.y + kBottomDeathMargin;  // 1690

double radians(double degrees) {
  return degrees * std::numbers::pi / 180.0;
}

}  // namespace

Level3::Level3(std::string name, GameScene scene, std::string layout_path)
    : BaseLevel(std::move(name), scene, std::move(layout_path)) {
  environment_sound_ = add<SoundPlayer>("EnvironmentSound");
  // The public flags and speeds are the only copy of this state. A Cliff points at its side's, so
  // the shared functions change what outside readers see.
  left_.drop = &is_left_trap_drop;
  left_.recovered = &is_left_trap_recovered;
  left_.velocity = &left_trap_velocity;
  left_.side = "left";
  right_.drop = &is_right_trap_drop;
  right_.recovered = &is_right_trap_recovered;
  right_.velocity = &right_trap_velocity;
  right_.side = "right";
}

void Level3::startUp() {
  for (bool left : {true, false}) {
    Cliff& c = cliff(left);
    const char* root_name = left ? "IceCliffLeft" : "IceCliffRight";
    c.root = find_as<Node2D>(root_name);
    if (!c.root) {
      log("Level3 startUp, no {} on the stage: its slab stays whole", root_name);
      continue;
    }
    c.full = c.root->find_as<Node2D>("Full");
    c.base = c.root->find_as<Node2D>("Base");
    c.trap = c.root->find_as<Area>("Trap");
    c.trap_sprite = c.root->find_as<Sprite>("Trap/Sprite");
    c.tween = c.root->find_as<Tween>("Tween");
    if (!c.full || !c.base || !c.trap || !c.trap_sprite || !c.tween) {
      log("Level3 startUp, {} lacks a part: its slab stays whole", root_name);
      // A null trap marks a cliff that is out of use; the touch, drop, fall, recover and bot code
      // test it before using the other parts.
      c.trap = nullptr;
      continue;
    }
    c.start = c.trap->position();
    if (left)
      c.trap->body_entered.connect(
          this, [this](PhysicsBody* b) { on_ice_cliff_left_trap_body_entered(b); });
    else
      c.trap->body_entered.connect(
          this, [this](PhysicsBody* b) { on_ice_cliff_right_trap_body_entered(b); });
    c.recover_timer = add<Timer>(left ? "LeftRecoverTimer" : "RightRecoverTimer");
    c.recover_timer->set_one_shot(true);
    c.recover_timer->set_wait_time(ice_recover_interval);
    if (left)
      c.recover_timer->timeout.connect(this, [this] { recoverLeftTrap(); });
    else
      c.recover_timer->timeout.connect(this, [this] { recoverRightTrap(); });
  }
}

// --- Touching a slab ----------------------------------------------------------------------------

void Level3::on_ice_cliff_left_trap_body_entered(PhysicsBody* body) {
  trapBodyEntered(left_, body);
}

void Level3::on_ice_cliff_right_trap_body_entered(PhysicsBody* body) {
  trapBodyEntered(right_, body);
}

void Level3::trapBodyEntered(Cliff& c, PhysicsBody* body) {
  if (!c.trap || !body) return;
  // Shaking, fallen or growing back: nothing happens.
  if (!*c.recovered && !*c.drop) return;
  const bool is_player = body->is_in_group("Player");
  if (!is_player && !body->is_in_group("Monster")) return;
  log("Level3 on_ice_cliff_{}_trap_body_entered", c.side);
  if (*c.recovered) {
    if (auto* actor = dynamic_cast<ActorBody*>(body)) actor->bounce(c.trap->global_position());
    dropTrap(c);
  } else if (is_player) {
    if (auto* p = dynamic_cast<Player*>(body)) p->die();
  } else if (auto* m = dynamic_cast<Monster*>(body)) {
    m->die();
  }
}

// --- Breaking and falling -----------------------------------------------------------------------

void Level3::dropLeftTrap() {
  dropTrap(left_);
}
void Level3::dropRightTrap() {
  dropTrap(right_);
}

void Level3::dropTrap(Cliff& c) {
  if (!c.trap) return;
  *c.recovered = false;
  // Counts from the break, so the shaking and the fall are part of the interval.
  c.recover_timer->start(ice_recover_interval);
  environment_sound_->play(kIceBreakSound);
  // Touches go unnoticed while the slab shakes; shakeThenFall() turns this on again when the fall
  // begins.
  c.trap->set_monitoring(false);
  c.full->hide();
  c.base->show();
  c.trap_sprite->show();
  run(shakeThenFall(&c == &left_));
}

Task Level3::shakeThenFall(bool left) {
  Cliff& c = cliff(left);
  Area* trap = c.trap;
  auto turn = [trap](double r) { trap->set_rotation(r); };
  for (int i = 0; i < kShakeTurns; ++i) {
    const double from = i % 2 == 0 ? -kShakeDegrees : kShakeDegrees;
    // All turns are queued at once and spaced by their delay: i = 0 goes from -3 to 3 degrees at 0
    // s, i = 1 back from 3 to -3 at 0.2 s, and i = 5 ends at 1.2 s.
    c.tween->interpolate(turn, radians(from), radians(-from), kShakeTurnTime, Trans::kCubic,
                         Ease::kInOut, kShakeTurnTime * i);
  }
  co_await c.tween->all_finished();
  environment_sound_->play(kIceDropSound);
  *c.drop = true;
  c.trap->set_monitoring(true);
}

void Level3::addBotSight(BotSight& sight) const {
  for (bool left : {true, false}) {
    const Cliff& c = cliff(left);
    if (!c.trap) continue;
    for (const CollisionShape* shape : c.trap->shapes()) {
      Rect b = shape->global_bounds();
      sight.dangers.push_back(b);
      // Whole, the slab throws back whatever touches it (and breaks); breaking, it falls.
      if (*c.recovered) sight.bouncers.push_back(b);
      // Reaches from the slab's top to the bottom of the view, the column it is about to pass
      // through.
      if (!*c.recovered) sight.dangers.push_back({b.x, b.y, b.w, kViewSize.y - b.y});
    }
  }
}

void Level3::levelPhysicsStep(double delta) {
  fall(left_, delta);
  fall(right_, delta);
}

void Level3::fall(Cliff& c, double delta) {
  if (!c.trap || !*c.drop) return;
  const double level_y = c.root->position().y + c.trap->position().y;
  if (level_y <= kFallenY) {
    // The speed is added to the position unscaled, as pixels per frame. With a delta of 1/60 it
    // grows by 15 / 60 = 0.25 a frame, so the first four frames move the slab 0.25 + 0.5 + 0.75 +
    // 1.0 = 2.5 pixels.
    c.velocity->y += down_force * delta;
    c.trap->set_position(c.trap->position() + Vec2{0.0, c.velocity->y});
    return;
  }
  // From here drop and recovered are both false, so touches are ignored until the slab has grown
  // back.
  c.tween->remove_all();
  *c.drop = false;
  c.trap->set_rotation(0.0);
  *c.velocity = {};
  c.trap_sprite->hide();
}

// --- Growing back -------------------------------------------------------------------------------

void Level3::recoverLeftTrap() {
  recoverTrap(left_);
}
void Level3::recoverRightTrap() {
  recoverTrap(right_);
}

void Level3::recoverTrap(Cliff& c) {
  if (!c.trap) return;
  // After an early call through the public methods, the timer must not start a second recovery.
  c.recover_timer->stop();
  *c.drop = false;
  environment_sound_->play(kIceRecoverSound);
  c.trap->set_position(c.start);
  c.trap->set_rotation(0.0);
  *c.velocity = {};
  c.trap_sprite->show();
  run(blinkThenWhole(&c == &left_));
}

Task Level3::blinkThenWhole(bool left) {
  Cliff& c = cliff(left);
  Sprite* picture = c.trap_sprite;
  auto fade = [picture](double a) { picture->set_opacity(a); };
  for (int i = 0; i < kBlinkFades; ++i) {
    // Even fades go out and odd ones come back, so the last, i = 5, ends fully visible after 6 x
    // 0.5 = 3 s.
    const double from = i % 2 == 0 ? 1.0 : 0.0;
    c.tween->interpolate(fade, from, 1.0 - from, kBlinkFadeTime, Trans::kCubic, Ease::kInOut,
                         kBlinkFadeTime * i);
  }
  co_await c.tween->all_finished();
  picture->set_opacity(1.0);
  picture->hide();
  c.base->hide();
  c.full->show();
  c.trap->set_monitoring(true);
  *c.recovered = true;
}

}  // namespace zk
