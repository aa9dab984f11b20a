#pragma once

#include <string>
#include <vector>

#include "engine/core/node2d.h"
#include "element/snapshot_smoother.h"
#include "engine/core/signal.h"
#include "global/global_choices.h"
#include "global/global_struct.h"
#include "network/net_message.h"

namespace zk {

class Player;

// A player as the level holds it: the body "Player" and its wrap-around twin "PlayerGhost" one
// view width away. They are one simulation: the lead (the copy on screen, or the last one that
// was) runs the player's step, decisions, hits, sounds and events, and the other copy only mirrors
// it, one view width away. Every setting goes to both copies, the body first; a received event
// goes to the lead and its outcome is mirrored at once. The wrapper stays where it was created
// (the player's born place); the copies move from there.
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
  void setPlayerBotSkill(BotSkill skill);
  void setPlayerHandling(Handling handling);
  void setPlayerLives(int lives);
  void setPlayerBalloons(int balloons);
  void setPlayerThrowables(int throwables);
  void setPlayerControlMode(ControlMode control_mode);
  void setPlayerDisabled();
  void playerAppear();
  void playerDisappear();

  void processPlayerState(const PlayerStateData& state_data);
  void processPlayerChangeFaceDirection(const PlayerFaceDirectionData& data);
  void processPlayerThrow(const PlayerThrowData& data);
  void processPlayerInjured(const PlayerInjuredData& data);
  void processPlayerDie(const PlayerDieData& data);
  void processPlayerReborn(const PlayerRebornData& data);
  void processPlayerMeetProp(const PlayerMeetPropData& data);
  void processPlayerGainScore(const PlayerGainScoreData& data);
  void processPlayerGainLife(const PlayerGainLifeData& data);

  // The copy on screen: the body if it is, else the twin if it is (else null).
  Player* getPlayer() const;
  // The player's snapshot, kept in place: the copy on screen's, which is the lead's (while
  // neither copy is on screen, the lead's last one). hasPlayerState() tells whether a copy is on
  // screen.
  const PlayerStateData& getPlayerState() const;
  bool hasPlayerState() const { return getPlayer() != nullptr; }

  Player* body() const { return body_; }
  Player* ghost() const { return ghost_; }
  // The copy that decides, and the one that mirrors it.
  Player* lead() const { return lead_; }
  Player* mirror() const { return lead_ == body_ ? ghost_ : body_; }

  // One pass of keeping the copies in step (the tree's signals call it): the mirror takes the
  // lead's state and its place one view width away; the copy on screen becomes the lead.
  void keepInStep();
  // Puts the mirror one view width from the lead and gives it the lead's state (the lead's step
  // ends with it).
  void placeMirror();

 protected:
  void _enter_tree() override;
  void _exit_tree() override;
  void _ready() override;

 private:
  template <class Fn>
  void both(Fn&& fn);
  template <class Fn>
  void applied(Fn&& fn);

  Player* body_ = nullptr;
  Player* ghost_ = nullptr;
  Player* lead_ = nullptr;
  // A remote player is drawn gliding between its snapshots.
  SmoothedDrawing drawing_;
  std::vector<ScopedConnection> tree_connections_;
  bool synced_since_physics_ = false;
};

}  // namespace zk
