// A page has no UDP: a peer never listens (no room search, no UDP transport), and says so.
#include "network/udp_peer.h"

#include "engine/core/log.h"

namespace zk {

struct UdpPeer::Impl {};

UdpPeer::UdpPeer(std::string name) : Node(std::move(name)) {}
UdpPeer::~UdpPeer() { *alive_ = false; }

bool UdpPeer::Listen(int port, const std::string&) {
  log("udp_peer {} Listen failed, port: {}, a browser has no UDP", name(), port);
  return false;
}
void UdpPeer::Stop() {}
bool UdpPeer::Send(const std::string&, int, const std::string&) { return false; }
void UdpPeer::poll() {}
bool UdpPeer::is_running() const { return false; }
int UdpPeer::port() const { return 0; }
void UdpPeer::_process(double) {}

}  // namespace zk
