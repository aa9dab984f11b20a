#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/signal.h"

namespace zk {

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
  bool Send(int id, const std::string& msg);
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
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zk
