#pragma once

#include <string>
#include <vector>

#include "engine/core/node2d.h"
#include "element/snapshot_smoother.h"
#include "engine/core/signal.h"
#include "global/global_struct.h"
#include "network/net_message.h"

namespace zk {

class Monster;

// A monster and its wrap-around twin ("Monster" and "MonsterGhost"), one view width apart, as one
// simulation: the lead (the copy on screen, or the last one that was) decides and the other copy
// mirrors it. Every setting goes to both copies, the body first; a received event goes to the
// lead and its outcome is mirrored at once. The wrapper stays where the monster was created; the
// copies move from there.
class MonsterPivot : public Node2D {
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

  Monster* body() const { return body_; }
  Monster* ghost() const { return ghost_; }
  Monster* lead() const { return lead_; }
  Monster* mirror() const { return lead_ == body_ ? ghost_ : body_; }

  // The mirror takes the lead's state and its place one view width away; the copy on screen
  // becomes the lead.
  void keepInStep();
  // Puts the mirror one view width from the lead with the lead's state.
  void placeMirror();

 protected:
  void _enter_tree() override;
  void _exit_tree() override;
  void _ready() override;

 private:
  Monster* body_ = nullptr;
  Monster* ghost_ = nullptr;
  Monster* lead_ = nullptr;
  // A remote monster is drawn gliding between its snapshots.
  SmoothedDrawing drawing_;
  std::vector<ScopedConnection> tree_connections_;
  // A rendered frame kept the copies in step after the last physics frame.
  bool synced_since_physics_ = false;
};

}  // namespace zk
