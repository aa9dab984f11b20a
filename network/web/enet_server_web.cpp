// No ENet in the browser (a page has no UDP): the ENet room server never starts, and says so.
#include "network/enet_server.h"

#include "engine/core/log.h"

namespace zk {

struct EnetServer::Impl {};

EnetServer::EnetServer(std::string name) : Node(std::move(name)) {}
EnetServer::~EnetServer() { *alive_ = false; }

bool EnetServer::Start(int port, int, const std::string&) {
  log("enet_server Start failed, port: {}, a browser has no ENet (UDP)", port);
  return false;
}
bool EnetServer::Send(int, const std::string&, bool) { return false; }
void EnetServer::Disconnect(int) {}
std::string EnetServer::remote_address(int) const { return {}; }
void EnetServer::Stop() {}
void EnetServer::poll() {}
bool EnetServer::is_listening() const { return false; }
int EnetServer::port() const { return 0; }
std::vector<int> EnetServer::channel_ids() const { return {}; }
void EnetServer::_process(double) {}

}  // namespace zk
