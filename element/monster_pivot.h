#pragma once

#include <string>

#include "element/actor_pivot.h"
#include "global/global_struct.h"
#include "network/net_message.h"

namespace zk {

class Monster;

// A monster and its wrap-around twin ("Monster" and "MonsterGhost"), one simulation (see
// ActorPivot). The wrapper stays where the monster was created; the copies move from there.
class MonsterPivot : public ActorPivot<Monster> {
 public:
  explicit MonsterPivot(std::string name = "MonsterPivot");

  void setMonsterId(const std::string& monster_id);
  void setMonsterType(MonsterType monster_type);
  void setMonsterControlMode(ControlMode control_mode);
  void monsterAppear();
  void processMonsterState(const MonsterStateData& state);
  void processMonsterInjured(const MonsterInjuredData& monster_injured_data);
  void processMonsterRecover();

  // The copy on screen (the body first), or null when neither is.
  Monster* getMonster() const;
  // The monster's snapshot, kept in place: the on-screen copy's, which is the lead's (while
  // neither copy is on screen, the lead's last one); hasMonsterState() tells whether one is.
  const MonsterStateData& getMonsterState() const;
  bool hasMonsterState() const { return getMonster() != nullptr; }

  void placeMirror() override;
};

extern template class ActorPivot<Monster>;

}  // namespace zk
