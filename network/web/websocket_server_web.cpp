// A page cannot listen for connections: in the browser the room server never starts, and says so.
#include "network/websocket_server.h"

#include "engine/core/log.h"

namespace zk {

// Holds nothing: with no listener there are no sessions or queues to keep.
struct WebSocketServer::Impl {};

WebSocketServer::WebSocketServer(std::string name) : Node(std::move(name)) {}
WebSocketServer::~WebSocketServer() { *alive_ = false; }

// Fails for every port and address, so a caller must handle false here as it would a port in use.
bool WebSocketServer::Start(int port, const std::string&) {
  log("websocket_server Start failed, port: {}, a browser cannot host a room", port);
  return false;
}
// With no channel ever open, each id is unknown: sending fails and the calls below do nothing or
// return empty values.
bool WebSocketServer::Send(int, const std::string&, bool) { return false; }
void WebSocketServer::Disconnect(int) {}
void WebSocketServer::set_message_limit(int, size_t) {}
std::string WebSocketServer::remote_address(int) const { return {}; }
size_t WebSocketServer::queued_bytes(int) const { return 0; }
void WebSocketServer::Stop() {}
void WebSocketServer::poll() {}
bool WebSocketServer::is_listening() const { return false; }
int WebSocketServer::port() const { return 0; }
std::vector<int> WebSocketServer::channel_ids() const { return {}; }
void WebSocketServer::_process(double) {}

}  // namespace zk
