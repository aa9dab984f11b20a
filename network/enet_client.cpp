/*
 * Runs the client end of one ENet connection. Each frame _process calls poll, which first drains
 * ENet into a queue and then emits the queued entries as signals, so handlers run only after the
 * ENet loop is finished. Connect merely starts the attempt: the link counts as up once poll has
 * seen the connect event, and Send drops messages until then. After Stop or a lost link, Connect
 * must be called again.
 */
#include "network/enet_client.h"

#include <enet/enet.h>

#include <deque>

#include "engine/core/log.h"
#include "network/net_message.h"

namespace zk {

struct EnetClient::Impl {
  enum class EventKind { kConnected, kMessage, kDisconnected };
  struct Event {
    EventKind kind;
    std::string data;
  };

  ENetHost* host = nullptr;
  ENetPeer* peer = nullptr;
  bool connected = false;
  std::deque<Event> events;

  void stop() {
    // The server is told at once only if the link came up; the flush below pushes out what is
    // still queued before the host and its peer are freed.
    if (peer && connected) enet_peer_disconnect_now(peer, 0);
    if (host) {
      enet_host_flush(host);
      enet_host_destroy(host);
    }
    host = nullptr;
    peer = nullptr;
    connected = false;
    // Undelivered entries go too, so nothing of the old link reaches handlers, and poll's loop
    // ends if a handler called Stop.
    events.clear();
  }
};

EnetClient::EnetClient(std::string name) : Node(std::move(name)), impl_(std::make_unique<Impl>()) {
  set_pause_mode(PauseMode::kAlways);
}

EnetClient::~EnetClient() {
  *alive_ = false;
  impl_->stop();
}

bool EnetClient::Connect(const std::string& ip, int port) {
  Impl& im = *impl_;
  im.stop();
  ENetAddress address{};
  // The port is checked before the 16-bit cast below, where 70000 would wrap to 4464.
  if (enet_initialize() != 0 || port < 1 || port > 65535 || enet_address_set_host_ip(&address, ip.c_str()) != 0) {
    log("enet_client Connect failed, {}:{}", ip, port);
    return false;
  }
  address.port = static_cast<enet_uint16>(port);
  im.host = enet_host_create(nullptr, 1, kEnetChannels, 0, 0);
  if (im.host) {
    im.host->maximumPacketSize = kMaxNetMessageBytes;
    im.peer = enet_host_connect(im.host, &address, kEnetChannels, 0);
  }
  // Covers a missing host as well as a missing peer; stop() frees a host that was created.
  if (!im.peer) {
    log("enet_client Connect failed, {}:{}", ip, port);
    im.stop();
    return false;
  }
  log("enet_client Connect, {}:{}", ip, port);
  return true;
}

bool EnetClient::Send(const std::string& msg, bool unreliable) {
  Impl& im = *impl_;
  if (!im.peer || !im.connected) return true;
  // Events reliable and in order on channel 0; level state on channel 1, unreliable and
  // unsequenced: a lost or late snapshot is followed by a newer one, and never holds events up.
  ENetPacket* packet = enet_packet_create(msg.data(), msg.size(),
                                          unreliable ? ENET_PACKET_FLAG_UNSEQUENCED | ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT
                                                     : ENET_PACKET_FLAG_RELIABLE);
  // ENet owns the packet once the send succeeds; on failure it is still ours to free.
  if (packet && enet_peer_send(im.peer, unreliable ? 1 : 0, packet) != 0) enet_packet_destroy(packet);
  return true;
}

void EnetClient::Stop() { impl_->stop(); }

bool EnetClient::is_connected() const { return impl_->connected; }

void EnetClient::poll() {
  Impl& im = *impl_;
  if (im.host) {
    ENetEvent ev;
    bool gone = false;
    // The zero timeout keeps the frame from waiting for traffic.
    while (!gone && enet_host_service(im.host, &ev, 0) > 0) {
      switch (ev.type) {
        case ENET_EVENT_TYPE_CONNECT:
          im.connected = true;
          im.events.push_back({Impl::EventKind::kConnected, {}});
          break;
        case ENET_EVENT_TYPE_RECEIVE:
          im.events.push_back({Impl::EventKind::kMessage, std::string(reinterpret_cast<const char*>(ev.packet->data),
                                                                ev.packet->dataLength)});
          enet_packet_destroy(ev.packet);
          break;
        case ENET_EVENT_TYPE_DISCONNECT:
          // A connection that never came up ends silently.
          if (im.connected) im.events.push_back({Impl::EventKind::kDisconnected, {}});
          gone = true;
          break;
        case ENET_EVENT_TYPE_NONE: break;
      }
    }
    // The queue is kept here, so messages received before the loss are still delivered, followed
    // by the disconnect.
    if (gone) {
      enet_host_destroy(im.host);
      im.host = nullptr;
      im.peer = nullptr;
      im.connected = false;
    } else {
      enet_host_flush(im.host);
    }
  }
  // A handler may destroy this node. The local copy of the flag outlives it, and is tested before
  // `im` is touched again.
  std::shared_ptr<bool> alive = alive_;
  while (*alive && !im.events.empty()) {
    Impl::Event e = std::move(im.events.front());
    im.events.pop_front();
    switch (e.kind) {
      case Impl::EventKind::kConnected: on_enet_client_connected.emit(); break;
      case Impl::EventKind::kMessage: on_enet_client_message.emit(e.data); break;
      case Impl::EventKind::kDisconnected: on_enet_client_disconnected.emit(); break;
    }
  }
}

void EnetClient::_process(double) { poll(); }

}  // namespace zk
