#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/signal.h"

namespace zk {

// The room server's ENet listener. The server's own peer id is 1; connected clients get ids from
// 2 up, never used twice by one server. Polled each frame from the tree (or by hand with poll()).
class EnetServer : public Node {
 public:
  static constexpr int kServerPeerId = 1;

  explicit EnetServer(std::string name = "EnetServer");
  ~EnetServer() override;

  void setRpcTarget(std::string target) { rpc_target_ = std::move(target); }
  const std::string& rpc_target() const { return rpc_target_; }

  // Listens on `port` (0 picks a free one, see port()) on all interfaces, or only on `bind_ip`,
  // for at most `max_connections` clients. False when the port cannot be had.
  bool Start(int port, int max_connections, const std::string& bind_ip = "");
  int get_channel_id() const { return kServerPeerId; }
  // Queues `msg` for client `id`; true, as the caller is not told when it cannot go.
  // As EnetClient::Send: events on channel 0, `unreliable` ones on channel 1.
  bool Send(int id, const std::string& msg, bool unreliable = false);
  static constexpr size_t kEnetChannels = 2;
  // Closes client `id`'s connection at once; it is reported disconnected.
  void Disconnect(int id);
  // The client's IP address, "" when unknown.
  std::string remote_address(int id) const;
  // Events taken from the socket per poll, so that a flood cannot stall one frame.
  static constexpr int kMaxEventsPerPoll = 1000;
  // Drops every client and stops listening, without notifications.
  void Stop();

  void poll();
  bool is_listening() const;
  int port() const;
  std::vector<int> channel_ids() const;

  Signal<int> on_enet_server_connected;
  Signal<int, const std::string&> on_enet_server_message;
  Signal<int> on_enet_server_disconnected;

 protected:
  void _process(double delta) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string rpc_target_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zk
