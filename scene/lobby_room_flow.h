#pragma once

#include <string>
#include <string_view>

#include "network/net_message.h"
#include "network/room_data.h"

namespace zk {

class GameWorkflow;
class Lobby;
class LobbyNavigator;
class LobbyRoomSearch;
class LobbySeats;
class RoomCell;
struct UdpSender;

// The lobby's side of a network room, apart from its panels: opening the hosted room, searching
// the network and joining by address, the requests the lobby sends, and what it does with the
// room server's answers and notices. It steps the panels through the navigator, shows the room's
// seats through the seats, and lists and reminds through the room search; the lobby scene it
// asks only for what it offers everyone (its reminder line, the room banners, the way into a
// level).
class LobbyRoomFlow {
 public:
  // Rooms a search lists at most; answers beyond are dropped.
  static constexpr size_t kMaxListedRooms = 32;
  // Answers are taken for this long after a search.
  static constexpr double kSearchAnswerSeconds = 5.0;

  LobbyRoomFlow(Lobby& lobby, LobbyNavigator& navigator, LobbySeats& seats, LobbyRoomSearch& search,
                GameWorkflow* workflow, RoomCell* room_cell);

  // Subscribes to the hub's notifications; they end with the lobby.
  void subscribe();

  bool launchRoomCell();
  void sendScanRoom();
  // Connects to the selected room of the list, or to a typed "ADDRESS[:PORT]".
  void joinFromList();
  void joinByAddress(const std::string& text);
  void sendJoinRoom();
  void sendLeaveRoom();
  void sendUpdateRoomPlayer(const PlayerPickData& player_pick);
  void sendUpdateRoomInfo(const RoomInfoData& room_info);
  void sendLevelStart();
  // Closes the room this device hosts, if any.
  void closeRoom();
  // Leaving the network lobby for the home screen: the hosted room closes and the connection ends.
  void leaveNetwork();

  // "ADDRESS" or "ADDRESS:PORT" with a dotted IPv4 address; false for anything else.
  static bool parseAddress(const std::string& text, std::string& ip, int& port, int default_port);
  // A room title fit for the list: no control characters, at most `most` bytes of whole UTF-8.
  static std::string cleanTitle(const std::string& title, size_t most);
  // The /24 broadcast address of `ip` ("" gives ".255").
  static std::string broadcastAddress(const std::string& ip);
  // The translation key a refused join shows for the room's reason.
  static const char* refusalKey(std::string_view ret_desc);

 private:
  void onNotifyClientNetConnected();
  void onNotifyClientNetDisconnected();
  void onResponseClientJoinRoom(const NetMessage& msg);
  void onResponseClientLeaveRoom(const NetMessage& msg);
  void onNotifyClientSyncRoomState(const NetMessage& msg);
  void onNotifyClientLevelStart(const NetMessage& msg);
  void onReceivePeerDetect(const NetMessage& msg, const UdpSender& from);
  void send(const NetMessage& msg);
  void connectTo(const std::string& ip, int port);
  double now() const;
  std::string roomAddress() const;

  Lobby& lobby_;
  LobbyNavigator& navigator_;
  LobbySeats& seats_;
  LobbyRoomSearch& search_;
  GameWorkflow* wf_;
  RoomCell* room_cell_;
  double search_started_ = -1.0;
  bool joining_ = false;  // a join was sent and its answer has not come
};

}  // namespace zk
