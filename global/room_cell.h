#pragma once

#include <random>
#include <string>

#include "engine/core/node.h"
#include "global/game_workflow.h"
#include "network/net_message.h"

namespace zk {

class Timer;

// The room server of a network game, on the device that hosts the room. It hands out the four
// seats, keeps the room's state and sends it to every device, relays the events of a level after
// checking who may send them, merges every device's share of the level state and sends the merged
// state to everyone at a fixed rate, and answers room searches. It holds no game rules.
//
// Every request is judged by the channel it came on: a channel without a seat may only shake
// hands and join; host-only events are taken only from the host's own channel; a player's events
// only from the channel that player joined on.
class RoomCell : public Node {
 public:
  using ChannelId = GameWorkflow::ChannelId;

  // The longest room title a search lists, in bytes.
  static constexpr size_t kMaxRoomTitleBytes = 64;

  explicit RoomCell(GameWorkflow& workflow);

  // Opens the room on up to three ports from server_port up; false when none could be had.
  bool openService();
  void closeService();

  int server_port = kServerPort;
  Timer* server_frame_update_timer = nullptr;
  RoomStateData room_state_data;
  // The latest snapshots, merged from every device's share.
  LevelStateData level_state;

  // How the frame update and the merge see the level; the host's frame timer calls it.
  void onFrameUpdate();
  // Merges one device's share (what arrives as "sync_level_state" on `channel_id`).
  void mergeLevelState(ChannelId channel_id, const LevelStateData& share);
  // The client id seated on `channel_id`, "" when none (the host's own channel: the host's id).
  std::string clientOnChannel(ChannelId channel_id) const;
  bool isHostChannel(ChannelId channel_id) const { return channel_id == wf_.local_channel_id; }
  size_t frames_published() const { return frames_published_; }

 protected:
  void _ready() override;

 private:
  enum class Sender { kHost, kSeated, kOwner };

  void subscribe();
  void answer(ChannelId channel_id, const NetMessage& msg);
  void publish(const NetMessage& msg);
  void publishRoomState();
  void clearSnapshots();

  void onRequestServerHandshake(ChannelId channel_id, const NetMessage& msg);
  void onRequestServerJoinRoom(ChannelId channel_id, const NetMessage& msg);
  void onRequestServerLeaveRoom(ChannelId channel_id, const NetMessage& msg);
  void onNotifyServerUpdateRoomPlayer(ChannelId channel_id, const NetMessage& msg);
  void onNotifyServerUpdateRoomInfo(ChannelId channel_id, const NetMessage& msg);
  void onNotifyServerLevelStart(ChannelId channel_id, const NetMessage& msg);
  void onNotifyServerSyncLevelState(ChannelId channel_id, const NetMessage& msg);
  void onReceivePeerDetect(const NetMessage& msg, const UdpSender& from);

  // Relays an event after its sender check; only the record's own keys travel on.
  template <class P>
  void relay(ChannelId channel_id, const NetMessage& msg, Sender who, std::string_view log_name);
  bool senderAllowed(ChannelId channel_id, Sender who, std::string_view method) const;
  bool characterAllowed(CharacterType c) const;
  bool gamePlus() const;

  GameWorkflow& wf_;
  std::mt19937 rng_;
  size_t frames_published_ = 0;
  NetMessage frame_msg_;
  std::string frame_text_;
};

}  // namespace zk
