#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "engine/core/node2d.h"
#include "engine/core/signal.h"
#include "global/global_struct.h"

namespace zk {

class Monster;

// A monster and its wrap-around twin ("Monster" and "MonsterGhost"), one view width apart. Every
// setting and every received event goes to both copies, the body first. The wrapper stays where
// the monster was created; the copies move from there.
class MonsterPivot : public Node2D {
 public:
  explicit MonsterPivot(std::string name = "MonsterPivot");

  void setMonsterId(const std::string& monster_id);
  void setMonsterType(MonsterType monster_type);
  void setMonsterControlMode(ControlMode control_mode);
  void monsterAppear();
  void processMonsterState(const nlohmann::ordered_json& state);
  void processMonsterInjured(const nlohmann::ordered_json& monster_injured_data);
  void processMonsterRecover();

  // The copy on screen (the body first), or null when neither is.
  Monster* getMonster() const;
  // The on-screen copy's snapshot; an empty object when neither copy is on screen.
  nlohmann::ordered_json getMonsterState() const;

  Monster* body() const { return body_; }
  Monster* ghost() const { return ghost_; }

  // Puts the twin one view width from the copy on screen and copies velocity, height, balloons
  // and lives to it.
  void keepInStep();

 protected:
  void _enter_tree() override;
  void _exit_tree() override;
  void _ready() override;

 private:
  Monster* body_ = nullptr;
  Monster* ghost_ = nullptr;
  std::vector<ScopedConnection> tree_connections_;
  // A rendered frame kept the copies in step after the last physics frame.
  bool synced_since_physics_ = false;
};

}  // namespace zk
