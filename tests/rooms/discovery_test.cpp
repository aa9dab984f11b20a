#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "network/lan_addresses.h"
#include "tests/rooms/room_fixture.h"

namespace zk {
namespace {

using test::Room;
using test::RoomDevice;

std::vector<std::string> ips(const std::vector<LanAddresses::Interface>& v) {
  std::vector<std::string> out;
  for (const auto& i : v) out.push_back(i.ip);
  return out;
}

// A room shows, and a search uses, the private ranges first, then the shared range of overlay
// networks, then the rest, loopback last.
TEST(LanAddresses, PrivateRangesComeFirstAndLoopbackLast) {
  std::vector<LanAddresses::Interface> found;
  for (const char* ip : {"127.0.0.1", "203.0.113.5", "100.64.1.2", "192.168.1.4", "172.32.0.1", "10.1.2.3",
                         "172.20.0.1", "100.128.0.1"})
    found.push_back({ip, "", false});
  EXPECT_EQ(ips(LanAddresses::ordered(found)),
            (std::vector<std::string>{"192.168.1.4", "10.1.2.3", "172.20.0.1", "100.64.1.2", "203.0.113.5",
                                      "172.32.0.1", "100.128.0.1", "127.0.0.1"}));
  struct Case {
    const char* ip;
    const char* mask;
    const char* broadcast;
  };
  for (const Case& c : {Case{"10.1.2.3", "255.0.0.0", "10.255.255.255"}, Case{"172.16.5.9", "255.255.240.0", "172.16.15.255"},
                        Case{"192.168.7.20", "255.255.255.0", "192.168.7.255"}, Case{"100.70.1.1", "255.192.0.0", "100.127.255.255"},
                        Case{"not an address", "255.0.0.0", ""}})
    EXPECT_EQ(LanAddresses::broadcastOf(c.ip, c.mask), c.broadcast) << c.ip;
}

// Two network namespaces joined by a veth pair on a 10.x network, made for this test alone: a
// search from one finds the room hosted in the other, at its 10.x address.
class NamespacePair {
 public:
  NamespacePair() {
    const std::string tag = std::to_string(::getpid() % 100000);
    a_ = "zkda" + tag;
    b_ = "zkdb" + tag;
    if (::geteuid() != 0) {
      why_ = "not root: network namespaces cannot be made";
      return;
    }
    const std::string va = "zkva" + tag, vb = "zkvb" + tag;
    const std::string steps[] = {
        "ip netns add " + a_,
        "ip netns add " + b_,
        "ip link add " + va + " type veth peer name " + vb,
        "ip link set " + va + " netns " + a_,
        "ip link set " + vb + " netns " + b_,
        "ip -n " + a_ + " addr add 10.213.7.1/24 broadcast 10.213.7.255 dev " + va,
        "ip -n " + b_ + " addr add 10.213.7.2/24 broadcast 10.213.7.255 dev " + vb,
        "ip -n " + a_ + " link set " + va + " up",
        "ip -n " + b_ + " link set " + vb + " up",
        "ip -n " + a_ + " link set lo up",
        "ip -n " + b_ + " link set lo up",
    };
    for (const auto& s : steps)
      if (std::system((s + " 2>/dev/null").c_str()) != 0) {
        why_ = "this environment refuses: " + s;
        return;
      }
    home_ = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    ok_ = home_ >= 0;
    if (!ok_) why_ = "no /proc/self/ns/net";
  }
  ~NamespacePair() {
    enter("");
    if (home_ >= 0) ::close(home_);
    std::system(("ip netns del " + a_ + " 2>/dev/null").c_str());
    std::system(("ip netns del " + b_ + " 2>/dev/null").c_str());
  }
  bool ok() const { return ok_; }
  const std::string& why() const { return why_; }
  // This thread's sockets are made in namespace `name` ("a", "b", or "" for the test's own).
  bool enter(const std::string& which) {
    if (!ok_) return false;
    int fd = which.empty() ? ::dup(home_) : ::open(("/var/run/netns/" + (which == "a" ? a_ : b_)).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool done = ::setns(fd, CLONE_NEWNET) == 0;
    ::close(fd);
    return done;
  }

 private:
  std::string a_, b_, why_;
  int home_ = -1;
  bool ok_ = false;
};

TEST(Discovery, ASearchFindsARoomOnATenNetwork) {
  NamespacePair ns;
  if (!ns.ok()) GTEST_SKIP() << ns.why();
  Room room(NetworkType::WEBSOCKET, 2);
  RoomDevice& host = room[0];
  RoomDevice& guest = room[1];
  for (RoomDevice* d : {&host, &guest}) {
    d->workflow().net.bind_ip = "";
    d->workflow().net.broadcast_ip = "";  // each interface's own broadcast address
  }
  host.workflow().net.detect_server_port = kDetectServerPort;
  ASSERT_TRUE(ns.enter("a"));
  bool opened = room.open(host);
  ASSERT_TRUE(ns.enter("b"));
  ASSERT_TRUE(opened);
  guest.workflow().net.detect_server_port = kDetectServerPort;
  EXPECT_EQ(ips(LanAddresses::list()), (std::vector<std::string>{"10.213.7.2", "127.0.0.1"}));
  guest.lobby().sendScanRoom();
  ASSERT_TRUE(ns.enter(""));
  ASSERT_TRUE(room.until([&] {
    for (const auto& r : guest.lobby().room_info_list)
      if (r.ip == "10.213.7.1") return true;
    return false;
  }));
  EXPECT_TRUE(room.logged("broadcast to: 10.213.7.255"));
  // The host's room panel shows its 10.x address with the port friends type.
  EXPECT_EQ(host.workflow().host_addresses.front(), "10.213.7.1:" + std::to_string(host.room_cell().server_port));
}

}  // namespace
}  // namespace zk
