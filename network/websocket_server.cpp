// <utility> first: Boost 1.74's Asio needs it under C++20.
#include <utility>

#include "network/websocket_server.h"

#include "network/net_limits.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <deque>
#include <map>
#include <optional>

#include "engine/core/log.h"
#include "network/net_message.h"
#include "network/web_file_server.h"

namespace zk {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// Bounds the work of one poll(); handlers left over run on the next.
constexpr int kMaxHandlersPerPoll = 1000;
// A peer that sends nothing, not even an answer to a ping, for half a minute is gone (a device
// switched off or out of reach never closes its socket).
const websocket::stream_base::timeout kTimeouts{std::chrono::seconds(10), std::chrono::seconds(30), true};

}  // namespace

// Holds the listener and its sessions. Handlers run only from poll() and queue events, which
// poll() then emits. A connection goes from accept() to begin(), then either to serve() and is
// closed, or to the read() and write() loops until drop().
struct WebSocketServer::Impl {
  enum class EventKind { kConnected, kMessage, kDisconnected };
  struct Event {
    EventKind kind;
    int id;
    std::string data;
  };
  // One accepted connection, plain HTTP or WebSocket. The handlers share ownership, so it outlives
  // its removal from `sessions` until the last of them has run.
  struct Session {
    explicit Session(tcp::socket s) : ws(std::move(s)) {}
    websocket::stream<beast::tcp_stream> ws;
    beast::flat_buffer in;
    std::optional<http::request_parser<http::string_body>> request;  // the connection's first
    std::deque<std::string> out;
    // The sum of the sizes in `out`, with the message being written counted until it is done.
    size_t out_bytes = 0;
    bool last_latest_only = false;  // the back of `out` may be replaced by a newer snapshot
    bool writing = false;
    std::string address;
    bool open = false;  // the WebSocket handshake is done
    // Set once the session is dropped. A handler that runs later finds it and returns, so a
    // session is not dropped or reported twice.
    bool dead = false;
  };

  asio::io_context io;  // first: outlives the sockets and handlers below
  tcp::acceptor acceptor{io};
  std::map<int, std::shared_ptr<Session>> sessions;  // by channel id, in the order they connected
  // Not reset by stop(), so an id kept from before a restart does not match a new client.
  int next_id = 1;
  int bound_port = 0;
  std::deque<Event> events;
  bool deflate = true;
  std::shared_ptr<WebFileServer> files;

  // Waits for one connection and then calls itself again. Only a closed acceptor ends the chain;
  // another error, or a refused connection, leaves it running.
  void accept() {
    acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
      if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
      if (!ec) {
        // The count includes connections still in their handshake or being served a file, since
        // begin() enters them all in `sessions`.
        if (sessions.size() >= net_limits::kMaxConnections) {
          log("websocket_server refused a connection, {} are open", sessions.size());
          beast::error_code ignored;
          socket.close(ignored);
        } else {
          begin(std::move(socket));
        }
      }
      accept();
    });
  }

  void begin(tcp::socket socket) {
    int id = next_id++;
    beast::error_code ec;
    socket.set_option(tcp::no_delay(true), ec);
    // Asked before the socket is moved into the session. If the peer has already gone, the address
    // stays empty and the first read finds the failure.
    auto remote = socket.remote_endpoint(ec);
    auto s = std::make_shared<Session>(std::move(socket));
    if (!ec) s->address = remote.address().to_string();
    sessions[id] = s;
    if (deflate) {
      websocket::permessage_deflate pmd;
      pmd.server_enable = true;
      s->ws.set_option(pmd);
    }
    // Until it joins, a client is read a few kilobytes at a time: a stranger costs little.
    s->ws.read_message_max(net_limits::kMaxStrangerMessageBytes);
    s->ws.text(true);
    s->ws.set_option(kTimeouts);
    // The first request decides: a WebSocket upgrade joins the room, anything else is a browser
    // asking for the web build.
    s->request.emplace();
    // The header may take 8192 bytes and the body 1024; a larger request fails the read and the
    // connection is dropped without an answer.
    s->request->header_limit(8192);
    s->request->body_limit(1024);
    // The whole first request must arrive within 10 seconds, so a silent connection does not hold
    // its place in `sessions`.
    beast::get_lowest_layer(s->ws).expires_after(std::chrono::seconds(10));
    // Reads HTTP from the layer below the WebSocket, which is not yet in use. The parser and
    // buffer live in the session, and the captured `s` keeps them alive until the handler has run.
    http::async_read(s->ws.next_layer(), s->in, *s->request, [this, id, s](beast::error_code ec, size_t) {
      if (s->dead) return;
      if (ec) return drop(id, s, false);
      beast::get_lowest_layer(s->ws).expires_never();  // the WebSocket's own timeouts from here
      s->in.consume(s->in.size());
      if (!websocket::is_upgrade(s->request->get())) return serve(id, s);
      // Takes the request already read, because the stream would otherwise wait for a second one.
      s->ws.async_accept(s->request->get(), [this, id, s](beast::error_code ec) {
        if (s->dead) return;
        // No connected event has been queued yet, so this end is not reported either.
        if (ec) return drop(id, s, false);
        // From here Send() accepts the id and drop() can report its end. The connected event is
        // queued before the first read, so it comes ahead of the client's messages.
        s->open = true;
        events.push_back({EventKind::kConnected, id, {}});
        read(id, s);
        write(id, s);
      });
    });
  }

  // Answers a plain HTTP request from the web build's files, then closes the connection.
  void serve(int id, const std::shared_ptr<Session>& s) {
    const auto& req = s->request->get();
    auto accept = req[http::field::accept_encoding];
    bool gzip = std::string_view(accept.data(), accept.size()).find("gzip") != std::string_view::npos;
    // Stands in when no file server was given: its table is empty, so a GET gets its 404 text and
    // other methods their 405.
    WebFileServer none;
    std::string_view target(req.target().data(), req.target().size());
    WebFileServer::Reply reply = (files ? *files : none).respond(
        std::string_view(req.method_string().data(), req.method_string().size()), target, gzip);
    auto res = std::make_shared<http::response<http::span_body<const char>>>();
    // 11 is Beast's form of HTTP/1.1.
    res->version(11);
    res->result(static_cast<http::status>(reply.status));
    res->set(http::field::content_type, reply.content_type);
    // A browser may keep a copy but must check with the server before using it, so a rebuilt game
    // is not hidden by an old page.
    res->set(http::field::cache_control, "no-cache");
    res->set("X-Content-Type-Options", "nosniff");
    if (reply.gzip) res->set(http::field::content_encoding, "gzip");
    // The same path can give two different bodies, so a cache must not hand the gzip one to a
    // client that did not ask for it.
    res->set(http::field::vary, "Accept-Encoding");
    res->keep_alive(false);
    // The span points into the file's string and copies nothing, so the string must live until the
    // write ends.
    res->body() = http::span_body<const char>::value_type(reply.body->data(), reply.body->size());
    // Works out Content-Length from the body, so the body has to be set first.
    res->prepare_payload();
    log("websocket_server served {} {} to {}: {}, {} bytes", std::string_view(req.method_string().data(), req.method_string().size()),
        target.substr(0, 80), s->address, reply.status, reply.body->size());
    // Replaces the expiry switched off after the request was read; a client has 60 seconds to take
    // the whole file.
    beast::get_lowest_layer(s->ws).expires_after(std::chrono::seconds(60));
    // `res` and `body` are captured only to keep the response and its bytes alive during the
    // write.
    http::async_write(s->ws.next_layer(), *res, [this, id, s, res, body = reply.body](beast::error_code, size_t) {
      if (s->dead) return;
      beast::error_code ignored;
      // Ends the sending side first, so the browser sees the end of the answer before the socket
      // is closed.
      beast::get_lowest_layer(s->ws).socket().shutdown(tcp::socket::shutdown_send, ignored);
      drop(id, s, false);
    });
  }

  // Keeps one read pending for the life of the session. The buffer is emptied after each message,
  // so the next one starts clean.
  void read(int id, const std::shared_ptr<Session>& s) {
    s->ws.async_read(s->in, [this, id, s](beast::error_code ec, size_t) {
      if (s->dead) return;
      if (ec == websocket::error::closed) {
        const websocket::close_reason& why = s->ws.reason();
        log("websocket_server _on_close_request by client {} with code: {}, reason: {}", id,
            static_cast<int>(why.code), std::string(why.reason.data(), why.reason.size()));
        return drop(id, s, true);
      }
      // A lost connection, a timeout and a message over the limit all end here, reported like a
      // normal close.
      if (ec) return drop(id, s, true);
      events.push_back({EventKind::kMessage, id, beast::buffers_to_string(s->in.data())});
      s->in.consume(s->in.size());
      read(id, s);
    });
  }

  // One write at a time, as Beast requires; the handler goes on with the next message. Calling it
  // while a write is running does nothing, so Send() can call it each time.
  void write(int id, const std::shared_ptr<Session>& s) {
    if (s->writing || s->out.empty() || !s->open || s->dead) return;
    s->writing = true;
    s->ws.async_write(asio::buffer(s->out.front()), [this, id, s](beast::error_code ec, size_t) {
      if (s->dead) return;
      s->writing = false;
      if (ec) return drop(id, s, true);
      s->out_bytes -= s->out.front().size();
      s->out.pop_front();
      // An empty queue has no last message for the flag to describe.
      if (s->out.empty()) s->last_latest_only = false;
      write(id, s);
    });
  }

  // Forgets a session; `report` for one that had been reported connected.
  void drop(int id, const std::shared_ptr<Session>& s, bool report) {
    if (s->dead) return;
    s->dead = true;
    beast::error_code ignored;
    beast::get_lowest_layer(s->ws).socket().close(ignored);
    sessions.erase(id);
    // Messages of this client queued earlier stay ahead of its disconnect event. Without `open`
    // nothing is queued, since nobody was told of the connection.
    if (report && s->open) events.push_back({EventKind::kDisconnected, id, {}});
  }

  // Ends everything without notifications: waiting events are cleared and no disconnects are
  // queued. It marks the sessions itself, as drop() would erase from the map during the loop.
  void stop() {
    beast::error_code ignored;
    acceptor.close(ignored);
    for (auto& [id, s] : sessions) {
      s->dead = true;
      beast::get_lowest_layer(s->ws).socket().close(ignored);
    }
    sessions.clear();
    events.clear();
    bound_port = 0;
  }
};

WebSocketServer::WebSocketServer(std::string name) : Node(std::move(name)), impl_(std::make_unique<Impl>()) {
  set_pause_mode(PauseMode::kAlways);
}

WebSocketServer::~WebSocketServer() {
  *alive_ = false;
  impl_->stop();
}

bool WebSocketServer::Start(int port, const std::string& bind_ip) {
  Impl& im = *impl_;
  // A running server is stopped first, so a failed Start() leaves no server at all, not the former
  // one.
  im.stop();
  beast::error_code ec;
  asio::ip::address address = asio::ip::address_v4::any();
  if (!bind_ip.empty()) address = asio::ip::make_address(bind_ip, ec);
  // Checked before the cast below, which would turn 70000 into 4464. Each later step runs only if
  // `ec` is still clear, so the first failure is the one logged.
  if (!ec && (port < 0 || port > 65535)) ec = asio::error::invalid_argument;
  tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
  if (!ec) im.acceptor.open(endpoint.protocol(), ec);
  // Restarting right after a closed room must not wait for old connections to time out; a port
  // with a live listener still refuses the bind.
  if (!ec) im.acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) im.acceptor.bind(endpoint, ec);
  if (!ec) im.acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    log("websocket_server Start failed, port: {}, {}", port, ec.message());
    // Closes an acceptor that was opened but could not bind or listen, so is_listening() is false
    // after a failure.
    im.stop();
    return false;
  }
  // Port 0 lets the system choose, so the real number is read back from the socket.
  im.bound_port = im.acceptor.local_endpoint(ec).port();
  if (im.io.stopped()) im.io.restart();
  // Taken over at each Start(); a later change of these settings waits for the next one.
  im.deflate = deflate_;
  im.files = files_;
  im.accept();
  log("websocket_server Start, listen at port: {}", im.bound_port);
  return true;
}

// Sets the largest message accepted from this client from now on. An unknown id is ignored.
void WebSocketServer::set_message_limit(int id, size_t bytes) {
  auto it = impl_->sessions.find(id);
  if (it != impl_->sessions.end() && !it->second->dead) it->second->ws.read_message_max(bytes);
}

bool WebSocketServer::Send(int id, const std::string& msg, bool latest_only) {
  auto it = impl_->sessions.find(id);
  if (it == impl_->sessions.end() || !it->second->open || it->second->dead) return false;
  // A copy, because drop() below erases the map entry that `it` points to.
  std::shared_ptr<Impl::Session> s = it->second;
  // The front is being written while `writing`; only a later queued snapshot may be replaced.
  bool replace = latest_only && s->last_latest_only && s->out.size() > (s->writing ? 1u : 0u);
  if (replace) {
    s->out_bytes -= s->out.back().size();
    s->out.back() = msg;
  } else {
    s->out.push_back(msg);
  }
  s->out_bytes += msg.size();
  s->last_latest_only = latest_only;
  // The new message is already counted. With true, drop() queues the disconnect event, so the
  // caller gets false now and the notification from poll().
  if (s->out_bytes > kMaxQueuedBytes) {
    // A client that does not read what it is sent is not kept: its backlog would grow forever.
    log("websocket_server dropped client {}, {} bytes wait to be sent", id, s->out_bytes);
    impl_->drop(id, s, true);
    return false;
  }
  impl_->write(id, s);
  return true;
}

// Also ends a connection still in its handshake, but only an open one is reported. Called by a
// listener during poll(), the event comes out in that same poll().
void WebSocketServer::Disconnect(int id) {
  auto it = impl_->sessions.find(id);
  if (it == impl_->sessions.end()) return;
  std::shared_ptr<Impl::Session> s = it->second;
  impl_->drop(id, s, true);
}

std::string WebSocketServer::remote_address(int id) const {
  auto it = impl_->sessions.find(id);
  return it == impl_->sessions.end() ? std::string() : it->second->address;
}

size_t WebSocketServer::queued_bytes(int id) const {
  auto it = impl_->sessions.find(id);
  return it == impl_->sessions.end() ? 0 : it->second->out_bytes;
}

void WebSocketServer::Stop() { impl_->stop(); }

bool WebSocketServer::is_listening() const { return impl_->acceptor.is_open(); }

int WebSocketServer::port() const { return impl_->bound_port; }

// Leaves out connections in their handshake or being served a file. The map is sorted by id, so
// the oldest client comes first.
std::vector<int> WebSocketServer::channel_ids() const {
  std::vector<int> ids;
  for (const auto& [id, s] : impl_->sessions)
    if (s->open) ids.push_back(id);
  return ids;
}

void WebSocketServer::poll() {
  Impl& im = *impl_;
  // Socket work comes before the events, so what arrives in this call is also emitted in it.
  for (int i = 0; i < kMaxHandlersPerPoll && im.io.poll_one() > 0; ++i) {
  }
  // io stops when it has no work left, for example after Stop(), and must be restarted before it
  // runs handlers again.
  if (im.io.stopped()) im.io.restart();
  // A listener may destroy the server. The copied flag stays readable and is tested before the
  // queue is touched.
  std::shared_ptr<bool> alive = alive_;
  while (*alive && !im.events.empty()) {
    // Moved out before emitting, as a listener may call Stop(), which clears the queue and so also
    // ends the loop.
    Impl::Event e = std::move(im.events.front());
    im.events.pop_front();
    switch (e.kind) {
      case Impl::EventKind::kConnected: on_ws_server_connected.emit(e.id); break;
      case Impl::EventKind::kMessage: on_ws_server_message.emit(e.id, e.data); break;
      case Impl::EventKind::kDisconnected: on_ws_server_disconnected.emit(e.id); break;
    }
  }
}

void WebSocketServer::_process(double) { poll(); }

}  // namespace zk
