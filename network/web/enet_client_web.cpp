// No ENet in the browser (a page has no UDP): connecting fails at once, and says so.
#include "network/enet_client.h"

#include "engine/core/log.h"

namespace zk {

struct EnetClient::Impl {};

EnetClient::EnetClient(std::string name) : Node(std::move(name)) {}
EnetClient::~EnetClient() { *alive_ = false; }

bool EnetClient::Connect(const std::string& ip, int port) {
  log("enet_client Connect failed, {}:{}, a browser has no ENet (UDP)", ip, port);
  return false;
}
bool EnetClient::Send(const std::string&, bool) { return false; }
void EnetClient::Stop() {}
void EnetClient::poll() {}
bool EnetClient::is_connected() const { return false; }
void EnetClient::_process(double) {}

}  // namespace zk
