#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "engine/core/node2d.h"
#include "engine/core/signal.h"
#include "global/global_struct.h"

namespace zk {

class Player;

// A player as the level holds it: the body "Player" and its wrap-around twin "PlayerGhost" one
// view width away. Every setting and every received event goes to both copies, the body first;
// the copy inside the view is the one on screen and gives the snapshot. The wrapper stays where
// it was created (the player's born place); the copies move on their own.
//
// It starts hidden: the level shows it and calls playerAppear() when play begins. The copies are
// kept in step before each rendered frame, and before each physics frame when nothing is drawn.
class PlayerPivot : public Node2D {
 public:
  explicit PlayerPivot(std::string name = "PlayerPivot");

  void setPlayerId(const std::string& player_id);
  void setPlayerType(PlayerType player_type);
  void setCharacterType(CharacterType character_type);
  void setPlayerSwitchBot(bool is_bot);
  void setPlayerLives(int lives);
  void setPlayerBalloons(int balloons);
  void setPlayerThrowables(int throwables);
  void setPlayerControlMode(ControlMode control_mode);
  void setPlayerDisabled();
  void playerAppear();
  void playerDisappear();

  void processPlayerState(const nlohmann::ordered_json& state_data);
  void processPlayerChangeFaceDirection(const nlohmann::ordered_json& data);
  void processPlayerThrow(const nlohmann::ordered_json& data);
  void processPlayerInjured(const nlohmann::ordered_json& data);
  void processPlayerDie(const nlohmann::ordered_json& data);
  void processPlayerReborn(const nlohmann::ordered_json& data);
  void processPlayerMeetProp(const nlohmann::ordered_json& data);
  void processPlayerGainScore(const nlohmann::ordered_json& data);
  void processPlayerGainLife(const nlohmann::ordered_json& data);

  // The copy on screen: the body if it is, else the twin if it is (else null).
  Player* getPlayer() const;
  // The snapshot of getPlayer()'s copy (an empty object when neither is on screen).
  nlohmann::ordered_json getPlayerState() const;

  Player* body() const { return body_; }
  Player* ghost() const { return ghost_; }

  // One pass of keeping the copies in step (the tree's signals call it).
  void keepInStep();

 protected:
  void _enter_tree() override;
  void _exit_tree() override;

 private:
  template <class Fn>
  void both(Fn&& fn);

  Player* body_ = nullptr;
  Player* ghost_ = nullptr;
  std::vector<ScopedConnection> tree_connections_;
  bool synced_since_physics_ = false;
};

}  // namespace zk
