#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "engine/core/log.h"
#include "network/udp_peer.h"

namespace zk::test {
namespace {

// A network namespace of the test's own with one link whose queue drains at a trickle: a veth
// pair inside it (nothing leaves the namespace), the far end's address known without asking, and
// a token bucket of 8 kbit/s that holds 10 MB on the near end. What is sent piles up in its queue,
// as it does behind a link that is down, until the socket's send buffer is full.
struct SlowLink {
  std::string name = "zkudps" + std::to_string(::getpid());
  std::string why_not;
  SlowLink() {
    if (::geteuid() != 0) {
      why_not = "needs root to make a network namespace";
      return;
    }
    const std::string ns = "ip -n " + name + " ";
    const std::string cmd = "ip netns add " + name + " && " + ns + "link add va type veth peer name vb && " + ns +
                            "addr add 10.214.0.1/24 dev va && " + ns + "link set va up && " + ns + "link set vb up && " +
                            ns + "neigh add 10.214.0.2 lladdr 02:00:00:00:00:02 dev va nud permanent && ip netns exec " +
                            name + " tc qdisc add dev va root tbf rate 8kbit burst 1600 limit 10000000 >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) why_not = "could not make a namespace with a slow queue (ip, tc, veth, tbf)";
  }
  ~SlowLink() { std::system(("ip netns del " + name + " >/dev/null 2>&1").c_str()); }
  // The queue emptied and the trickle gone: a send that waits goes on.
  void unblock() { std::system(("ip netns exec " + name + " tc qdisc del dev va root >/dev/null 2>&1").c_str()); }
};

// A datagram to a device whose queue is full is dropped at once: Send says false and returns, it
// never waits for the queue to drain (one guest's link down must not stall the host for the
// others). Sent from a thread inside the namespace; if a send waits, the queue is taken away to
// free it and the test fails.
TEST(UdpSend, AFullQueueDropsTheDatagramAndNeverBlocks) {
  SlowLink link;
  if (!link.why_not.empty()) GTEST_SKIP() << link.why_not;
  Log::set_stdout_enabled(false);
  constexpr int kDatagrams = 3000;
  std::atomic<int> sent{0}, tried{0};
  std::atomic<bool> entered{false};
  auto done = std::async(std::launch::async, [&] {
    const int fd = ::open(("/run/netns/" + link.name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::setns(fd, CLONE_NEWNET) != 0) return;
    ::close(fd);
    entered = true;
    UdpPeer peer;
    if (!peer.Listen(0, "10.214.0.1")) return;
    const std::string datagram(1200, 'x');
    for (int i = 0; i < kDatagrams; ++i) {
      if (peer.Send("10.214.0.2", 9, datagram)) ++sent;
      ++tried;
    }
  });
  const bool finished = done.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  const int before_unblocking = tried;
  if (!finished) link.unblock();
  done.wait();
  Log::set_stdout_enabled(true);
  ASSERT_TRUE(entered) << "could not enter the namespace";
  ASSERT_TRUE(finished) << "Send waited on the full queue, after " << before_unblocking << " datagrams";
  EXPECT_EQ(tried, kDatagrams);
  // The first ones fill the queue; the rest are dropped.
  EXPECT_GT(sent, 10);
  EXPECT_LT(sent, kDatagrams / 2);
}

}  // namespace
}  // namespace zk::test
