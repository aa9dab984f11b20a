#pragma once

#include <memory>
#include <string>

#include "engine/core/node.h"
#include "engine/core/signal.h"

namespace zk {

class NetSim;

// Where a datagram came from, as the socket saw it (not as its contents claim).
struct UdpSender {
  std::string ip;
  int port = 0;
};

// A UDP socket that may send to broadcast addresses and receives on a worker thread of its own.
// The worker blocks on the socket and queues each non-empty datagram; the main loop drains the
// queue when the peer is polled (each frame from the tree, or by hand with poll()), so
// on_udp_peer_message is always emitted on the main thread, in arrival order.
class UdpPeer : public Node {
 public:
  // Datagrams waiting beyond this are dropped (and counted in the log) until the queue drains.
  static constexpr size_t kMaxQueuedDatagrams = 4096;

  explicit UdpPeer(std::string name = "UdpPeer");
  ~UdpPeer() override;

  // Datagrams sent go through this network conditions simulator while it is active.
  void set_net_sim(NetSim* sim) { sim_ = sim; }

  // Receives on `port` (0 picks a free one, see port()) on all interfaces, or only on `bind_ip`.
  // Already receiving on that port: true and nothing changes. Bound to another port: released
  // first. False, and not running, when the port cannot be had.
  bool Listen(int port, const std::string& bind_ip = "");
  // Stops receiving and releases the socket; nothing more is delivered.
  void Stop();
  // Sends `data` as one datagram to ip:port (broadcast addresses allowed); true when it went.
  bool Send(const std::string& ip, int port, const std::string& data);

  void poll();
  bool is_running() const;
  int port() const;  // the bound port while running, else 0

  Signal<const std::string&, const UdpSender&> on_udp_peer_message;

 protected:
  void _process(double delta) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  NetSim* sim_ = nullptr;
  bool sendNow(const std::string& ip, int port, const std::string& data);
};

}  // namespace zk
