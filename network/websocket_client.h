#pragma once

#include <memory>
#include <string>

#include "network/net_limits.h"

#include "engine/core/node.h"
#include "engine/core/signal.h"

namespace zk {

// A device's WebSocket connection to a room server ("ws://ip:port", no TLS). Polled each frame
// from the tree (or by hand with poll()); every notification comes out of polling, on the main
// thread. After the connection ends, cleanly or not, it stops polling and reports
// on_ws_client_disconnected once. Closing it on purpose reports nothing.
class WebSocketClient : public Node {
 public:
  explicit WebSocketClient(std::string name = "WebSocketClient");
  ~WebSocketClient() override;

  // Starts connecting; false (and no notification) when the url cannot be used.
  bool Connect(const std::string& url);
  // Queues `data` as one message while connected; false otherwise. A `latest_only` message
  // replaces one of its kind still waiting. Past kMaxQueuedBytes waiting the connection is given
  // up (and reported lost): the server does not read.
  bool Send(const std::string& data, bool latest_only = false);
  // Offer permessage-deflate to the server (before Connect).
  void set_deflate(bool on) { deflate_ = on; }

  static constexpr size_t kMaxQueuedBytes = net_limits::kMaxQueuedBytes;
  // Begins closing the connection.
  void Close();

  // Runs what the socket has ready and emits the notifications.
  void poll();
  bool is_polling() const;
  bool is_connected() const;

  Signal<> on_ws_client_connected;
  Signal<const std::string&> on_ws_client_message;
  Signal<> on_ws_client_disconnected;

 protected:
  void _process(double delta) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool deflate_ = true;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zk
