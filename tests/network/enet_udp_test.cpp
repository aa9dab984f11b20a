/*
 * Runs the ENet client and server, and then the UDP peer, against each other on the loopback
 * address, and checks what their signals report. The nodes sit in the fixture's scene, and
 * handlers connected before any traffic fill local counters and lists as frames run. Listeners
 * normally start on port 0, so the system picks a free port, which the other side reads back
 * through port(). Each test waits with frames_until for an expected event, and uses frames_for
 * where it must show that nothing further happens.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "network/enet_client.h"
#include "network/enet_server.h"
#include "network/net_message.h"
#include "network/udp_peer.h"
#include "transport_fixture.h"

namespace zk {
namespace {

using EnetTest = test::TransportFixture;

TEST_F(EnetTest, ClientAndServerExchangeMessagesAndReportDisconnection) {
  EnetServer* server = scene()->add<EnetServer>();
  std::vector<int> connected, disconnected;
  std::vector<std::pair<int, std::string>> received;
  server->on_enet_server_connected.connect([&](int id) { connected.push_back(id); });
  server->on_enet_server_disconnected.connect([&](int id) { disconnected.push_back(id); });
  server->on_enet_server_message.connect([&](int id, const std::string& d) { received.emplace_back(id, d); });
  ASSERT_TRUE(server->Start(0, kMaxMultiplayerNum, "127.0.0.1"));
  EXPECT_EQ(server->get_channel_id(), 1);

  EnetClient* client = scene()->add<EnetClient>();
  int up = 0, down = 0;
  std::vector<std::string> answers;
  client->on_enet_client_connected.connect([&] { ++up; });
  client->on_enet_client_disconnected.connect([&] { ++down; });
  client->on_enet_client_message.connect([&](const std::string& d) { answers.push_back(d); });
  ASSERT_TRUE(client->Connect("127.0.0.1", server->port()));
  // Both ends must have reported the connection before going on: the next line indexes
  // connected[0], and the sends need a channel that is up.
  ASSERT_TRUE(frames_until([&] { return up == 1 && connected.size() == 1; }));
  EXPECT_GE(connected[0], 2);  // 1 is the server's own

  const std::string msg = NetMessage(API_PAUSE).to_text();
  EXPECT_TRUE(client->Send(msg));
  // A UDP datagram over IPv4 carries at most 65507 bytes, so 200000 bytes must be split and joined
  // again. The handler still sees one message, which makes two in all with the first.
  EXPECT_TRUE(client->Send(std::string(200000, 'z')));  // bigger than one datagram
  ASSERT_TRUE(frames_until([&] { return received.size() == 2; }));
  EXPECT_EQ(received[0], std::make_pair(connected[0], msg));
  EXPECT_EQ(received[1].second.size(), 200000u);

  EXPECT_TRUE(server->Send(connected[0], "answer"));
  // No client holds channel 12345, so the result of Send does not tell whether anyone got the
  // message.
  EXPECT_TRUE(server->Send(12345, "nobody"));  // always true
  ASSERT_TRUE(frames_until([&] { return answers.size() == 1; }));
  EXPECT_EQ(answers[0], "answer");

  server->Stop();
  ASSERT_TRUE(frames_until([&] { return down == 1; }));
  EXPECT_FALSE(client->is_connected());
  // frames_until returns at the first match, so these extra frames give a repeated disconnect
  // signal the time to show up.
  frames_for(0.05);
  EXPECT_EQ(down, 1);
  // Stopping the server is reported to its client, but the server does not announce its own
  // clients as disconnected.
  EXPECT_TRUE(disconnected.empty());
}

TEST_F(EnetTest, ClientStoppingIsSeenByTheServerAndBusyPortsFail) {
  EnetServer* server = scene()->add<EnetServer>();
  std::vector<int> connected, disconnected;
  server->on_enet_server_connected.connect([&](int id) { connected.push_back(id); });
  server->on_enet_server_disconnected.connect([&](int id) { disconnected.push_back(id); });
  ASSERT_TRUE(server->Start(0, kMaxMultiplayerNum, "127.0.0.1"));
  EnetServer* second = scene()->add<EnetServer>();
  EXPECT_FALSE(second->Start(server->port(), kMaxMultiplayerNum, "127.0.0.1"));
  EXPECT_FALSE(second->is_listening());

  EnetClient* a = scene()->add<EnetClient>();
  EnetClient* b = scene()->add<EnetClient>();
  ASSERT_TRUE(a->Connect("127.0.0.1", server->port()));
  ASSERT_TRUE(b->Connect("127.0.0.1", server->port()));
  ASSERT_TRUE(frames_until([&] { return connected.size() == 2; }));
  EXPECT_NE(connected[0], connected[1]);
  a->Stop();
  ASSERT_TRUE(frames_until([&] { return disconnected.size() == 1; }));
  // Two clients were connected and one stopped, which leaves one. The server's own id 1 is
  // therefore not in this list.
  EXPECT_EQ(server->channel_ids().size(), 1u);
  EXPECT_FALSE(a->Connect("not an address", server->port()));

  // A server for one client leaves the second one waiting, unreported on both sides.
  EnetServer* single = scene()->add<EnetServer>();
  int single_connections = 0;
  single->on_enet_server_connected.connect([&](int) { ++single_connections; });
  ASSERT_TRUE(single->Start(0, 1, "127.0.0.1"));
  EnetClient* first = scene()->add<EnetClient>();
  EnetClient* extra = scene()->add<EnetClient>();
  int extra_events = 0;
  extra->on_enet_client_connected.connect([&] { ++extra_events; });
  extra->on_enet_client_disconnected.connect([&] { ++extra_events; });
  ASSERT_TRUE(first->Connect("127.0.0.1", single->port()));
  // The first client must hold the only place before the second one tries, or either of them could
  // get it.
  ASSERT_TRUE(frames_until([&] { return first->is_connected(); }));
  // True here means only that the attempt began; is_connected() below stays false.
  ASSERT_TRUE(extra->Connect("127.0.0.1", single->port()));
  frames_for(0.3);
  EXPECT_EQ(single_connections, 1);
  EXPECT_FALSE(extra->is_connected());
  EXPECT_EQ(extra_events, 0);
}

using UdpTest = test::TransportFixture;

// Records what a peer delivers, with its sender. Call listen() on the thread that runs the frames,
// since that thread's id is what deliveries are compared with. The handler keeps a pointer to this
// object, so it must stay in place while the peer can deliver.
struct Inbox {
  std::vector<std::pair<std::string, UdpSender>> got;
  bool on_main_thread = true;
  void listen(UdpPeer* p) {
    auto main = std::this_thread::get_id();
    p->on_udp_peer_message.connect([this, main](const std::string& d, const UdpSender& from) {
      // Once one delivery comes on another thread the flag stays false, whatever follows.
      on_main_thread = on_main_thread && std::this_thread::get_id() == main;
      got.emplace_back(d, from);
    });
  }
};

TEST_F(UdpTest, DatagramsReachTheMainLoopInOrderWithTheirRealSender) {
  UdpPeer* a = scene()->add<UdpPeer>();
  UdpPeer* b = scene()->add<UdpPeer>();
  Inbox in;
  in.listen(a);
  ASSERT_TRUE(a->Listen(0, "127.0.0.1"));
  ASSERT_TRUE(b->Listen(0, "127.0.0.1"));
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(b->Send("127.0.0.1", a->port(), "d" + std::to_string(i)));
  ASSERT_TRUE(b->Send("127.0.0.1", a->port(), ""));  // empty: dropped
  ASSERT_TRUE(b->Send("127.0.0.1", a->port(), "last"));
  // 20 numbered datagrams and "last" make 21; the empty one adds no entry, so "last" is at index
  // 20.
  ASSERT_TRUE(frames_until([&] { return in.got.size() == 21; }));
  EXPECT_TRUE(in.on_main_thread);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(in.got[static_cast<size_t>(i)].first, "d" + std::to_string(i));
  EXPECT_EQ(in.got[20].first, "last");
  EXPECT_EQ(in.got[0].second.ip, "127.0.0.1");
  EXPECT_EQ(in.got[0].second.port, b->port());

  // An unbound peer can still send, from a port of its own.
  UdpPeer* c = scene()->add<UdpPeer>();
  EXPECT_TRUE(c->Send("127.0.0.1", a->port(), "from c"));
  EXPECT_FALSE(c->Send("not an address", a->port(), "x"));
  ASSERT_TRUE(frames_until([&] { return in.got.size() == 22; }));
  EXPECT_EQ(in.got[21].first, "from c");
}

TEST_F(UdpTest, ListeningAgainOnTheSamePortKeepsItAndAnotherPortMovesIt) {
  UdpPeer* a = scene()->add<UdpPeer>();
  UdpPeer* sender = scene()->add<UdpPeer>();
  Inbox in;
  in.listen(a);
  ASSERT_TRUE(a->Listen(0, "127.0.0.1"));
  int first = a->port();
  EXPECT_TRUE(a->Listen(first, "127.0.0.1"));
  EXPECT_EQ(a->port(), first);
  ASSERT_TRUE(sender->Send("127.0.0.1", first, "one"));
  ASSERT_TRUE(frames_until([&] { return in.got.size() == 1; }));  // one worker, one delivery
  frames_for(0.05);
  EXPECT_EQ(in.got.size(), 1u);

  // A second peer cannot take a port in use.
  UdpPeer* rival = scene()->add<UdpPeer>();
  EXPECT_FALSE(rival->Listen(first, "127.0.0.1"));
  EXPECT_FALSE(rival->is_running());

  a->Stop();
  EXPECT_FALSE(a->is_running());
  // The Inbox was connected once, before the stop, and its handler still serves the peer after it
  // listens again.
  ASSERT_TRUE(a->Listen(0, "127.0.0.1"));
  int second = a->port();
  ASSERT_NE(second, first);
  ASSERT_TRUE(sender->Send("127.0.0.1", first, "to the old port"));
  ASSERT_TRUE(sender->Send("127.0.0.1", second, "to the new port"));
  ASSERT_TRUE(frames_until([&] { return in.got.size() == 2; }));
  frames_for(0.05);
  // One entry came before the move and one after, so a datagram taken from the old port would make
  // three. This is an ASSERT because the next line reads index 1.
  ASSERT_EQ(in.got.size(), 2u);
  EXPECT_EQ(in.got[1].first, "to the new port");
}

TEST_F(UdpTest, StoppingDeliversNothingMoreEvenWhatWasQueued) {
  UdpPeer* a = scene()->add<UdpPeer>();
  UdpPeer* sender = scene()->add<UdpPeer>();
  Inbox in;
  in.listen(a);
  ASSERT_TRUE(a->Listen(0, "127.0.0.1"));
  // Queued on the worker without a frame in between, then stopped before any poll.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(sender->Send("127.0.0.1", a->port(), "queued"));
  // A plain sleep runs no frames, so the datagrams can arrive while the main loop has no chance to
  // deliver them.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  a->Stop();
  frames_for(0.05);
  EXPECT_TRUE(in.got.empty());

  // A listener that stops the peer halfway through a batch gets nothing more from it.
  ASSERT_TRUE(a->Listen(0, "127.0.0.1"));
  // This handler is added beside the Inbox's, and calls Stop while the peer is still delivering.
  a->on_udp_peer_message.connect([&](const std::string&, const UdpSender&) { a->Stop(); });
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(sender->Send("127.0.0.1", a->port(), "batch"));
  // Sleeping first lets all five gather, so that the stop falls inside one batch. Of the five, the
  // Inbox records one and the other four are dropped.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  frames_for(0.05);
  EXPECT_EQ(in.got.size(), 1u);
}

}  // namespace
}  // namespace zk
