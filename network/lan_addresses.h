#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zk {

// This device's IPv4 addresses on the networks it is on, from every interface that is up, in the
// order a room shows them and a search uses them: the private ranges (10/8, 172.16/12,
// 192.168/16), then the shared range overlay networks use (100.64/10), then any other, loopback
// last. Each comes with its interface's broadcast address (from its netmask when the interface
// names none), where a search for rooms is sent.
class LanAddresses {
 public:
  struct Interface {
    std::string ip;
    std::string broadcast;  // "" for an interface without broadcast (loopback, point to point)
    bool loopback = false;
  };

  // The interfaces of the network namespace the calling thread is in.
  static std::vector<Interface> list();
  // `found` in the order above (stable within a rank).
  static std::vector<Interface> ordered(std::vector<Interface> found);
  // 0 private, 1 shared, 2 other, 3 loopback.
  static int rank(uint32_t address);
  // The broadcast address of `ip` under `netmask` (both dotted), "" for text that is not one.
  static std::string broadcastOf(const std::string& ip, const std::string& netmask);
};

}  // namespace zk
