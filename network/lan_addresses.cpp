/*
 * Walks the system's interface list, turns each usable IPv4 entry into text with an optional
 * broadcast address, and sorts the result by rank. Addresses are compared and masked as host-order
 * integers, with text converted at the edges. Only the listing step queries the system; ranking,
 * sorting and broadcast arithmetic depend on their arguments alone.
 */
#include "network/lan_addresses.h"

#include <algorithm>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace zk {

namespace {

std::string dotted(uint32_t host_order) {
  in_addr a{};
  a.s_addr = htonl(host_order);
  char text[INET_ADDRSTRLEN] = {};
  return inet_ntop(AF_INET, &a, text, sizeof text) ? std::string(text) : std::string();
}

// On failure `out` keeps its value, so callers set it beforehand.
bool parse(const std::string& text, uint32_t& out) {
  in_addr a{};
  if (inet_pton(AF_INET, text.c_str(), &a) != 1) return false;
  out = ntohl(a.s_addr);
  return true;
}

}  // namespace

// Each shift keeps just the prefix bits: 172.31.x.x gives 2753 and matches, 172.32.x.x gives 2754
// and ranks 2.
int LanAddresses::rank(uint32_t a) {
  if ((a >> 24) == 127) return 3;
  if ((a >> 24) == 10 || (a >> 20) == ((172u << 4) | 1u) || (a >> 16) == ((192u << 8) | 168u)) return 0;
  if ((a >> 22) == ((100u << 2) | 1u)) return 1;  // 100.64.0.0/10
  return 2;
}

std::string LanAddresses::broadcastOf(const std::string& ip, const std::string& netmask) {
  uint32_t a = 0, m = 0;
  if (!parse(ip, a) || !parse(netmask, m)) return {};
  return dotted(a | ~m);
}

std::vector<LanAddresses::Interface> LanAddresses::ordered(std::vector<Interface> found) {
  std::stable_sort(found.begin(), found.end(), [](const Interface& x, const Interface& y) {
    // Unparsable text stays 0 and so sorts with rank 2.
    uint32_t a = 0, b = 0;
    parse(x.ip, a);
    parse(y.ip, b);
    return rank(a) < rank(b);
  });
  return found;
}

std::vector<LanAddresses::Interface> LanAddresses::list() {
  std::vector<Interface> found;
  ifaddrs* all = nullptr;
  if (getifaddrs(&all) != 0) return found;
  for (ifaddrs* it = all; it; it = it->ifa_next) {
    if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET || !(it->ifa_flags & IFF_UP)) continue;
    uint32_t a = ntohl(reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr.s_addr);
    Interface i;
    i.ip = dotted(a);
    i.loopback = (it->ifa_flags & IFF_LOOPBACK) != 0 || rank(a) == 3;
    // The flag is tested first because a point-to-point link may keep its peer's address in the
    // same field.
    if (!i.loopback && (it->ifa_flags & IFF_BROADCAST)) {
      if (it->ifa_broadaddr && it->ifa_broadaddr->sa_family == AF_INET)
        i.broadcast = dotted(ntohl(reinterpret_cast<const sockaddr_in*>(it->ifa_broadaddr)->sin_addr.s_addr));
      else if (it->ifa_netmask)
        i.broadcast = dotted(a | ~ntohl(reinterpret_cast<const sockaddr_in*>(it->ifa_netmask)->sin_addr.s_addr));
    }
    // An address found on two interfaces keeps its first entry.
    if (std::none_of(found.begin(), found.end(), [&](const Interface& f) { return f.ip == i.ip; }))
      found.push_back(std::move(i));
  }
  freeifaddrs(all);
  return ordered(std::move(found));
}

}  // namespace zk
