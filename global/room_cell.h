#pragma once

#include <map>
#include <random>
#include <string>

#include "engine/core/node.h"
#include "global/game_workflow.h"
#include "network/level_state_sender.h"
#include "network/net_catalogue.h"
#include "network/net_limits.h"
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
  using ChannelId = NetHub::ChannelId;

  // The longest room title a search lists, in bytes.
  static constexpr size_t kMaxRoomTitleBytes = net_limits::kMaxRoomTitleBytes;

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
  bool isHostChannel(ChannelId channel_id) const { return channel_id == hub_.local_channel_id; }
  size_t frames_published() const { return frames_published_; }

  // The level session under way (numbered from a random start at each level start), 0 before the
  // first; whether a level is being played (joins are then refused but for returning seats).
  int64_t session() const { return session_; }
  bool levelInPlay() const;
  // Seats whose device is lost and that wait for it, by client id: when each was lost.
  const std::map<std::string, double>& heldSeats() const { return held_since_; }
  // Closes the room for good from a level: every guest is told the host has left, then the
  // server closes (a moment later, so the notice gets out).
  void closeServiceSoon();

 protected:
  void _ready() override;
  void _process(double delta) override;

 private:
  void subscribe();
  void answer(ChannelId channel_id, const NetMessage& msg);
  void publish(const NetMessage& msg);
  void publishRoomState();
  void clearSnapshots();

  // The handlers of the catalogue's lines that the room handles itself (`Handle`):
  // onRequestServer<Name> and onNotifyServer<Name>.
#define ZK_ROOM_Handle(Name, server) void on##server##Server##Name(ChannelId channel_id, const NetMessage& msg);
#define ZK_ROOM_Relay(Name, server)
#define ZK_ROOM_RelayQuiet(Name, server)
#define ZK_ROOM_Hub(Name, server)
#define ZK_ROOM_Off(Name, server)
#define ZK_ROOM_LINE(Name, method, Record, client, server, from, room, level) ZK_ROOM_##room(Name, server)
  ZK_NET_MESSAGES(ZK_ROOM_LINE)
#undef ZK_ROOM_LINE
#undef ZK_ROOM_Handle
#undef ZK_ROOM_Relay
#undef ZK_ROOM_RelayQuiet
#undef ZK_ROOM_Hub
#undef ZK_ROOM_Off
  void onReceivePeerDetect(const NetMessage& msg, const UdpSender& from);
  void onNotifyServerNetDisconnected(ChannelId channel_id);
  // Answers a join with a failure and its reason.
  void refuseJoin(ChannelId channel_id, const NetMessage& msg, const JoinRoomData& request, std::string_view why);
  // Frees a seat: its type, its token, its snapshots; every device hears the leave notice.
  void freeSeat(const std::string& client_id);
  void forgetOwner(const std::string& client_id);
  std::string newSeatToken();
  bool tokenMatches(const std::string& client_id, const std::optional<std::string>& token) const;
  // A gain of score within what play allows in a second for its player.
  bool scoreGainAllowed(const std::string& client_id, int64_t delta);
  double now() const;
  void logRefusal(ChannelId channel_id, std::string_view kind, const std::string& line) const;

  // Relays an event after its sender check; only the record's own keys travel on.
  template <class P>
  void relay(ChannelId channel_id, const NetMessage& msg, NetFrom who, std::string_view log_name);
  bool senderAllowed(ChannelId channel_id, NetFrom who, std::string_view method) const;
  bool characterAllowed(CharacterType c) const;
  bool gamePlus() const;

  GameWorkflow& wf_;
  NetHub& hub_;
  std::mt19937 rng_;
  size_t frames_published_ = 0;
  NetMessage frame_msg_;
  LevelStateSender level_state_out_;
  int64_t session_ = 0;
  int64_t next_session_ = 0;
  LevelStartData level_start_;
  std::map<std::string, std::string> seat_tokens_;  // client id -> token (hex)
  std::map<std::string, double> held_since_;
  struct ScoreWindow {
    double since = 0.0;
    int64_t gained = 0;
  };
  std::map<std::string, ScoreWindow> score_windows_;
  mutable std::map<std::pair<ChannelId, std::string>, double> refusal_logged_;
  double close_at_ = -1.0;
};

}  // namespace zk
