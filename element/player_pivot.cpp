/*
 * Passes settings and network events for one player on to the two copies of its body. Setters go
 * through both(), so body and twin hold the same values; received events go through applied() and
 * received snapshots through appliedSnapshot(). Reads go through the copy on screen. Three
 * overrides add what is particular to a player: placing the mirror, finding a copy's level x, and
 * silencing a former lead.
 */
#include "element/player_pivot.h"

#include "element/actor_wrap.h"
#include "element/player.h"
#include "engine/audio/sound_player.h"
#include "engine/core/scene_tree.h"

namespace zk {

// Emits the template's members once, here; the header's extern template declaration keeps other
// files from emitting them, so they would not link without this line.
template class ActorPivot<Player>;

PlayerPivot::PlayerPivot(std::string name) : ActorPivot(std::move(name), "Player", "PlayerGhost") {
  hide();
}

void PlayerPivot::placeMirror() {
  mirror()->placeAsMirrorOf(*lead(), *this);
}

// The copies' positions are relative to the wrapper: a wrapper at 300 and a copy at -50 give 250.
double PlayerPivot::levelX(const Player& copy) const { return position().x + copy.position().x; }

// Each copy has its own loop player, so a loop left running here could sound on beside the new
// lead's.
void PlayerPivot::leadHandedOver(Player& former_lead) {
  if (former_lead.loopPlayer()->is_playing()) former_lead.loopPlayer()->stop();
}

void PlayerPivot::setPlayerId(const std::string& player_id) {
  both([&](Player& p) { p.player_id = player_id; });
}

// The type is stored first, so both calls below already run with the new value.
void PlayerPivot::setPlayerType(PlayerType player_type) {
  both([&](Player& p) {
    p.player_type = player_type;
    p.setControlKeys();
    p.showBalloons(true);
  });
}

void PlayerPivot::setCharacterType(CharacterType character_type) {
  both([&](Player& p) {
    p.character_type = character_type;
    p.updateAction();
  });
}

void PlayerPivot::setPlayerSwitchBot(bool is_bot) {
  both([&](Player& p) { p.is_bot = is_bot; });
}

void PlayerPivot::setPlayerBotSkill(BotSkill skill) {
  both([&](Player& p) { p.bot_skill = skill; });
}

void PlayerPivot::setPlayerHandling(Handling handling) {
  both([&](Player& p) { p.handling = handling; });
}

// Sets the bare count, as the next two setters do; the assignment itself draws, plays and sends
// nothing.
void PlayerPivot::setPlayerLives(int lives) {
  both([&](Player& p) { p.lives = lives; });
}

void PlayerPivot::setPlayerBalloons(int balloons) {
  both([&](Player& p) { p.balloons = balloons; });
}

void PlayerPivot::setPlayerThrowables(int throwables) {
  both([&](Player& p) { p.throwables = throwables; });
}

void PlayerPivot::setPlayerControlMode(ControlMode control_mode) {
  both([&](Player& p) { p.setControlMode(control_mode); });
}

void PlayerPivot::setPlayerDisabled() {
  both([](Player& p) { p.setDisabled(); });
}

void PlayerPivot::playerAppear() {
  both([](Player& p) { p.appear(); });
}

void PlayerPivot::playerDisappear() {
  both([](Player& p) { p.disappear(); });
}

void PlayerPivot::processPlayerState(const PlayerStateData& state_data) {
  appliedSnapshot([&](Player& p) { p.processState(state_data); });
}

void PlayerPivot::processPlayerChangeFaceDirection(const PlayerFaceDirectionData& data) {
  applied([&](Player& p) { p.processChangeFaceDirection(data); });
}

void PlayerPivot::processPlayerThrow(const PlayerThrowData& data) {
  applied([&](Player& p) { p.processThrow(data); });
}

void PlayerPivot::processPlayerInjured(const PlayerInjuredData& data) {
  applied([&](Player& p) { p.processInjured(data); });
}

void PlayerPivot::processPlayerDie(const PlayerDieData& data) {
  applied([&](Player& p) { p.processDie(data); });
}

void PlayerPivot::processPlayerReborn(const PlayerRebornData& data) {
  applied([&](Player& p) { p.processReborn(data); });
}

void PlayerPivot::processPlayerMeetProp(const PlayerMeetPropData& data) {
  applied([&](Player& p) { p.processMeetProp(data); });
}

void PlayerPivot::processPlayerGainScore(const PlayerGainScoreData& data) {
  applied([&](Player& p) { p.processGainScore(data); });
}

void PlayerPivot::processPlayerGainLife(const PlayerGainLifeData& data) {
  applied([&](Player& p) { p.processGainLife(data); });
}

Player* PlayerPivot::getPlayer() const { return onScreen(); }

const PlayerStateData& PlayerPivot::getPlayerState() const { return onScreenState(); }

}  // namespace zk
