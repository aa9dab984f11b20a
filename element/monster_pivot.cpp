#include "element/monster_pivot.h"

#include "element/actor_wrap.h"
#include "element/monster.h"
#include "engine/core/scene_tree.h"

namespace zk {

MonsterPivot::MonsterPivot(std::string name) : Node2D(std::move(name)) {
  body_ = add<Monster>("Monster");
  ghost_ = add<Monster>("MonsterGhost");
  // One view width away from the start, so the two never overlap.
  ghost_->set_position({actor_wrap::kWrapWidth, 0.0});
  lead_ = body_;
}

void MonsterPivot::_enter_tree() {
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

void MonsterPivot::_exit_tree() {
  tree_connections_.clear();
}

void MonsterPivot::_ready() {
  keepInStep();
}

void MonsterPivot::placeMirror() {
  mirror()->placeAsMirrorOf(*lead_);
}

void MonsterPivot::keepInStep() {
  placeMirror();
  actor_wrap::take_lead(lead_, mirror(), [](const Monster& c) { return c.levelPosition().x; });
}

void MonsterPivot::setMonsterId(const std::string& monster_id) {
  body_->monster_id = monster_id;
  ghost_->monster_id = monster_id;
}

void MonsterPivot::setMonsterType(MonsterType monster_type) {
  body_->setType(monster_type);
  ghost_->setType(monster_type);
}

void MonsterPivot::setMonsterControlMode(ControlMode control_mode) {
  body_->setControlMode(control_mode);
  ghost_->setControlMode(control_mode);
}

void MonsterPivot::monsterAppear() {
  body_->appear();
  ghost_->appear();
}

void MonsterPivot::processMonsterState(const MonsterStateData& state) {
  drawing_.undo(*this);
  lead_->processState(state);
  placeMirror();
  if (SceneTree* t = tree()) drawing_.smoother.received(lead_->levelPosition(), t->clock().now());
}

void MonsterPivot::processMonsterInjured(const MonsterInjuredData& monster_injured_data) {
  drawing_.undo(*this);
  lead_->processInjured(monster_injured_data);
  placeMirror();
}

void MonsterPivot::processMonsterRecover() {
  drawing_.undo(*this);
  lead_->processRecover();
  placeMirror();
}

Monster* MonsterPivot::getMonster() const {
  if (body_->is_in_screen) return body_;
  if (ghost_->is_in_screen) return ghost_;
  return nullptr;
}

const MonsterStateData& MonsterPivot::getMonsterState() const {
  if (Monster* m = getMonster()) return m->state;
  return lead_->state;
}

}  // namespace zk
