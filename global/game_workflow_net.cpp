// The network hub half of GameWorkflow: transports, connection and reconnection, encoding and
// decoding, and the notifications named after each method.

#include <utility>

#include "global/game_workflow.h"

#include "engine/core/log.h"
#include "engine/core/timer.h"
#include "network/enet_client.h"
#include "network/enet_server.h"
#include "network/udp_peer.h"
#include "network/websocket_client.h"
#include "network/websocket_server.h"

namespace zk {

namespace {

using ClientSignal = Signal<const NetMessage&>;
using ServerSignal = Signal<GameWorkflow::ChannelId, const NetMessage&>;

}  // namespace

GameWorkflow::~GameWorkflow() = default;

ClientSignal* GameWorkflow::clientSignalFor(std::string_view method) {
  auto it = client_signals_.find(method);
  return it == client_signals_.end() ? nullptr : it->second;
}

ServerSignal* GameWorkflow::serverSignalFor(std::string_view method) {
  auto it = server_signals_.find(method);
  return it == server_signals_.end() ? nullptr : it->second;
}

void GameWorkflow::buildDispatchTables() {
  client_signals_ = {
      {API_HANDSHAKE, &onResponseClientHandshake},
      {API_JOIN_ROOM, &onResponseClientJoinRoom},
      {API_LEAVE_ROOM, &onResponseClientLeaveRoom},
      {API_SYNC_ROOM_STATE, &onNotifyClientSyncRoomState},
      {API_LEVEL_START, &onNotifyClientLevelStart},
      {API_SYNC_LEVEL_INFO, &onNotifyClientSyncLevelInfo},
      {API_SYNC_LEVEL_STATE, &onNotifyClientSyncLevelState},
      {API_DIALOGUE_NEXT, &onNotifyClientDialogueNext},
      {API_PAUSE, &onNotifyClientPause},
      {API_PAUSE_REPLAY, &onNotifyClientPauseReplay},
      {API_PAUSE_CONTINUE, &onNotifyClientPauseContinue},
      {API_SHOW_CLUE, &onNotifyClientShowClue},
      {API_HIDE_CLUE, &onNotifyClientHideClue},
      {API_COMPLETE, &onNotifyClientComplete},
      {API_COMPLETE_REPLAY, &onNotifyClientCompleteReplay},
      {API_COMPLETE_NEXT, &onNotifyClientCompleteNext},
      {API_COMPLETE_REBORN, &onNotifyClientCompleteReborn},
      {API_PLAYER_CHANGE_FACE_DIRECTION, &onNotifyClientPlayerChangeFaceDirection},
      {API_PLAYER_THROW, &onNotifyClientPlayerThrow},
      {API_PLAYER_INJURED, &onNotifyClientPlayerInjured},
      {API_PLAYER_DIE, &onNotifyClientPlayerDie},
      {API_PLAYER_REBORN, &onNotifyClientPlayerReborn},
      {API_PLAYER_MEET_PROP, &onNotifyClientPlayerMeetProp},
      {API_PLAYER_GAIN_SCORE, &onNotifyClientPlayerGainScore},
      {API_PLAYER_GAIN_LIFE, &onNotifyClientPlayerGainLife},
      {API_PLAYER_LOST_LIFE, &onNotifyClientPlayerLostLife},
      {API_PLAYER_BORROW_LIFE, &onNotifyClientPlayerBorrowLife},
      {API_MONSTER_INJURED, &onNotifyClientMonsterInjured},
      {API_MONSTER_DIE, &onNotifyClientMonsterDie},
      {API_MONSTER_KILLED, &onNotifyClientMonsterKilled},
      {API_MONSTER_BORN, &onNotifyClientMonsterBorn},
      {API_MONSTER_RECOVER, &onNotifyClientMonsterRecover},
      {API_GUARD_ATTACK, &onNotifyClientGuardAttack},
      {API_BOSS_WEAK_INJURED, &onNotifyClientBossWeakInjured},
      {API_BOSS_CHANGE_PHASE, &onNotifyClientBossChangePhase},
      {API_BOSS_ACTION, &onNotifyClientBossAction},
      {API_PROP_GENERATE, &onNotifyClientPropGenerate},
  };
  server_signals_ = {
      {API_HANDSHAKE, &onRequestServerHandshake},
      {API_JOIN_ROOM, &onRequestServerJoinRoom},
      {API_LEAVE_ROOM, &onRequestServerLeaveRoom},
      {API_UPDATE_ROOM_PLAYER, &onNotifyServerUpdateRoomPlayer},
      {API_UPDATE_ROOM_INFO, &onNotifyServerUpdateRoomInfo},
      {API_LEVEL_START, &onNotifyServerLevelStart},
      {API_SYNC_LEVEL_INFO, &onNotifyServerSyncLevelInfo},
      {API_SYNC_LEVEL_STATE, &onNotifyServerSyncLevelState},
      {API_DIALOGUE_NEXT, &onNotifyServerDialogueNext},
      {API_PAUSE, &onNotifyServerPause},
      {API_PAUSE_REPLAY, &onNotifyServerPauseReplay},
      {API_PAUSE_CONTINUE, &onNotifyServerPauseContinue},
      {API_SHOW_CLUE, &onNotifyServerShowClue},
      {API_HIDE_CLUE, &onNotifyServerHideClue},
      {API_COMPLETE, &onNotifyServerComplete},
      {API_COMPLETE_REPLAY, &onNotifyServerCompleteReplay},
      {API_COMPLETE_NEXT, &onNotifyServerCompleteNext},
      {API_COMPLETE_REBORN, &onNotifyServerCompleteReborn},
      {API_PLAYER_CHANGE_FACE_DIRECTION, &onNotifyServerPlayerChangeFaceDirection},
      {API_PLAYER_THROW, &onNotifyServerPlayerThrow},
      {API_PLAYER_INJURED, &onNotifyServerPlayerInjured},
      {API_PLAYER_DIE, &onNotifyServerPlayerDie},
      {API_PLAYER_REBORN, &onNotifyServerPlayerReborn},
      {API_PLAYER_MEET_PROP, &onNotifyServerPlayerMeetProp},
      {API_PLAYER_GAIN_SCORE, &onNotifyServerPlayerGainScore},
      {API_PLAYER_GAIN_LIFE, &onNotifyServerPlayerGainLife},
      {API_PLAYER_LOST_LIFE, &onNotifyServerPlayerLostLife},
      {API_PLAYER_BORROW_LIFE, &onNotifyServerPlayerBorrowLife},
      {API_MONSTER_INJURED, &onNotifyServerMonsterInjured},
      {API_MONSTER_DIE, &onNotifyServerMonsterDie},
      {API_MONSTER_KILLED, &onNotifyServerMonsterKilled},
      {API_MONSTER_BORN, &onNotifyServerMonsterBorn},
      {API_MONSTER_RECOVER, &onNotifyServerMonsterRecover},
      {API_GUARD_ATTACK, &onNotifyServerGuardAttack},
      {API_BOSS_WEAK_INJURED, &onNotifyServerBossWeakInjured},
      {API_BOSS_CHANGE_PHASE, &onNotifyServerBossChangePhase},
      {API_BOSS_ACTION, &onNotifyServerBossAction},
      {API_PROP_GENERATE, &onNotifyServerPropGenerate},
  };
}

void GameWorkflow::startUpNetwork() {}

void GameWorkflow::_process(double /*delta*/) { pollNetwork(); }

void GameWorkflow::pollNetwork() {}

// --- Client side ------------------------------------------------------------------------------

bool GameWorkflow::connectServer(const std::string& ip, int port) {
  remote_ip = ip;
  remote_port = port;
  return false;
}

void GameWorkflow::disconnectFromServer() { log("GameWorkflow disconnectFromServer"); }

bool GameWorkflow::startUdpClient(int port) {
  log("GameWorkflow startUdpClient at port: {}", port);
  return false;
}

void GameWorkflow::stopUdpClient() { log("GameWorkflow stopUdpClient"); }

void GameWorkflow::setUdpClientTarget(const std::string& ip, int port) {
  log("GameWorkflow setUdpClientTarget {}:{}", ip, port);
  remote_ip = ip;
  remote_port = port;
}

bool GameWorkflow::sendClientMessage(const NetMessage& /*net_msg*/) { return false; }

void GameWorkflow::dispatchClientMessage(const NetMessage& net_msg) {
  if (ClientSignal* s = clientSignalFor(net_msg.method)) s->emit(net_msg);
}

// --- Server side ------------------------------------------------------------------------------

bool GameWorkflow::startServer(int /*port*/) { return false; }
void GameWorkflow::stopServer() { is_room_host = false; }
bool GameWorkflow::startUdpServer(int /*port*/) { return false; }
void GameWorkflow::stopUdpServer() { is_room_host = false; }
bool GameWorkflow::startEnetServer(int /*port*/) { return false; }
void GameWorkflow::stopEnetServer() { is_room_host = false; }

bool GameWorkflow::sendServerMessage(ChannelId channel_id, const NetMessage& /*net_msg*/) {
  if (!net_connection_map.contains(channel_id)) {
    log("channel_id: {} not exist in session, do not send", channel_id);
    return false;
  }
  return false;
}

bool GameWorkflow::publishServerMessage(const NetMessage& net_msg) {
  bool ok = true;
  for (const auto& [channel, count] : net_connection_map) ok = sendServerMessage(channel, net_msg);
  return ok;
}

void GameWorkflow::dispatchServerMessage(ChannelId channel_id, const NetMessage& net_msg) {
  if (ServerSignal* s = serverSignalFor(net_msg.method)) s->emit(channel_id, net_msg);
}

void GameWorkflow::addNetSession(ChannelId channel_id, const std::string& client_id) {
  client_session_map[channel_id] = client_id;
}

void GameWorkflow::removeNetSession(ChannelId channel_id, const std::string& client_id) {
  auto it = client_session_map.find(channel_id);
  if (it != client_session_map.end() && it->second == client_id) client_session_map.erase(channel_id);
}

// --- Discovery --------------------------------------------------------------------------------

bool GameWorkflow::startPeer(int /*port*/) { return false; }
void GameWorkflow::stopPeer() { is_peer_running = false; }
bool GameWorkflow::sendPeerMessage(const std::string& /*ip*/, int /*port*/, const std::string& /*msg*/) {
  return false;
}

// --- Senders ----------------------------------------------------------------------------------

bool GameWorkflow::sendGameMessage(const NetMessage& net_msg) {
  if (is_room_host) {
    dispatchServerMessage(local_channel_id, net_msg);
    return true;
  }
  return sendClientMessage(net_msg);
}

void GameWorkflow::sendMessage(const NetMessage& message) { sendGameMessage(message); }

void GameWorkflow::send(const std::string& method, nlohmann::ordered_json payload) {
  NetMessage m(method);
  m.data = std::move(payload);
  sendGameMessage(m);
}

}  // namespace zk
