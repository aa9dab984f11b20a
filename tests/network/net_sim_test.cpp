#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "network/net_sim.h"

namespace zk {
namespace {

TEST(NetSim, ReadsItsSpecAndRefusesWhatIsNotOne) {
  auto s = NetSim::parse("delay=30,jitter=10,loss=2,reorder=25");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->delay_ms, 30.0);
  EXPECT_EQ(s->jitter_ms, 10.0);
  EXPECT_EQ(s->loss_percent, 2.0);
  EXPECT_EQ(s->reorder_percent, 25.0);
  EXPECT_TRUE(NetSim::parse("loss=5"));
  for (const char* bad : {"", "delay", "delay=-1", "loss=101", "speed=3", "delay=30,", "delay=3x"})
    EXPECT_FALSE(NetSim::parse(bad)) << bad;
}

// What may be lost is lost at its rate, the rest arrives; in-order messages keep their order
// however much the others are held back.
TEST(NetSim, LosesOnlyWhatMayBeLostAndKeepsOrderedMessagesInOrder) {
  NetSim sim;
  sim.configure(*NetSim::parse("delay=2,jitter=2,loss=50,reorder=50"), 7);
  std::vector<int> ordered;
  int loose = 0;
  for (int i = 0; i < 400; ++i) {
    sim.submit(false, true, [&ordered, i] { ordered.push_back(i); });
    sim.submit(true, false, [&loose] { ++loose; });
  }
  for (int spins = 0; spins < 2000 && sim.waiting() > 0; ++spins) {
    sim.flush();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(ordered.size(), 400u);
  for (int i = 0; i < 400; ++i) EXPECT_EQ(ordered[static_cast<size_t>(i)], i);
  EXPECT_EQ(loose + sim.dropped(), 400);
  EXPECT_GT(sim.dropped(), 120);
  EXPECT_LT(sim.dropped(), 280);
}

}  // namespace
}  // namespace zk
