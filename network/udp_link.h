#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "network/net_message.h"
#include "network/udp_peer.h"

namespace zk {

// Delivery over UDP for the messages that must arrive. An event travels as "R<session>:<n>|" and
// its JSON; the receiver acknowledges each with "A<session>:<n>", drops repeats and hands events
// on in the order they were numbered. Unanswered events are sent again until acknowledged. Level
// state and heartbeats travel as bare JSON, fire and forget: a newer one follows soon. Each link
// begun (or begun anew after forget()) numbers its events in a session of its own.
class UdpLinks {
 public:
  // Events kept for resending per link; a link whose backlog grows past this is given up.
  static constexpr size_t kMaxUnacked = 512;
  // Events held back per link while an earlier one is missing.
  static constexpr size_t kMaxHeldBack = 512;
  static constexpr double kResendSeconds = 0.05;
  static constexpr int kMaxTries = 200;
  // A new numbering first heard at or below this number is taken as begun at 1.
  static constexpr uint64_t kFreshSessionCount = 64;

  UdpLinks();

  // Writes and sends one message on `link` (a number the caller chose for the far end).
  bool send(UdpPeer& peer, int link, const std::string& ip, int port, const NetMessage& msg, double now);
  bool sendText(UdpPeer& peer, int link, const std::string& ip, int port, const NetMessage& msg,
                const std::string& text, double now);
  // Takes one received datagram of `link`; fills `bodies` with the JSON texts now due, in order.
  // With `follow_restarts` (a room server's side of its channels), a far end heard beginning a
  // fresh numbering after an earlier one has begun the link anew and forgotten this end's count:
  // this end's numbering begins anew too, its unanswered events numbered from 1 in their order.
  void receive(UdpPeer& peer, int link, const UdpSender& from, const std::string& datagram,
               std::vector<std::string>& bodies, bool follow_restarts = false);
  // Sends again what has waited too long for its acknowledgement.
  void resend(double now);
  void forget(int link);
  void clear();
  size_t unacked(int link) const;

 private:
  struct Pending {
    std::string frame;
    double last_sent = 0.0;
    int tries = 0;
  };
  struct Link {
    UdpPeer* peer = nullptr;
    uint64_t out_session = 0;  // this end's numbering on the link, new for each link begun
    std::string ip;
    int port = 0;
    uint64_t next_out = 0;
    std::map<uint64_t, Pending> unacked;
    // Receiving side: the far end's session, the last number handed on, and later ones held back.
    uint64_t their_session = 0;
    uint64_t delivered = 0;
    std::map<uint64_t, std::string> held_back;
  };

  Link& link(int id);
  uint64_t nextSession();
  void renumber(Link& l);

  std::map<int, Link> links_;
  uint64_t session_;
};

}  // namespace zk
