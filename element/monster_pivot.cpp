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
}

void MonsterPivot::_enter_tree() {
  tree_connections_.clear();
  SceneTree* t = tree();
  // A rendered frame keeps the copies in step just before it is drawn; a physics frame with no
  // frame drawn since the last one (headless, or several physics frames in one rendered frame)
  // does it first.
  tree_connections_.emplace_back(t->pre_draw.connect(this, [this] {
    keepInStep();
    synced_since_physics_ = true;
  }));
  tree_connections_.emplace_back(t->physics_step_started.connect(this, [this](double) {
    if (!synced_since_physics_) keepInStep();
    synced_since_physics_ = false;
  }));
}

void MonsterPivot::_exit_tree() {
  tree_connections_.clear();
}

void MonsterPivot::_ready() {
  keepInStep();
}

void MonsterPivot::keepInStep() {
  actor_wrap::keep_in_step(
      *body_, *ghost_, [](const Monster& m) { return m.levelPosition().x; },
      [](const Monster& from, Monster& to, double x) {
        to.velocity = from.velocity;
        to.balloons = from.balloons;
        to.lives = from.lives;
        to.setLevelPosition({x, from.levelPosition().y});
      });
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

void MonsterPivot::processMonsterState(const nlohmann::ordered_json& state) {
  body_->processState(state);
  ghost_->processState(state);
}

void MonsterPivot::processMonsterInjured(const nlohmann::ordered_json& monster_injured_data) {
  body_->processInjured(monster_injured_data);
  ghost_->processInjured(monster_injured_data);
}

void MonsterPivot::processMonsterRecover() {
  body_->processRecover();
  ghost_->processRecover();
}

Monster* MonsterPivot::getMonster() const {
  if (body_->is_in_screen) return body_;
  if (ghost_->is_in_screen) return ghost_;
  return nullptr;
}

nlohmann::ordered_json MonsterPivot::getMonsterState() const {
  if (Monster* m = getMonster()) return m->state;
  return nlohmann::ordered_json::object();
}

}  // namespace zk
