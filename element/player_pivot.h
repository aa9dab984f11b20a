#pragma once

#include <string>
#include <vector>

#include "element/actor_pivot.h"
#include "global/global_choices.h"
#include "global/global_struct.h"
#include "network/net_message.h"

namespace zk {

class Player;

// A player as the level holds it: the body "Player" and its wrap-around twin "PlayerGhost" (see
// ActorPivot). The wrapper stays at the player's born place; the copies move from there.
//
// It starts hidden: the level shows it and calls playerAppear() when play begins.
class PlayerPivot : public ActorPivot<Player> {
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

  void placeMirror() override;

 protected:
  // A player's copy stands at the wrapper's place plus its own.
  double levelX(const Player& copy) const override;
  // The copy that hands over falls silent.
  void leadHandedOver(Player& former_lead) override;
};

extern template class ActorPivot<Player>;

}  // namespace zk
