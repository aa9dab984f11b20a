#include "network/host_probe.h"

// A page cannot ask the machine about a port: the question stays open, and a guest in a browser
// waits for its room as long as a seat is held.

namespace zk {

HostProbe::~HostProbe() = default;

bool HostProbe::start(const std::string& ip, int port, bool stream) {
  ip_ = ip;
  port_ = port;
  stream_ = stream;
  active_ = true;
  return true;
}

void HostProbe::stop() {
  active_ = false;
  refused_ = false;
  listening_ = false;
  connecting_ = false;
  fd_ = -1;
  next_ask_ = 0.0;
}
void HostProbe::closeSocket() {}
void HostProbe::ask() {}
bool HostProbe::checkAnswer() { return false; }
bool HostProbe::refused(double) { return false; }

}  // namespace zk
