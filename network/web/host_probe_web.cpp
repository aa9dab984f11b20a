// A page cannot ask the machine about a port: it opens a WebSocket to the room and times how it
// ends (see network/host_probe.h). The socket is the browser's, its callbacks come between frames.
#include <emscripten/emscripten.h>
#include <emscripten/websocket.h>

#include <string>

#include "engine/core/log.h"
#include "network/host_probe.h"

namespace zk {

namespace {

double page_seconds() { return emscripten_get_now() / 1000.0; }

}  // namespace

// Callbacks of the probe's socket; `self` is the probe.
struct HostProbeAnswers {
  static EM_BOOL opened(int, const EmscriptenWebSocketOpenEvent*, void* self) {
    auto* p = static_cast<HostProbe*>(self);
    // Something took the connection: the room's port is open.
    p->closeSocket();
    p->listening_ = true;
    return EM_TRUE;
  }
  static EM_BOOL ended(void* self) {
    auto* p = static_cast<HostProbe*>(self);
    if (!p->connecting_) return EM_TRUE;
    const double took = page_seconds() - p->asked_at_;
    p->closeSocket();
    if (took < HostProbe::kPageRefusedWithinSeconds) {
      log("HostProbe the page's connection to the room ended unopened in {:.2f} s: refused", took);
      p->refused_ = true;
    }
    return EM_TRUE;
  }
  static EM_BOOL error(int, const EmscriptenWebSocketErrorEvent*, void* self) { return ended(self); }
  static EM_BOOL closed(int, const EmscriptenWebSocketCloseEvent*, void* self) { return ended(self); }
};

HostProbe::~HostProbe() { closeSocket(); }

bool HostProbe::start(const std::string& ip, int port, bool stream) {
  stop();
  if (ip.empty() || port <= 0 || port > 65535 || !emscripten_websocket_is_supported()) return false;
  ip_ = ip;
  port_ = port;
  stream_ = stream;
  active_ = true;
  next_ask_ = 0.0;
  return true;
}

void HostProbe::stop() {
  closeSocket();
  active_ = false;
  refused_ = false;
  listening_ = false;
}

void HostProbe::closeSocket() {
  if (fd_ > 0) {
    emscripten_websocket_close(fd_, 1000, "");
    emscripten_websocket_delete(fd_);
  }
  fd_ = -1;
  connecting_ = false;
}

bool HostProbe::refused(double now) {
  if (!active_) return false;
  if (refused_) return true;
  // A connection that hangs is a host out of reach (or slow): given up, asked again.
  if (checkAnswer()) closeSocket();
  if (listening_) {
    listening_ = false;
    next_ask_ = now + kAskAfterListenerSeconds;
  }
  if (!connecting_ && now >= next_ask_) {
    next_ask_ = now + kAskSeconds;
    ask();
  }
  return refused_;
}

// True when the pending connection has waited longer than a refusal would.
bool HostProbe::checkAnswer() { return connecting_ && page_seconds() - asked_at_ > kPageAskTimeoutSeconds; }

void HostProbe::ask() {
  const bool v6 = ip_.find(':') != std::string::npos;
  const std::string url = "ws://" + (v6 ? "[" + ip_ + "]" : ip_) + ":" + std::to_string(port_) + "/";
  EmscriptenWebSocketCreateAttributes attrs;
  emscripten_websocket_init_create_attributes(&attrs);
  attrs.url = url.c_str();
  attrs.createOnMainThread = EM_TRUE;
  EMSCRIPTEN_WEBSOCKET_T socket = emscripten_websocket_new(&attrs);
  if (socket <= 0) return;
  fd_ = socket;
  connecting_ = true;
  asked_at_ = page_seconds();
  emscripten_websocket_set_onopen_callback(socket, this, HostProbeAnswers::opened);
  emscripten_websocket_set_onerror_callback(socket, this, HostProbeAnswers::error);
  emscripten_websocket_set_onclose_callback(socket, this, HostProbeAnswers::closed);
}

}  // namespace zk
