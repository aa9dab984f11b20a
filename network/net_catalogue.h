#pragma once

// The one list of the game's messages. Every part that handles messages is made from it: the
// reader's record check on each side (network/net_message.cpp), the hub's notifications and its
// dispatch from method to notification (global/net_hub.h), the room server's sender rules, relays
// and handlers (global/room_cell.*) and the level's handlers (scene/level_sync.*).
//
// Adding a message: a method constant in network/net_message.h (and its record there when it
// carries one), one line here, and its handler where the line says it is handled (a RoomCell
// handler for `Handle`, a LevelSync handler for `Event` or `Answer`).
//
// The columns:
//   Name    the name in notifications and handlers: onNotifyClient<Name>, onRequestServer<Name>...
//   method  the method constant, the name on the wire
//   Record  the record its "data" carries; NoPayload when receivers read nothing of it
//   client  what the client side (a device's connection to its room) makes of it:
//             Notify    onNotifyClient<Name>: a notice or a relayed event
//             Response  onResponseClient<Name>: the room's answer to this device's request
//             Hub       read, and handled by the hub itself (no notification)
//             Off       refused on that side
//   server  the same on the room server's side: Notify (onNotifyServer<Name>), Request
//           (onRequestServer<Name>), Hub or Off
//   from    who may send it, the room's sender rule: Host (the host's own channel), Seated (any
//           seated device in play), Owner (the device of the player the record names), Guest (a
//           seated guest, for itself), Anyone (a channel that has not joined yet), Nobody
//   room    what the room server does with it: Relay (checks `from`, then sends the record's own
//           keys on to every device, with a log line), RelayQuiet (the same without the log line:
//           the frequent events of play), Handle (a RoomCell handler on<server>Server<Name> of its
//           own, which judges `from` itself), Hub (the hub answers it), Off (taken from nobody)
//   level   what a level does with the client side's notification: Event (LevelSync's
//           onNotifyClient<Name>, timed when it is this device's own event coming back), Answer
//           (LevelSync's onResponseClient<Name>), Off
//
// Two methods keep an underscore, not a point, after "game" on the wire (the boss's). "detect"
// is read only by the discovery listener (a request on a host, a room's reply on a searching
// device), and raises the hub's onReceivePeerDetect. A join's answer is the one answer that is
// not its request's record: the room state when the join succeeded, the request's data back when
// it was refused.

#include <array>
#include <cstddef>
#include <string_view>

#include "network/net_message.h"

// clang-format off
#define ZK_NET_MESSAGES(X)                                                                                            \
  /* Name                    method                            Record                   client    server   from     room        level */ \
  X(Detect,                  API_DETECT,                       DetectRequestData,       Off,      Off,     Anyone,  Off,        Off)    \
  X(Handshake,               API_HANDSHAKE,                    HandShakeData,           Response, Request, Anyone,  Handle,     Off)    \
  X(JoinRoom,                API_JOIN_ROOM,                    JoinRoomData,            Response, Request, Anyone,  Handle,     Answer) \
  X(LeaveRoom,               API_LEAVE_ROOM,                   JoinRoomData,            Response, Request, Owner,   Handle,     Answer) \
  X(UpdateRoomPlayer,        API_UPDATE_ROOM_PLAYER,           PlayerPickData,          Off,      Notify,  Owner,   Handle,     Off)    \
  X(UpdateRoomInfo,          API_UPDATE_ROOM_INFO,             RoomInfoData,            Off,      Notify,  Host,    Handle,     Off)    \
  X(SyncRoomState,           API_SYNC_ROOM_STATE,              RoomStateData,           Notify,   Off,     Nobody,  Off,        Off)    \
  X(LevelStart,              API_LEVEL_START,                  LevelStartData,          Notify,   Notify,  Host,    Handle,     Off)    \
  X(SyncLevelInfo,           API_SYNC_LEVEL_INFO,              LevelInfoData,           Notify,   Notify,  Host,    Relay,      Event)  \
  X(SyncLevelState,          API_SYNC_LEVEL_STATE,             LevelStateData,          Notify,   Notify,  Seated,  Handle,     Event)  \
  X(DialogueNext,            API_DIALOGUE_NEXT,                DialogueNextData,        Notify,   Notify,  Seated,  Relay,      Event)  \
  X(Pause,                   API_PAUSE,                        NoPayload,               Notify,   Notify,  Seated,  Relay,      Event)  \
  X(PauseReplay,             API_PAUSE_REPLAY,                 NoPayload,               Notify,   Notify,  Seated,  Relay,      Event)  \
  X(PauseContinue,           API_PAUSE_CONTINUE,               NoPayload,               Notify,   Notify,  Seated,  Relay,      Event)  \
  X(ShowClue,                API_SHOW_CLUE,                    NoPayload,               Notify,   Notify,  Host,    Relay,      Event)  \
  X(HideClue,                API_HIDE_CLUE,                    NoPayload,               Notify,   Notify,  Host,    Relay,      Event)  \
  X(Complete,                API_COMPLETE,                     GameCompleteData,        Notify,   Notify,  Host,    Relay,      Event)  \
  X(CompleteReplay,          API_COMPLETE_REPLAY,              NoPayload,               Notify,   Notify,  Host,    Relay,      Event)  \
  X(CompleteNext,            API_COMPLETE_NEXT,                NoPayload,               Notify,   Notify,  Host,    Relay,      Event)  \
  X(CompleteReborn,          API_COMPLETE_REBORN,              NoPayload,               Notify,   Notify,  Seated,  Relay,      Event)  \
  X(PlayerChangeFaceDirection, API_PLAYER_CHANGE_FACE_DIRECTION, PlayerFaceDirectionData, Notify, Notify,  Owner,   RelayQuiet, Event)  \
  X(PlayerThrow,             API_PLAYER_THROW,                 PlayerThrowData,         Notify,   Notify,  Owner,   RelayQuiet, Event)  \
  X(PlayerInjured,           API_PLAYER_INJURED,               PlayerInjuredData,       Notify,   Notify,  Owner,   RelayQuiet, Event)  \
  X(PlayerDie,               API_PLAYER_DIE,                   PlayerDieData,           Notify,   Notify,  Owner,   RelayQuiet, Event)  \
  X(PlayerReborn,            API_PLAYER_REBORN,                PlayerRebornData,        Notify,   Notify,  Owner,   RelayQuiet, Event)  \
  X(PlayerMeetProp,          API_PLAYER_MEET_PROP,             PlayerMeetPropData,      Notify,   Notify,  Owner,   RelayQuiet, Event)  \
  X(PlayerGainScore,         API_PLAYER_GAIN_SCORE,            PlayerGainScoreData,     Notify,   Notify,  Owner,   RelayQuiet, Event)  \
  X(PlayerGainLife,          API_PLAYER_GAIN_LIFE,             PlayerGainLifeData,      Notify,   Notify,  Owner,   RelayQuiet, Event)  \
  X(PlayerLostLife,          API_PLAYER_LOST_LIFE,             PlayerLostLifeData,      Notify,   Notify,  Owner,   RelayQuiet, Event)  \
  X(PlayerBorrowLife,        API_PLAYER_BORROW_LIFE,           PlayerBorrowLifeData,    Notify,   Notify,  Owner,   RelayQuiet, Event)  \
  X(MonsterInjured,          API_MONSTER_INJURED,              MonsterInjuredData,      Notify,   Notify,  Host,    RelayQuiet, Event)  \
  X(MonsterDie,              API_MONSTER_DIE,                  NoPayload,               Notify,   Notify,  Nobody,  Off,        Off)    \
  X(MonsterKilled,           API_MONSTER_KILLED,               MonsterKilledData,       Notify,   Notify,  Host,    RelayQuiet, Event)  \
  X(MonsterBorn,             API_MONSTER_BORN,                 MonsterBornData,         Notify,   Notify,  Host,    RelayQuiet, Event)  \
  X(MonsterRecover,          API_MONSTER_RECOVER,              MonsterRecoverdData,     Notify,   Notify,  Host,    RelayQuiet, Event)  \
  X(GuardAttack,             API_GUARD_ATTACK,                 GuardAttackData,         Notify,   Notify,  Host,    RelayQuiet, Event)  \
  X(BossWeakInjured,         API_BOSS_WEAK_INJURED,            BossWeakInjuredData,     Notify,   Notify,  Host,    RelayQuiet, Event)  \
  X(BossChangePhase,         API_BOSS_CHANGE_PHASE,            BossChangePhaseData,     Notify,   Notify,  Host,    RelayQuiet, Event)  \
  X(BossAction,              API_BOSS_ACTION,                  BossActionData,          Notify,   Notify,  Host,    RelayQuiet, Event)  \
  X(PropGenerate,            API_PROP_GENERATE,                PropGenerateData,        Notify,   Notify,  Host,    RelayQuiet, Event)  \
  X(Heartbeat,               API_HEARTBEAT,                    NoPayload,               Hub,      Hub,     Anyone,  Hub,        Off)    \
  X(PlayerPresence,          API_PLAYER_PRESENCE,              PlayerPresenceData,      Notify,   Notify,  Guest,   Handle,     Event)
// clang-format on

// `x` for a side that raises a notification (Notify, Response, Request), nothing for the others:
// ZK_NET_IF_SIGNAL(client, declaration).
#define ZK_NET_SIGNAL_Notify(x) x
#define ZK_NET_SIGNAL_Response(x) x
#define ZK_NET_SIGNAL_Request(x) x
#define ZK_NET_SIGNAL_Hub(x)
#define ZK_NET_SIGNAL_Off(x)
#define ZK_NET_IF_SIGNAL(kind, x) ZK_NET_SIGNAL_##kind(x)

namespace zk {

// What one side makes of a message (the client and server columns).
enum class NetTake { kNotify, kResponse, kRequest, kHub, kOff };
// The room's sender rule (the from column).
enum class NetFrom { kHost, kSeated, kOwner, kGuest, kAnyone, kNobody };
// What the room server does with a message (the room column).
enum class NetRoom { kRelay, kRelayQuiet, kHandle, kHub, kOff };
// What a level does with the client side's notification (the level column).
enum class NetLevel { kEvent, kAnswer, kOff };

struct NetMethodInfo {
  std::string_view method;
  std::string_view notice;  // the Name column: "JoinRoom", "PlayerThrow", ...
  NetTake client;
  NetTake server;
  NetFrom from;
  NetRoom room;
  NetLevel level;
  constexpr bool client_side() const { return client != NetTake::kOff; }  // read on the client side
  constexpr bool server_side() const { return server != NetTake::kOff; }  // read on the server side
  constexpr bool relayed() const { return room == NetRoom::kRelay || room == NetRoom::kRelayQuiet; }
};

// The catalogue as a table, in the list's order.
inline constexpr auto kNetCatalogue = std::array{
#define ZK_NET_INFO(Name, method, Record, client, server, from, room, level)                              \
  NetMethodInfo{method, #Name, NetTake::k##client, NetTake::k##server, NetFrom::k##from, NetRoom::k##room, \
                NetLevel::k##level},
    ZK_NET_MESSAGES(ZK_NET_INFO)
#undef ZK_NET_INFO
};

namespace net_catalogue_check {
constexpr bool consistent() {
  for (size_t i = 0; i < kNetCatalogue.size(); ++i) {
    const NetMethodInfo& e = kNetCatalogue[i];
    for (size_t k = i + 1; k < kNetCatalogue.size(); ++k)
      if (kNetCatalogue[k].method == e.method || kNetCatalogue[k].notice == e.notice) return false;
    // A relay judges by host, seat or owner, and relays what reaches the server side as a notice.
    if (e.relayed() && (e.server != NetTake::kNotify ||
                        (e.from != NetFrom::kHost && e.from != NetFrom::kSeated && e.from != NetFrom::kOwner)))
      return false;
    if (e.room == NetRoom::kHandle && e.server != NetTake::kNotify && e.server != NetTake::kRequest) return false;
    if ((e.room == NetRoom::kHub) != (e.server == NetTake::kHub)) return false;
    if (e.level == NetLevel::kEvent && e.client != NetTake::kNotify) return false;
    if (e.level == NetLevel::kAnswer && e.client != NetTake::kResponse) return false;
  }
  return true;
}
}  // namespace net_catalogue_check
static_assert(net_catalogue_check::consistent(), "a method or name twice, or a line whose columns do not fit together");

// The catalogue's line for a method ("detect" included); nothing for any other name.
const NetMethodInfo* find_net_method(std::string_view method);

}  // namespace zk
