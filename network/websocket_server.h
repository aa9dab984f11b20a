#pragma once

#include <memory>
#include <string>

#include "network/net_limits.h"
#include <vector>

#include "engine/core/node.h"
#include "engine/core/signal.h"

namespace zk {

class WebFileServer;

// The room server's WebSocket listener. Each connected client gets a channel id, a positive
// number never used twice by one server. Polled each frame from the tree (or by hand with poll());
// notifications come out of polling, on the main thread. A client is reported connected once its
// WebSocket handshake is done, and disconnected once, whatever ended it.
class WebSocketServer : public Node {
 public:
  explicit WebSocketServer(std::string name = "WebSocketServer");
  ~WebSocketServer() override;

  // Listens on `port` (0 picks a free one, see port()) on all interfaces, or only on `bind_ip`.
  // False when listening fails; the server then stays stopped.
  bool Start(int port, const std::string& bind_ip = "");
  // Queues `msg` as one message to client `id`; false when there is no such connected client.
  // A `latest_only` message replaces one of its kind still waiting (a newer snapshot makes the
  // older worthless). A client whose backlog passes kMaxQueuedBytes is dropped.
  bool Send(int id, const std::string& msg, bool latest_only = false);
  // Closes client `id`'s connection; it is reported disconnected.
  void Disconnect(int id);
  // The client's IP address as the socket sees it, "" when unknown.
  std::string remote_address(int id) const;
  // The largest message read from client `id` (inflated, when deflate is on: inflating stops at
  // the limit); new clients start at net_limits::kMaxStrangerMessageBytes.
  void set_message_limit(int id, size_t bytes);
  // Offer permessage-deflate to clients (before Start).
  void set_deflate(bool on) { deflate_ = on; }
  // Plain HTTP GETs on the port (anything but a WebSocket upgrade) are answered from `files`, the
  // web build, one request a connection; without it they are told this host has none (before Start).
  void serve_files(std::shared_ptr<WebFileServer> files) { files_ = std::move(files); }
  size_t queued_bytes(int id) const;

  static constexpr size_t kMaxQueuedBytes = net_limits::kMaxQueuedBytes;
  // Stops listening and drops every client, without notifications.
  void Stop();

  void poll();
  bool is_listening() const;
  int port() const;  // the bound port while listening, else 0
  std::vector<int> channel_ids() const;

  Signal<int> on_ws_server_connected;
  Signal<int, const std::string&> on_ws_server_message;
  Signal<int> on_ws_server_disconnected;

 protected:
  void _process(double delta) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool deflate_ = true;
  std::shared_ptr<WebFileServer> files_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zk
