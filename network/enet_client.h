#pragma once

#include <memory>
#include <string>

#include "engine/core/node.h"
#include "engine/core/signal.h"

namespace zk {

// A device's ENet connection to a room server. Each message travels as one reliable, ordered
// packet; the server learns the sender from the connection itself, never from the packet. Polled
// each frame from the tree (or by hand with poll()). A failed connection attempt reports nothing.
class EnetClient : public Node {
 public:
  explicit EnetClient(std::string name = "EnetClient");
  ~EnetClient() override;

  // The server component that receives what Send passes (kept for the hub; every packet goes to
  // the one server this client is connected to).
  void setRpcTarget(std::string target) { rpc_target_ = std::move(target); }
  const std::string& rpc_target() const { return rpc_target_; }

  // Starts connecting to ip:port, dropping any earlier connection; false when it cannot start.
  bool Connect(const std::string& ip, int port);
  // Queues `msg` for the server; true, as the caller is not told when it cannot go.
  // Channel 0 carries events, reliable and in order; `unreliable` messages (level state,
  // heartbeats) go on channel 1, unreliable and unsequenced.
  bool Send(const std::string& msg, bool unreliable = false);
  static constexpr size_t kEnetChannels = 2;
  // Drops the connection without a notification.
  void Stop();

  void poll();
  bool is_connected() const;

  Signal<> on_enet_client_connected;
  Signal<const std::string&> on_enet_client_message;
  Signal<> on_enet_client_disconnected;

 protected:
  void _process(double delta) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string rpc_target_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zk
