#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "engine/core/node.h"
#include "network/host_probe.h"
#include "network/net_catalogue.h"
#include "network/net_message.h"
#include "scene/monster_catch_up.h"

namespace zk {

class BaseLevel;
class Dialogue;
class GameWorkflow;
class HostGoneDialog;

// A level's part in a network game: what this device tells the others and how it applies what
// they tell it. The level's rules stay in BaseLevel; this node only carries them across.
//
// Who decides what: each device its own player and the throwables that player threw; the host
// the monsters, the guard, the boss, the props, the clue and the outcome. Pause, continue and
// replay come from any device, a rebirth after an advert from the device that watched it.
//
// Sending goes through the NetSender of the context (the hub): the host's messages go straight
// to its own room server, the others' to the host; in a local game nothing is sent. The room
// server hands every event back to every device, the sender included, so each handler here
// leaves out what the receiving device has applied already. Level state is merged by the room
// server and comes back `sync_fps` times a second.
//
// It is a child of its level ("LevelSync"); the level calls frameUpdate() last in its step.
class LevelSync : public Node {
 public:
  LevelSync();

  // Connects the in-level notifications of the hub (a network game only). Called once, at the
  // level's base start-up.
  void connectHub(GameWorkflow& wf);
  bool hubConnected() const { return hub_connected_; }

  // --- Sending ------------------------------------------------------------------------------
  // A catalogue message with its payload record; nothing outside a network game.
  template <class P>
    requires net_record::Record<P>
  void send(std::string_view method, const P& payload) {
    sendMessage(NetMessage(method, payload));
  }
  // A catalogue message without a record (its data is the empty object).
  void send(std::string_view method) { sendMessage(NetMessage(method)); }
  void sendMessage(const NetMessage& message);

  // This device's share of the level: its own player, the throwables it threw, and on the host
  // the monsters, the guard and the props.
  LevelStateData collectLevelState() const;
  // Sends collectLevelState() while the game is played.
  void frameUpdate();
  // Level information: the mode, the level, the players' records and the duration so far.
  LevelInfoData levelInfo() const;
  // Sends levelInfo() on the host (no other device speaks for the level).
  void sendLevelInfo();

  // Applies a merged snapshot: never to this device's own player or throwables; monsters, the
  // guard and props only on a device that is not the host.
  void applyLevelState(const LevelStateData& state);

  // --- Receiving ----------------------------------------------------------------------------
  // Hands a received in-level message to its handler; false for methods a level does not take.
  bool receive(const NetMessage& message);

  void onNotifyClientNetConnected();
  void onNotifyClientNetDisconnected();
  // The handlers of the catalogue's lines a level takes (network/net_catalogue.h):
  // onNotifyClient<Name> for its events, onResponseClient<Name> for the answers it waits for.
#define ZK_LEVEL_Event(Name) void onNotifyClient##Name(const NetMessage& msg);
#define ZK_LEVEL_Answer(Name) void onResponseClient##Name(const NetMessage& msg);
#define ZK_LEVEL_Off(Name)
#define ZK_LEVEL_LINE(Name, method, Record, client, server, from, room, level) ZK_LEVEL_##level(Name)
  ZK_NET_MESSAGES(ZK_LEVEL_LINE)
#undef ZK_LEVEL_LINE
#undef ZK_LEVEL_Event
#undef ZK_LEVEL_Answer
#undef ZK_LEVEL_Off

  // Play has begun on this device; a device that came back to a level under way asks the room to
  // bring its player back.
  void onPlayReady();
  // This device leaves the network game for home: a host closes its room after telling its
  // guests, a guest gives its seat up.
  void leaveRoom();
  // The room is gone for this guest (the host left, or did not come back in time, or the level it
  // plays is over there): it goes back to the lobby's room entry, which says why (unless the
  // guest chose to go there, `notice` false).
  void hostLeft(const char* why, bool notice = true);

  // --- The connection -----------------------------------------------------------------------
  // Whether this guest has lost its room server and plays on alone until it is back.
  bool connectionLost() const { return connection_lost_; }
  // The dialog over the level once the host has been silent for kLostAfterSeconds (lost, waiting
  // for it, the seat's grace counted down); nullptr while none stands.
  HostGoneDialog* hostLostDialog() const;

  // What this device has sent and received in this level (tests and the soak run read them).
  struct Counters {
    int64_t shares_sent = 0;
    int64_t states_applied = 0;
    int64_t events_received = 0;
    int64_t events_refused = 0;  // a payload that does not fit its record
    // This device's own events coming back from the room server: how many and how long they
    // took there and back, in wall-clock milliseconds.
    int64_t relay_samples = 0;
    double relay_ms_total = 0.0;
    double relay_ms_max = 0.0;
  };
  const Counters& counters() const { return counters_; }

  // Translation key of the notice shown while a guest's connection is away.
  static constexpr const char* kConnectionLostKey = "net_connection_lost";
  // "{seat} lost connection" and "{seat} is back", shown for a few seconds; the lobby's notice
  // once the host has gone.
  static constexpr const char* kPlayerLostKey = "net_player_lost";
  static constexpr const char* kPlayerBackKey = "net_player_back";
  static constexpr const char* kHostLeftKey = "net_host_left";
  static constexpr double kPresenceNoticeSeconds = 4.0;
  // The text of the presence notice now ("" when none shows).
  std::string presenceNotice() const;

 protected:
  void _process(double delta) override;

 private:
  BaseLevel* level() const;
  GameWorkflow* workflow() const;
  bool isHost() const;
  bool isOwn(std::string_view client_id) const;
  Dialogue* findDialogue() const;
  // The payload as `R`; a payload that does not fit is logged and counted.
  template <class R>
  std::optional<R> read(const NetMessage& msg);
  // An event of what the host decides: on every other device, `apply(level, record)`.
  template <class R, class Fn>
  void applyHostEvent(const NetMessage& msg, Fn&& apply);
  void showConnectionNotice(bool lost);
  // Opens, counts down and closes the host-lost dialog as the connection goes.
  void updateHostLostDialog();
  void showPresenceNotice(const char* key, PlayerType seat);
  void sendJoinAgain();
  // Starts the connection to the room over, for a join it has not answered.
  void connectAgain();
  double clock() const;
  // Times an own event's way through the room server.
  void noteArrival(const NetMessage& msg);

  bool hub_connected_ = false;
  bool connection_lost_ = false;
  double lost_since_ = 0.0;
  std::map<std::string, double, std::less<>> refusal_logged_;
  double presence_notice_until_ = -1.0;
  bool host_left_ = false;
  bool rejoin_pending_ = false;  // this level sent a join and waits for its answer
  double rejoin_sent_ = 0.0;
  static constexpr double kRejoinAnswerSeconds = 3.0;
  // While the room is away: whether its port still has a listener (a quit host's has none).
  HostProbe host_probe_;
  HostGoneDialog* lost_dialog_ = nullptr;  // a child of the level's HUD
  // Back in the room: the monsters born and beaten meanwhile.
  MonsterCatchUp monster_catch_up_;
  // Remote players that lost a life and may be born again.
  std::set<std::string, std::less<>> awaiting_rebirth_;
  Counters counters_;
  struct Pending {
    NetMessage message;
    std::chrono::steady_clock::time_point sent;
  };
  std::deque<Pending> pending_;
};

}  // namespace zk
