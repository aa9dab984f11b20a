#pragma once

// The one table of what a network game accepts: message sizes and rates, the sizes of payload
// maps, the ranges of numbers, how long a silent peer counts as present and how long its seat is
// held. The readers of received messages and the room server's merge both take their limits from
// here, so the merged level state is never larger than what every reader accepts; so do the
// transports (message sizes, connections, queues) and the hub (the channels that wait to join).

#include <cstddef>
#include <cstdint>

#include "global/global_struct.h"

namespace zk::net_limits {

// --- Messages ---------------------------------------------------------------------------------
// Largest message accepted from a seated device, checked before anything is parsed.
inline constexpr size_t kMaxMessageBytes = size_t{4} << 20;
// Largest message accepted from a channel that has not joined: a handshake or a join fits in far
// less, and nothing sent before a join is inflated.
inline constexpr size_t kMaxStrangerMessageBytes = 4096;
// Messages a channel that has not joined may send per second; the rest are dropped.
inline constexpr int kMaxStrangerMessagesPerSecond = 20;
// Messages a seated channel may send per second (a share each physics frame and its events, with
// room for bursts); the rest are dropped.
inline constexpr int kMaxSeatedMessagesPerSecond = 600;
// A refusal of one kind on one channel is logged at most this often.
inline constexpr double kRefusalLogSeconds = 1.0;

// --- Channels of the room server -------------------------------------------------------------
// Connections that have not joined a seat: at most this many, this many per address, and each
// closed when it has not joined within the timeout.
inline constexpr int kMaxPendingChannels = 8;
inline constexpr int kMaxPendingChannelsPerAddress = 4;
inline constexpr double kJoinTimeoutSeconds = 5.0;
// UDP senders the room server keeps a channel for at once.
inline constexpr size_t kMaxUdpChannels = 64;
// Connections the WebSocket server's port holds at once (browsers fetching the web build too).
inline constexpr size_t kMaxConnections = 64;
// Bytes waiting to go out to one WebSocket client; past them the client is dropped.
inline constexpr size_t kMaxQueuedBytes = size_t{8} << 20;

// --- Payloads ---------------------------------------------------------------------------------
// Longest text accepted in a payload (ids, addresses, titles), in bytes.
inline constexpr int64_t kMaxTextBytes = 256;
// Longest address ("ip" of an envelope or a room) and seat token text accepted, in bytes.
inline constexpr int64_t kMaxAddressBytes = 64;
inline constexpr int64_t kMaxSeatTokenTextBytes = 64;
// The longest room title a search lists, in bytes.
inline constexpr size_t kMaxRoomTitleBytes = 64;
// Most entries accepted in one map (and keys in one object) of a payload.
inline constexpr int64_t kMaxMapEntries = 1024;
// Deepest nesting of a received JSON text.
inline constexpr int kMaxJsonDepth = 32;
// Largest position or speed accepted, in pixels or pixels per second.
inline constexpr int64_t kMaxCoordinate = 1000000;
// The most one event can add: play gives at most a bonus's score and one life at a time.
inline constexpr int64_t kMaxScoreDelta = 1000;
inline constexpr int64_t kMaxLifeDelta = 9;

// --- The merged level state -------------------------------------------------------------------
// Throwables one owner can have in flight: what a player can hold, thrown as fast as play lets
// (one leaves the hand, the next is picked up on the way), with room for the wrap-around copy.
inline constexpr int kMaxThrowablesPerOwner = 2 * kMaxThrowableNum + 2;
// Monsters and props the host's share may carry; the rest of the map stays for the players and
// throwables, so the merged maps together stay under kMaxMapEntries.
inline constexpr int kMaxMergedMonsters = 256;
inline constexpr int kMaxMergedProps = 128;
static_assert(kMaxMultiplayerNum * kMaxThrowablesPerOwner + kMaxMergedMonsters + kMaxMergedProps <= kMaxMapEntries);
// Places inside the play field, with a margin for the wrap-around twin and a fall.
inline constexpr double kFieldMarginX = 2560.0;
inline constexpr double kFieldMinY = -1440.0;
inline constexpr double kFieldMaxY = 1440.0 * 2.0;
// Largest speed kept in a merged snapshot, in pixels per second.
inline constexpr double kMaxMergedSpeed = 20000.0;
// Balloons a player can have.
inline constexpr int kMaxPlayerBalloons = kPlayerBornBalloons;
// The most score one player can gain in a second of play (a few bonuses at once).
inline constexpr int64_t kMaxScoreGainPerSecond = 5000;

// --- Presence ---------------------------------------------------------------------------------
// Every connection is spoken on at least this often; a heartbeat fills the silence.
inline constexpr double kHeartbeatSeconds = 0.5;
// A peer not heard from for this long is lost.
inline constexpr double kLostAfterSeconds = 3.0;
// A lost guest's seat is held this long for it to come back.
inline constexpr double kSeatGraceSeconds = 30.0;
// Bytes of a seat token, which proves at a join that the seat is the joiner's.
inline constexpr size_t kSeatTokenBytes = 16;

// --- Datagrams --------------------------------------------------------------------------------
// Largest UDP datagram sent: one that fits a LAN's frame whole, never split into IP fragments.
inline constexpr size_t kMaxDatagramBytes = 1200;

}  // namespace zk::net_limits
