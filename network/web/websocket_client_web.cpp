// The browser's WebSocket under the game's client: the page's own socket (emscripten's
// websocket API), its callbacks queued and reported from poll() as the native client does.
#include "network/websocket_client.h"

#include <emscripten/websocket.h>

#include <deque>

#include "engine/core/log.h"

namespace zk {

// State shared between the browser's callbacks and the client's methods. The callbacks get a raw
// pointer to it and only queue events; poll() emits them, so no listener is called from inside a
// callback.
struct WebSocketClient::Impl {
  enum class State { kIdle, kConnecting, kOpen, kClosed };
  enum class EventKind { kConnected, kMessage, kDisconnected };
  struct Event {
    EventKind kind;
    std::string data;
  };

  // Zero means no socket; the API hands out positive handles and reports errors as negative
  // values.
  EMSCRIPTEN_WEBSOCKET_T socket = 0;
  State state = State::kIdle;
  std::deque<Event> events;

  static EM_BOOL on_open(int, const EmscriptenWebSocketOpenEvent*, void* self) {
    auto* im = static_cast<Impl*>(self);
    im->state = State::kOpen;
    im->events.push_back({EventKind::kConnected, {}});
    return EM_TRUE;
  }
  static EM_BOOL on_message(int, const EmscriptenWebSocketMessageEvent* e, void* self) {
    auto* im = static_cast<Impl*>(self);
    // A message that comes after the connection was given up is dropped, so none follows the
    // disconnect event.
    if (im->state != State::kOpen) return EM_TRUE;
    // Text frames arrive with a terminating zero counted in numBytes.
    size_t n = e->numBytes;
    // "hi" arrives with numBytes 3 and is stored as 2 bytes; a binary frame keeps its full count.
    if (e->isText && n > 0) --n;
    im->events.push_back({EventKind::kMessage, std::string(reinterpret_cast<const char*>(e->data), n)});
    return EM_TRUE;
  }
  // An error and a close may both arrive for one connection: the first sets kClosed through
  // lost(), so the second queues nothing.
  static EM_BOOL on_error(int, const EmscriptenWebSocketErrorEvent*, void* self) {
    static_cast<Impl*>(self)->lost("error");
    return EM_TRUE;
  }
  static EM_BOOL on_close(int, const EmscriptenWebSocketCloseEvent* e, void* self) {
    auto* im = static_cast<Impl*>(self);
    if (im->state != State::kClosed)
      log("websocket_client closed by the server, code: {}, reason: {}", e->code, e->reason);
    im->lost("closed");
    return EM_TRUE;
  }

  // Ends a running connection and queues one disconnect event. Events queued earlier stay, so
  // messages already received are emitted before it.
  void lost(const char* why) {
    if (state == State::kClosed || state == State::kIdle) return;
    bool was_connected = state == State::kOpen || state == State::kConnecting;
    log("websocket_client connection ended ({})", why);
    release();
    if (was_connected) events.push_back({EventKind::kDisconnected, {}});
  }
  // Can be called with no socket: the handle is zeroed after deletion, so a second call only sets
  // the state.
  void release() {
    if (socket > 0) {
      emscripten_websocket_close(socket, 1000, "");
      emscripten_websocket_delete(socket);
    }
    socket = 0;
    state = State::kClosed;
  }
};

WebSocketClient::WebSocketClient(std::string name) : Node(std::move(name)), impl_(std::make_unique<Impl>()) {
  set_pause_mode(PauseMode::kAlways);
}

WebSocketClient::~WebSocketClient() {
  *alive_ = false;
  // The callbacks hold a raw pointer to Impl, so the socket has to go before impl_ is freed.
  impl_->release();
}

bool WebSocketClient::Connect(const std::string& url) {
  Impl& im = *impl_;
  if (url.rfind("ws://", 0) != 0 || !emscripten_websocket_is_supported()) {
    log("websocket_client Connect failed, {}: {}",
        emscripten_websocket_is_supported() ? "bad url" : "this browser has no WebSocket", url);
    im.state = Impl::State::kClosed;
    return false;
  }
  // The previous socket and its unread events go first, or they would be reported as the new
  // connection's.
  im.release();
  im.events.clear();
  EmscriptenWebSocketCreateAttributes attrs;
  emscripten_websocket_init_create_attributes(&attrs);
  attrs.url = url.c_str();
  attrs.createOnMainThread = EM_TRUE;
  im.socket = emscripten_websocket_new(&attrs);
  if (im.socket <= 0) {
    log("websocket_client Connect failed, the browser refused {}", url);
    im.socket = 0;
    im.state = Impl::State::kClosed;
    return false;
  }
  im.state = Impl::State::kConnecting;
  emscripten_websocket_set_onopen_callback(im.socket, &im, Impl::on_open);
  emscripten_websocket_set_onmessage_callback(im.socket, &im, Impl::on_message);
  emscripten_websocket_set_onerror_callback(im.socket, &im, Impl::on_error);
  emscripten_websocket_set_onclose_callback(im.socket, &im, Impl::on_close);
  return true;
}

// The second argument is ignored: a message handed to the browser cannot be replaced there, so
// each one is sent.
bool WebSocketClient::Send(const std::string& data, bool) {
  Impl& im = *impl_;
  if (im.state != Impl::State::kOpen) return false;
  // The browser queues what it cannot send yet; past the limit the server does not read.
  unsigned long long buffered = 0;
  emscripten_websocket_get_buffered_amount(im.socket, &buffered);
  // The new message counts too and is not sent when it would pass the limit; poll() then reports
  // the loss.
  if (buffered + data.size() > kMaxQueuedBytes) {
    log("websocket_client gave up the connection, {} bytes wait to be sent", buffered);
    im.lost("backlog");
    return false;
  }
  // Text frames: the browser takes a zero-terminated string.
  return emscripten_websocket_send_utf8_text(im.socket, data.c_str()) == EMSCRIPTEN_RESULT_SUCCESS;
}

// Queues no disconnect event, because release() does not go through lost().
void WebSocketClient::Close() {
  impl_->events.clear();
  impl_->release();
}

bool WebSocketClient::is_polling() const {
  return impl_->state == Impl::State::kConnecting || impl_->state == Impl::State::kOpen;
}

bool WebSocketClient::is_connected() const { return impl_->state == Impl::State::kOpen; }

void WebSocketClient::poll() {
  Impl& im = *impl_;
  // A listener may destroy this client. The copied flag outlives it and is tested before `im` is
  // touched again.
  std::shared_ptr<bool> alive = alive_;
  while (*alive && !im.events.empty()) {
    // Taken off the queue before emitting, as a listener may call Close() or Connect(), which
    // clear it.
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
