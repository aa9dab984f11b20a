/*
 * Turns calls on a monster's wrapper into calls on its copies, handing setup to the pair and the
 * host's messages to the matching Monster::process methods.
 */
#include "element/monster_pivot.h"

#include "element/actor_wrap.h"
#include "element/monster.h"
#include "engine/core/scene_tree.h"

namespace zk {

// The header declares this instantiation extern, so the template's code is emitted here, where
// Monster is a complete type.
template class ActorPivot<Monster>;

MonsterPivot::MonsterPivot(std::string name)
    : ActorPivot(std::move(name), "Monster", "MonsterGhost") {}

void MonsterPivot::placeMirror() {
  mirror()->placeAsMirrorOf(*lead());
}

// Mirroring leaves out the id and the control settings, so a copy missed here would keep its old
// id.
void MonsterPivot::setMonsterId(const std::string& monster_id) {
  both([&](Monster& m) { m.monster_id = monster_id; });
}

void MonsterPivot::setMonsterType(MonsterType monster_type) {
  both([&](Monster& m) { m.setType(monster_type); });
}

void MonsterPivot::setMonsterControlMode(ControlMode control_mode) {
  both([&](Monster& m) { m.setControlMode(control_mode); });
}

void MonsterPivot::monsterAppear() {
  both([](Monster& m) { m.appear(); });
}

void MonsterPivot::processMonsterState(const MonsterStateData& state) {
  appliedSnapshot([&](Monster& m) { m.processState(state); });
}

void MonsterPivot::processMonsterInjured(const MonsterInjuredData& monster_injured_data) {
  applied([&](Monster& m) { m.processInjured(monster_injured_data); });
}

void MonsterPivot::processMonsterRecover() {
  applied([](Monster& m) { m.processRecover(); });
}

Monster* MonsterPivot::getMonster() const { return onScreen(); }

// A reference to a record updated in place: copy it to keep this moment's values.
const MonsterStateData& MonsterPivot::getMonsterState() const { return onScreenState(); }

}  // namespace zk
