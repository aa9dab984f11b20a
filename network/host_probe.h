#pragma once

#include <string>

namespace zk {

// Asks the operating system whether anything still listens at a room's address, for a guest that
// has gone without hearing its host. A host whose game has quit leaves its port closed: the
// machine answers a connection (or an empty datagram) with a refusal at once, where a link that
// is down answers nothing. Only a refusal counts; silence, unreachable networks and other errors
// leave the question open, so a guest whose own link dropped keeps waiting for its room.
//
// A stream transport (WebSocket) is asked with a TCP connection that is closed as soon as it is
// made; a datagram transport (ENet, UDP) with an empty datagram, which every room server drops.
//
// A page (the browser build) cannot see a refusal: it opens a WebSocket to the room and times how
// it ends. A quit host's machine refuses at once and the browser closes the socket within
// moments; a host out of reach leaves it connecting until the browser gives up, tens of seconds
// later. So a socket closed unopened within kPageRefusedWithinSeconds counts as refused, and one
// still connecting after kPageAskTimeoutSeconds is given up with the question still open.
class HostProbe {
 public:
  HostProbe() = default;
  HostProbe(const HostProbe&) = delete;
  HostProbe& operator=(const HostProbe&) = delete;
  ~HostProbe();

  // Starts asking about `ip`:`port` (numeric IPv4 or IPv6 address); false when the address is
  // not one.
  bool start(const std::string& ip, int port, bool stream);
  void stop();
  bool active() const { return active_; }

  // Asks again at most every `kAskSeconds` of `now`; true once the port refused.
  bool refused(double now);

  // Time between two questions, and after a stream's connection was taken (a room server that
  // listens is not asked twice a second).
  static constexpr double kAskSeconds = 0.5;
  // A datagram is asked about more often: a host's machine answers at most about one datagram a
  // second from one address with a refusal (the kernel's limit on such answers), and the guest's
  // own reconnect datagrams compete for it.
  static constexpr double kAskDatagramSeconds = 0.1;
  static constexpr double kAskAfterListenerSeconds = 5.0;
  static constexpr double kPageRefusedWithinSeconds = 1.0;
  static constexpr double kPageAskTimeoutSeconds = 5.0;

 private:
  friend struct HostProbeAnswers;  // the page's socket callbacks
  void ask();
  void closeSocket();
  bool checkAnswer();

  bool active_ = false;
  bool stream_ = false;
  bool refused_ = false;
  bool listening_ = false;  // the last stream connection was taken
  int fd_ = -1;
  bool connecting_ = false;
  double next_ask_ = 0.0;
  double asked_at_ = 0.0;  // when the pending question went out
  std::string ip_;
  int port_ = 0;
};

}  // namespace zk
