#include "element/throwable_pivot.h"

#include "element/actor_level.h"
#include "element/actor_wrap.h"
#include "element/throwable.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"

namespace zk {

ThrowablePivot::ThrowablePivot(std::string name) : Node2D(std::move(name)) {
  body_ = add<Throwable>("Throwable");
  ghost_ = add<Throwable>("ThrowableGhost");
  // One view width away from the start, so the two never overlap.
  ghost_->set_position({actor_wrap::kWrapWidth, 0.0});
  lead_ = body_;
  life_timer_ = add<Timer>("LifeTimer");
  life_timer_->set_one_shot(true);
  life_timer_->set_wait_time(kLifeTime);
  life_timer_->timeout.connect(this, [this] { on_life_timeout(); });
}

void ThrowablePivot::_enter_tree() {
  tree_connections_.clear();
  SceneTree* t = tree();
  // A rendered frame keeps the copies in step just before it is drawn; a physics frame with no
  // frame drawn since the last one (headless, or several physics frames in one rendered frame)
  // does it first.
  tree_connections_.emplace_back(t->pre_draw.connect(this, [this] {
    drawing_.undo(*this);
    keepInStep();
    synced_since_physics_ = true;
    drawing_.draw(*this, tree()->clock().now());
  }));
  tree_connections_.emplace_back(t->physics_step_started.connect(this, [this](double) {
    drawing_.undo(*this);
    if (!synced_since_physics_) keepInStep();
    synced_since_physics_ = false;
  }));
  // Hits are taken when the overlaps of a step are resolved, and timers and waits run in the
  // process step: the mirror takes what they changed before anyone looks at it.
  tree_connections_.emplace_back(t->physics_step_finished.connect(this, [this](double) { placeMirror(); }));
  tree_connections_.emplace_back(t->frame_finished.connect(this, [this] { placeMirror(); }));
}

void ThrowablePivot::_exit_tree() {
  tree_connections_.clear();
}

void ThrowablePivot::_ready() {
  life_timer_->start(kLifeTime);
  keepInStep();
}

void ThrowablePivot::on_life_timeout() {
  const std::string id = body_->throwable_id;
  if (ActorLevel* level = actor_level_of(this)) {
    level->removeThrowable(id);
  } else {
    log("ThrowablePivot on_life_timeout, no level for throwable: {}", id);
    queue_free();
  }
}

void ThrowablePivot::placeMirror() {
  Throwable* m = mirror();
  m->velocity = lead_->velocity;
  m->direction = lead_->direction;
  const Vec2 at = lead_->levelPosition();
  m->setLevelPosition({actor_wrap::twin_x(at.x), at.y});
  m->updateState();
}

void ThrowablePivot::keepInStep() {
  placeMirror();
  actor_wrap::take_lead(lead_, mirror(), [](const Throwable& c) { return c.levelPosition().x; });
}

void ThrowablePivot::setPlayerId(const std::string& player_id) {
  body_->player_id = player_id;
  ghost_->player_id = player_id;
}

std::string ThrowablePivot::getPlayerId() const {
  return body_->player_id;
}

void ThrowablePivot::setThrowableId(const std::string& throwable_id) {
  body_->throwable_id = throwable_id;
  ghost_->throwable_id = throwable_id;
}

void ThrowablePivot::setThrowableType(ThrowableType throwable_type) {
  body_->setType(throwable_type);
  ghost_->setType(throwable_type);
}

void ThrowablePivot::setThrowableControlMode(ControlMode control_mode) {
  body_->control_mode = control_mode;
  ghost_->control_mode = control_mode;
}

void ThrowablePivot::setThrowableDirection(Vec2 direction) {
  body_->setDirection(direction);
  ghost_->setDirection(direction);
}

void ThrowablePivot::processThrowableState(const ThrowableStateData& state) {
  drawing_.undo(*this);
  lead_->processState(state);
  placeMirror();
  if (SceneTree* t = tree()) drawing_.smoother.received(lead_->levelPosition(), t->clock().now());
}

Throwable* ThrowablePivot::getThrowable() const {
  if (body_->is_in_screen) return body_;
  if (ghost_->is_in_screen) return ghost_;
  return nullptr;
}

const ThrowableStateData& ThrowablePivot::getThrowableState() const {
  if (Throwable* t = getThrowable()) return t->state;
  return lead_->state;
}

}  // namespace zk
