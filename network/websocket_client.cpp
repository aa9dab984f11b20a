// <utility> first: Boost 1.74's Asio needs it under C++20.
#include <utility>

#include "network/websocket_client.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <charconv>
#include <chrono>
#include <deque>
#include <optional>

#include "engine/core/log.h"
#include "network/net_message.h"

namespace zk {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// Handlers run per poll, so a flood of ready work cannot stall one frame for long.
constexpr int kMaxHandlersPerPoll = 1000;
// A peer that sends nothing, not even an answer to a ping, for half a minute is gone (a device
// switched off or out of reach never closes its socket).
const websocket::stream_base::timeout kTimeouts{std::chrono::seconds(10), std::chrono::seconds(30), true};
// Covers the TCP connect only: it starts once the name is resolved, and the handshake after it
// runs under kTimeouts.
constexpr auto kConnectTimeout = std::chrono::seconds(5);

// The port stays text because the resolver and the handshake's host string both take it that way.
struct Url {
  std::string host;
  std::string port;
  std::string target;
};

// "ws://host:port[/path]"; nothing for anything else.
std::optional<Url> parse_ws_url(std::string_view url) {
  constexpr std::string_view scheme = "ws://";
  if (url.substr(0, scheme.size()) != scheme) return std::nullopt;
  url.remove_prefix(scheme.size());
  size_t slash = url.find('/');
  std::string_view authority = url.substr(0, slash);
  std::string target = slash == std::string_view::npos ? "/" : std::string(url.substr(slash));
  size_t colon = authority.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  std::string_view port = authority.substr(colon + 1);
  int n = 0;
  auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), n);
  // from_chars must use up the whole port: "80x" stops at the 'x' and is refused, an empty port
  // gives an error, and 0 or 65536 is out of range.
  if (ec != std::errc{} || end != port.data() + port.size() || n < 1 || n > 65535) return std::nullopt;
  return Url{std::string(authority.substr(0, colon)), std::string(port), target};
}

}  // namespace

// One connection at a time, driven by io. Its handlers run only inside poll(), where they change
// the state and queue events, so no locking is needed. The same object is used again for the next
// Connect().
struct WebSocketClient::Impl {
  enum class State { kIdle, kConnecting, kOpen, kClosing, kClosed };
  enum class EventKind { kConnected, kMessage, kDisconnected };
  struct Event {
    EventKind kind;
    std::string data;
  };

  asio::io_context io;  // first: outlives the sockets and handlers below
  tcp::resolver resolver{io};
  std::optional<websocket::stream<beast::tcp_stream>> ws;
  beast::flat_buffer in;
  // Messages not yet fully sent. While `writing`, the front one is in use by the socket and must
  // not be changed or removed.
  std::deque<std::string> out;
  // The sum of the sizes in `out`, including the message being written.
  size_t out_bytes = 0;
  bool last_latest_only = false;
  bool writing = false;
  bool deflate = true;
  State state = State::kIdle;
  uint64_t generation = 0;  // handlers of an earlier connection find a newer number and do nothing
  std::deque<Event> events;
  Url url;

  // Each handler asks this before touching anything: after shut() or a new start() its captured
  // number is out of date, and ws may already be another stream.
  bool current(uint64_t gen) const { return gen == generation && state != State::kClosed; }

  // The connection ended without being asked to: report it once.
  void fail(beast::error_code ec, bool clean) {
    if (state == State::kClosed) return;
    if (!clean) log("websocket_client _on_error, clean: {}, {}", clean, ec.message());
    // Queued messages survive shut(), so they are emitted before the disconnect event.
    shut();
    events.push_back({EventKind::kDisconnected, {}});
  }

  // Closes at once with no closing handshake and queues no event. Raising the generation makes the
  // handlers still waiting in io return without effect.
  void shut() {
    state = State::kClosed;
    ++generation;
    beast::error_code ignored;
    resolver.cancel();
    if (ws) beast::get_lowest_layer(*ws).socket().close(ignored);
    out.clear();
    out_bytes = 0;
    last_latest_only = false;
    writing = false;
  }

  // Runs resolve, connect and handshake as a chain, each step started by the handler of the one
  // before. A failure at any step goes to fail(), so it is reported as a disconnect though no
  // connected event was sent.
  void start(const Url& u) {
    url = u;
    ws.emplace(io);
    if (deflate) {
      websocket::permessage_deflate pmd;
      pmd.client_enable = true;
      ws->set_option(pmd);
    }
    // A longer incoming message makes the read fail, which ends the connection.
    ws->read_message_max(kMaxNetMessageBytes);
    ws->text(true);
    in.clear();
    state = State::kConnecting;
    uint64_t gen = ++generation;
    resolver.async_resolve(u.host, u.port, [this, gen](beast::error_code ec, tcp::resolver::results_type results) {
      if (!current(gen)) return;
      if (ec) return fail(ec, false);
      beast::get_lowest_layer(*ws).expires_after(kConnectTimeout);
      beast::get_lowest_layer(*ws).async_connect(results, [this, gen](beast::error_code ec2, const tcp::endpoint&) {
        if (!current(gen)) return;
        if (ec2) return fail(ec2, false);
        // The TCP stream's own timer must be off before the WebSocket layer's timeouts take over,
        // or it could end a healthy connection.
        beast::get_lowest_layer(*ws).expires_never();
        beast::error_code nodelay_ec;
        // Small messages go out without waiting to be merged. A failure here is ignored, as the
        // connection works without it.
        beast::get_lowest_layer(*ws).socket().set_option(tcp::no_delay(true), nodelay_ec);
        ws->set_option(kTimeouts);
        ws->async_handshake(url.host + ":" + url.port, url.target, [this, gen](beast::error_code ec3) {
          if (!current(gen)) return;
          if (ec3) return fail(ec3, false);
          state = State::kOpen;
          events.push_back({EventKind::kConnected, {}});
          read(gen);
          write(gen);
        });
      });
    });
  }

  // One read is pending at a time. Each complete message is copied out and its bytes consumed
  // before the next read, otherwise it would be the start of the next one.
  void read(uint64_t gen) {
    ws->async_read(in, [this, gen](beast::error_code ec, size_t) {
      if (!current(gen)) return;
      if (ec == websocket::error::closed) return fail(ec, true);
      if (ec) return fail(ec, false);
      events.push_back({EventKind::kMessage, beast::buffers_to_string(in.data())});
      in.consume(in.size());
      read(gen);
    });
  }

  // Beast allows one write at a time, so `writing` guards the start and the handler calls write()
  // again until the queue is empty. Adding to the back of a deque leaves the front in place, so
  // Send() may queue meanwhile.
  void write(uint64_t gen) {
    if (writing || out.empty() || state != State::kOpen) return;
    writing = true;
    ws->async_write(asio::buffer(out.front()), [this, gen](beast::error_code ec, size_t) {
      if (!current(gen)) return;
      writing = false;
      if (ec) return fail(ec, false);
      out_bytes -= out.front().size();
      out.pop_front();
      if (out.empty()) last_latest_only = false;
      write(gen);
    });
  }

  // An open connection says goodbye first, which takes further poll() calls to finish; one still
  // connecting has nobody to tell and is cut off.
  void close() {
    if (state == State::kOpen) {
      state = State::kClosing;
      uint64_t gen = generation;
      ws->async_close(websocket::close_code::normal, [this, gen](beast::error_code) {
        if (gen == generation) shut();
      });
    } else if (state == State::kConnecting) {
      shut();
    }
  }
};

WebSocketClient::WebSocketClient(std::string name) : Node(std::move(name)), impl_(std::make_unique<Impl>()) {
  set_pause_mode(PauseMode::kAlways);
}

WebSocketClient::~WebSocketClient() {
  *alive_ = false;
  impl_->shut();
}

bool WebSocketClient::Connect(const std::string& url) {
  auto u = parse_ws_url(url);
  if (!u) {
    log("websocket_client Connect failed, bad url: {}", url);
    impl_->state = Impl::State::kClosed;
    return false;
  }
  // Without this the old connection's handlers would still count as current.
  if (impl_->state != Impl::State::kIdle && impl_->state != Impl::State::kClosed) impl_->shut();
  impl_->events.clear();
  impl_->deflate = deflate_;
  impl_->start(*u);
  return true;
}

bool WebSocketClient::Send(const std::string& data, bool latest_only) {
  Impl& im = *impl_;
  if (im.state != Impl::State::kOpen) return false;
  // The front cannot be replaced while it is being written. With A in flight and B waiting, both
  // latest-only, a new C takes B's place; with only A in flight, C is added behind it.
  bool replace = latest_only && im.last_latest_only && im.out.size() > (im.writing ? 1u : 0u);
  if (replace) {
    // The old size goes out before the new one is added: with A of 100 bytes and B of 40, a C of
    // 50 takes the sum from 140 to 100, then 150.
    im.out_bytes -= im.out.back().size();
    im.out.back() = data;
  } else {
    im.out.push_back(data);
  }
  im.out_bytes += data.size();
  im.last_latest_only = latest_only;
  // Checked after queueing, so the new message and the one in flight both count. fail() empties
  // the queue and leaves the disconnect event for poll().
  if (im.out_bytes > kMaxQueuedBytes) {
    log("websocket_client gave up the connection, {} bytes wait to be sent", im.out_bytes);
    im.fail(beast::error_code{}, false);
    return false;
  }
  im.write(im.generation);
  return true;
}

void WebSocketClient::Close() {
  // Events not yet emitted are thrown away, even messages received before the call.
  impl_->events.clear();
  impl_->close();
}

bool WebSocketClient::is_polling() const {
  return impl_->state != Impl::State::kIdle && impl_->state != Impl::State::kClosed;
}

bool WebSocketClient::is_connected() const { return impl_->state == Impl::State::kOpen; }

void WebSocketClient::poll() {
  Impl& im = *impl_;
  // A closed connection is still polled, so that its cancelled handlers are run and freed.
  if (im.state != Impl::State::kIdle) {
    for (int i = 0; i < kMaxHandlersPerPoll && im.io.poll_one() > 0; ++i) {
    }
    // io stops itself when it runs out of work and would run nothing for a later connection until
    // restarted.
    if (im.io.stopped()) im.io.restart();
  }
  // A listener may destroy this client; the shared flag lives on and ends the loop before `im` is
  // used.
  std::shared_ptr<bool> alive = alive_;
  while (*alive && !im.events.empty()) {
    Impl::Event e = std::move(im.events.front());
    im.events.pop_front();
    switch (e.kind) {
      case Impl::EventKind::kConnected: on_ws_client_connected.emit(); break;
      case Impl::EventKind::kMessage: on_ws_client_message.emit(e.data); break;
      case Impl::EventKind::kDisconnected: on_ws_client_disconnected.emit(); break;
    }
  }
}

void WebSocketClient::_process(double) { poll(); }

}  // namespace zk
