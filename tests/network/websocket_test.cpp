/*
 * Runs a WebSocket server and its clients in one scene tree over loopback and checks what each
 * side reports through its signals. The listeners only record what happened, in the fixture's
 * lists or in a client's own counters, and the tests step frames until those records show the
 * expected state. The server has to be set up before a client is made, because the client takes
 * the port from it. Where something must happen only once, some more frames are run afterwards and
 * the count is checked again.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "network/net_message.h"
#include "network/websocket_client.h"
#include "network/websocket_server.h"
#include "transport_fixture.h"

namespace zk {
namespace {

struct WebSocketTest : test::TransportFixture {
  WebSocketServer* server = nullptr;
  // Filled in the order in which the server finishes the handshakes, which need not be the order
  // in which the clients were made.
  std::vector<int> connected, disconnected;
  std::vector<std::pair<int, std::string>> received;

  // The listeners are attached before the server starts, so no event can be missed. A failed
  // ASSERT in here leaves only this helper, and the test body would still go on.
  void SetUpServer() {
    server = scene()->add<WebSocketServer>();
    server->on_ws_server_connected.connect([this](int id) { connected.push_back(id); });
    server->on_ws_server_disconnected.connect([this](int id) { disconnected.push_back(id); });
    server->on_ws_server_message.connect([this](int id, const std::string& d) { received.emplace_back(id, d); });
    ASSERT_TRUE(server->Start(0, "127.0.0.1"));
    ASSERT_GT(server->port(), 0);
  }

  // Counters and not flags, so that an event reported twice is noticed.
  struct Client {
    WebSocketClient* ws = nullptr;
    int connected = 0;
    int disconnected = 0;
    std::vector<std::string> received;
  };
  // Clients are kept by address: `std::vector` would move them under the listeners.
  std::vector<std::unique_ptr<Client>> clients;

  Client& connect_client() {
    auto c = std::make_unique<Client>();
    // The listeners hold this plain pointer. It stays valid when the owning pointer moves into the
    // list, since the object itself does not move.
    Client* raw = c.get();
    raw->ws = scene()->add<WebSocketClient>();
    raw->ws->on_ws_client_connected.connect([raw] { ++raw->connected; });
    raw->ws->on_ws_client_disconnected.connect([raw] { ++raw->disconnected; });
    raw->ws->on_ws_client_message.connect([raw](const std::string& d) { raw->received.push_back(d); });
    // True means only that the attempt has begun; whether it succeeded shows later, through the
    // signals, while frames are stepped.
    EXPECT_TRUE(raw->ws->Connect("ws://127.0.0.1:" + std::to_string(server->port())));
    clients.push_back(std::move(c));
    return *raw;
  }
};

TEST_F(WebSocketTest, ClientAndServerExchangeMessagesThroughThePollLoop) {
  SetUpServer();
  Client& a = connect_client();
  Client& b = connect_client();
  // Both ends are waited for, since client and server can see the handshake finish in different
  // frames.
  ASSERT_TRUE(frames_until([&] { return a.connected == 1 && b.connected == 1 && connected.size() == 2; }));
  EXPECT_GT(connected[0], 0);
  EXPECT_NE(connected[0], connected[1]);
  // The channel ids are expected in ascending order, while the recorded ones are in order of
  // arrival, so a sorted copy is compared.
  std::vector<int> sorted = connected;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(server->channel_ids(), sorted);

  PlayerDieData die{"zephyrkin_127.0.0.1_20260101000000"};
  const std::string request = NetMessage(API_PLAYER_DIE, die).to_text();
  // A large merged level state goes through as one message too, once the channel may send it
  // (the hub raises a channel's limit when it joins a seat).
  for (int id : connected) server->set_message_limit(id, kMaxNetMessageBytes);
  LevelStateData state;
  for (int i = 0; i < 1000; ++i) state.props["prop_" + std::to_string(i)].prop_id = "prop_" + std::to_string(i);
  const std::string big = NetMessage(API_SYNC_LEVEL_STATE, state).to_text();
  // Guards the test itself: if the message format became more compact, the state might no longer
  // be large enough to prove anything.
  ASSERT_GT(big.size(), 100000u);
  EXPECT_TRUE(a.ws->Send(request));
  EXPECT_TRUE(b.ws->Send(big));
  ASSERT_TRUE(frames_until([&] { return received.size() == 2; }));
  // The server may finish either handshake first: the channels are told apart by what they sent.
  int a_id = 0, b_id = 0;
  for (const auto& [id, data] : received) {
    NetRead r = read_net_message(data, NetSide::kServer);
    ASSERT_TRUE(r.ok()) << r.problem;
    if (r.message.method == API_PLAYER_DIE) {
      a_id = id;
      EXPECT_EQ(r.message.payload<PlayerDieData>(), die);
    } else {
      b_id = id;
      EXPECT_EQ(r.message.payload<LevelStateData>(), state);
    }
  }
  // Both ids start at 0 and real ids were checked to be above 0. If the two messages were of the
  // same kind, one id would stay 0 and fail the membership checks below; if both came over one
  // channel, this line fails.
  ASSERT_NE(a_id, b_id);
  EXPECT_TRUE(a_id == connected[0] || a_id == connected[1]);
  EXPECT_TRUE(b_id == connected[0] || b_id == connected[1]);

  // Answers reach only the client they are sent to, in order.
  EXPECT_TRUE(server->Send(b_id, "first"));
  EXPECT_TRUE(server->Send(b_id, "second"));
  // An id that no channel has is refused with false.
  EXPECT_FALSE(server->Send(999, "nobody"));
  ASSERT_TRUE(frames_until([&] { return b.received.size() == 2; }));
  EXPECT_EQ(b.received, (std::vector<std::string>{"first", "second"}));
  // Checked only after both answers have reached the other client, so that a message sent to
  // everyone would have had frames in which to show up here.
  EXPECT_TRUE(a.received.empty());
}

TEST_F(WebSocketTest, UntrustedBytesNeverReachTheGame) {
  SetUpServer();
  // A raw socket that speaks no WebSocket: never reported, and the server keeps serving.
  int raw = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(raw, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(server->port()));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(raw, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  const std::string junk = "GET / HTTP/1.1\r\nHost: x\r\n\r\n\x00\xff{\"method\":";
  ASSERT_EQ(::send(raw, junk.data(), junk.size(), 0), static_cast<ssize_t>(junk.size()));

  // A message over the size limit ends its connection before any of it is handed on.
  Client& big = connect_client();
  Client& fine = connect_client();
  ASSERT_TRUE(frames_until([&] { return big.connected == 1 && fine.connected == 1 && connected.size() == 2; }));
  // One byte over the limit. The client accepts it for sending, so it is the receiving server that
  // has to refuse it.
  EXPECT_TRUE(big.ws->Send(std::string(kMaxNetMessageBytes + 1, 'x')));
  // Both ends must report the loss, and the wait is twice the default because a message of this
  // size has to be sent first.
  ASSERT_TRUE(frames_until([&] { return disconnected.size() == 1 && big.disconnected == 1; }, 10.0));
  EXPECT_TRUE(received.empty());
  EXPECT_TRUE(fine.ws->Send("still here"));
  ASSERT_TRUE(frames_until([&] { return received.size() == 1; }));
  EXPECT_EQ(received[0].second, "still here");
  // Still only the two real clients: the raw socket was never announced as connected.
  EXPECT_EQ(connected.size(), 2u);
  ::close(raw);
}

TEST_F(WebSocketTest, ServerGoingAwayIsReportedOnceAndTheClientStopsPolling) {
  SetUpServer();
  Client& a = connect_client();
  ASSERT_TRUE(frames_until([&] { return a.connected == 1 && !connected.empty(); }));
  server->Stop();
  // The client learns of the stop from its connection while frames are stepped, not from the call
  // to Stop itself.
  ASSERT_TRUE(frames_until([&] { return a.disconnected == 1; }));
  EXPECT_FALSE(a.ws->is_polling());
  EXPECT_FALSE(a.ws->Send("late"));
  // Time for a second report to arrive, if there were one.
  frames_for(0.1);
  EXPECT_EQ(a.disconnected, 1);
  EXPECT_TRUE(disconnected.empty());  // Stop drops clients without notifications
  // The id was valid before the stop, so this shows that remembered ids are refused afterwards.
  EXPECT_FALSE(server->Send(connected[0], "gone"));
}

TEST_F(WebSocketTest, ClientClosingIsLoggedAndReportedOnTheServer) {
  SetUpServer();
  Client& a = connect_client();
  ASSERT_TRUE(frames_until([&] { return !connected.empty(); }));
  a.ws->Close();
  ASSERT_TRUE(frames_until([&] { return disconnected.size() == 1; }));
  EXPECT_EQ(disconnected[0], connected[0]);
  // 1000 is the WebSocket protocol's code for a normal closure, so the server has seen a proper
  // closing handshake and not just a lost connection.
  EXPECT_TRUE(logged(fmt::format("websocket_server _on_close_request by client {} with code: 1000", connected[0])));
  frames_for(0.05);
  EXPECT_EQ(a.disconnected, 0);  // a chosen close reports nothing on the client
  EXPECT_FALSE(a.ws->Send("after close"));
}

TEST_F(WebSocketTest, FailuresToStartReturnFalse) {
  SetUpServer();
  WebSocketServer* second = scene()->add<WebSocketServer>();
  // The first server still holds this port, so the second cannot bind to it.
  EXPECT_FALSE(second->Start(server->port(), "127.0.0.1"));
  EXPECT_FALSE(second->is_listening());
  EXPECT_TRUE(logged("websocket_server Start failed, port: "));

  WebSocketClient* c = scene()->add<WebSocketClient>();
  // In turn: a scheme other than ws, no port, port 0, a port above 65535, and no host. Each must
  // be refused at once, without a connection attempt left polling.
  for (const char* url : {"http://127.0.0.1:80", "ws://127.0.0.1", "ws://127.0.0.1:0", "ws://127.0.0.1:99999", "ws://:7768"})
    EXPECT_FALSE(c->Connect(url)) << url;
  EXPECT_FALSE(c->is_polling());
}

TEST_F(WebSocketTest, RefusedConnectionReportsDisconnectedOnce) {
  // A port that just stopped listening refuses the connection.
  SetUpServer();
  // Read while the server is still listening, as the number is needed after it has stopped.
  int port = server->port();
  server->Stop();
  WebSocketClient* c = scene()->add<WebSocketClient>();
  int disconnects = 0;
  c->on_ws_client_disconnected.connect([&] { ++disconnects; });
  // Starting succeeds even though nobody listens; the refusal comes later as a disconnect, without
  // a connect before it. Callers therefore cannot take true to mean connected.
  ASSERT_TRUE(c->Connect("ws://127.0.0.1:" + std::to_string(port)));
  ASSERT_TRUE(frames_until([&] { return disconnects == 1; }));
  EXPECT_TRUE(logged("websocket_client _on_error, clean: false"));
  frames_for(0.05);
  EXPECT_EQ(disconnects, 1);
}

}  // namespace
}  // namespace zk
