/*
 * Drives a thrown object and its wrap-around twin as one, and ends their life after a fixed time.
 * Identity, type, direction and control mode go to both copies, while motion is copied from the
 * lead to the mirror after a step. The timer's end hands removal to the level, or frees the
 * wrapper itself when there is none.
 */
#include "element/throwable_pivot.h"

#include "element/actor_level.h"
#include "element/actor_wrap.h"
#include "element/throwable.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"

namespace zk {

// The one instantiation that the header's extern template declaration relies on; Throwable must be
// complete here.
template class ActorPivot<Throwable>;

ThrowablePivot::ThrowablePivot(std::string name)
    : ActorPivot(std::move(name), "Throwable", "ThrowableGhost") {
  life_timer_ = add<Timer>("LifeTimer");
  life_timer_->set_one_shot(true);
  life_timer_->set_wait_time(kLifeTime);
  life_timer_->timeout.connect(this, [this] { on_life_timeout(); });
}

void ThrowablePivot::_ready() {
  life_timer_->start(kLifeTime);
  ActorPivot::_ready();
}

void ThrowablePivot::on_life_timeout() {
  // A copy, so the id does not depend on the body while the level removes it.
  const std::string id = body()->throwable_id;
  if (ActorLevel* level = actor_level_of(this)) {
    level->removeThrowable(id);
  } else {
    log("ThrowablePivot on_life_timeout, no level for throwable: {}", id);
    queue_free();
  }
}

void ThrowablePivot::placeMirror() {
  Throwable* m = mirror();
  const Throwable* lead = this->lead();
  m->velocity = lead->velocity;
  m->direction = lead->direction;
  // Level coordinates are used because the twin's x is worked out across the level, not from the
  // pivot.
  const Vec2 at = lead->levelPosition();
  m->setLevelPosition({actor_wrap::twin_x(at.x), at.y});
  // Comes last so that the mirror's snapshot holds the values just copied.
  m->updateState();
}

void ThrowablePivot::setPlayerId(const std::string& player_id) {
  both([&](Throwable& t) { t.player_id = player_id; });
}

std::string ThrowablePivot::getPlayerId() const {
  return body()->player_id;
}

void ThrowablePivot::setThrowableId(const std::string& throwable_id) {
  both([&](Throwable& t) { t.throwable_id = throwable_id; });
}

void ThrowablePivot::setThrowableType(ThrowableType throwable_type) {
  both([&](Throwable& t) { t.setType(throwable_type); });
}

void ThrowablePivot::setThrowableControlMode(ControlMode control_mode) {
  both([&](Throwable& t) { t.control_mode = control_mode; });
}

void ThrowablePivot::setThrowableDirection(Vec2 direction) {
  both([&](Throwable& t) { t.setDirection(direction); });
}

void ThrowablePivot::processThrowableState(const ThrowableStateData& state) {
  appliedSnapshot([&](Throwable& t) { t.processState(state); });
}

Throwable* ThrowablePivot::getThrowable() const { return onScreen(); }

const ThrowableStateData& ThrowablePivot::getThrowableState() const { return onScreenState(); }

}  // namespace zk
