/*
 * Runs the listening end of the ENet link for many clients, each known by an integer channel id.
 * The id is given at connect, stored on the ENet peer and used as the key in the peer map, and the
 * two must be kept in step. Each frame _process calls poll, which turns ENet events into queued
 * entries and then emits them as signals, so handlers may call Send, Disconnect or Stop without
 * disturbing the ENet loop.
 */
#include "network/enet_server.h"

#include <enet/enet.h>

#include <cstdint>
#include <deque>
#include <map>

#include "engine/core/log.h"
#include "network/net_message.h"

namespace zk {

struct EnetServer::Impl {
  enum class EventKind { kConnected, kMessage, kDisconnected };
  struct Event {
    EventKind kind;
    int id;
    std::string data;
  };

  ENetHost* host = nullptr;
  std::map<int, ENetPeer*> peers;  // by channel id, in the order they connected
  // Starts above the server's own id and is not reset by stop(), so an old id is not handed to a
  // new client after a restart.
  int next_id = kServerPeerId + 1;
  int bound_port = 0;
  std::deque<Event> events;

  // The channel id is kept on the peer; the packet's contents never name the sender.
  static int id_of(const ENetPeer* p) { return static_cast<int>(reinterpret_cast<intptr_t>(p->data)); }

  // Clients are told at once, but no disconnected signals follow here, because the queue is
  // cleared.
  void stop() {
    if (host) {
      for (auto& [id, p] : peers) enet_peer_disconnect_now(p, 0);
      enet_host_flush(host);
      enet_host_destroy(host);
    }
    host = nullptr;
    peers.clear();
    events.clear();
    bound_port = 0;
  }
};

EnetServer::EnetServer(std::string name) : Node(std::move(name)), impl_(std::make_unique<Impl>()) {
  set_pause_mode(PauseMode::kAlways);
}

EnetServer::~EnetServer() {
  *alive_ = false;
  impl_->stop();
}

bool EnetServer::Start(int port, int max_connections, const std::string& bind_ip) {
  Impl& im = *impl_;
  // A running server is closed first, even if the new start then fails.
  im.stop();
  ENetAddress address{};
  address.host = ENET_HOST_ANY;
  // Port 0 is accepted and lets the system pick a free port. With no bind_ip the address stays at
  // any interface.
  bool ok = enet_initialize() == 0 && port >= 0 && port <= 65535 && max_connections >= 1 &&
            max_connections <= ENET_PROTOCOL_MAXIMUM_PEER_ID &&
            (bind_ip.empty() || enet_address_set_host_ip(&address, bind_ip.c_str()) == 0);
  address.port = static_cast<enet_uint16>(port);
  if (ok) im.host = enet_host_create(&address, static_cast<size_t>(max_connections), kEnetChannels, 0, 0);
  if (!im.host) {
    log("enet_server Start failed, port: {}", port);
    return false;
  }
  im.host->maximumPacketSize = kMaxNetMessageBytes;
  ENetAddress bound{};
  // Asks the socket for its real port: after Start(0, ...) this might be 50123. If the query
  // fails, the requested number stands.
  im.bound_port = enet_socket_get_address(im.host->socket, &bound) == 0 ? bound.port : port;
  log("enet_server Start, listen at port: {}", im.bound_port);
  return true;
}

bool EnetServer::Send(int id, const std::string& msg, bool unreliable) {
  auto it = impl_->peers.find(id);
  // An id that has already left is not an error; the message is dropped.
  if (it == impl_->peers.end()) return true;
  ENetPacket* packet = enet_packet_create(msg.data(), msg.size(),
                                          unreliable ? ENET_PACKET_FLAG_UNSEQUENCED | ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT
                                                     : ENET_PACKET_FLAG_RELIABLE);
  if (packet && enet_peer_send(it->second, unreliable ? 1 : 0, packet) != 0) enet_packet_destroy(packet);
  return true;
}

void EnetServer::Stop() { impl_->stop(); }

void EnetServer::Disconnect(int id) {
  Impl& im = *impl_;
  auto it = im.peers.find(id);
  if (it == im.peers.end()) return;
  // ENet reuses peer slots, so the id is wiped before the slot is released.
  it->second->data = nullptr;
  // A reset sends the client nothing and raises no ENet event here, so the disconnected entry is
  // queued by hand below. Messages already queued from this id are still delivered before it.
  enet_peer_reset(it->second);
  im.peers.erase(it);
  im.events.push_back({Impl::EventKind::kDisconnected, id, {}});
}

std::string EnetServer::remote_address(int id) const {
  auto it = impl_->peers.find(id);
  if (it == impl_->peers.end()) return {};
  char text[64] = {};
  if (enet_address_get_host_ip(&it->second->address, text, sizeof text) != 0) return {};
  return text;
}

bool EnetServer::is_listening() const { return impl_->host != nullptr; }

int EnetServer::port() const { return impl_->bound_port; }

// Ids come out ascending, which is also the order of connection.
std::vector<int> EnetServer::channel_ids() const {
  std::vector<int> ids;
  for (const auto& [id, p] : impl_->peers) ids.push_back(id);
  return ids;
}

void EnetServer::poll() {
  Impl& im = *impl_;
  if (im.host) {
    ENetEvent ev;
    int taken = 0;
    // The cap keeps a flood of packets from holding up the frame; what is left waits for the next
    // poll. With a cap of 3, `taken` passes as 0, 1 and 2, so three events are handled.
    while (taken++ < kMaxEventsPerPoll && enet_host_service(im.host, &ev, 0) > 0) {
      switch (ev.type) {
        case ENET_EVENT_TYPE_CONNECT: {
          int id = im.next_id++;
          ev.peer->data = reinterpret_cast<void*>(static_cast<intptr_t>(id));
          im.peers[id] = ev.peer;
          im.events.push_back({Impl::EventKind::kConnected, id, {}});
          break;
        }
        case ENET_EVENT_TYPE_RECEIVE: {
          int id = Impl::id_of(ev.peer);
          // Packets from a peer without a registered id are ignored, but still freed below.
          if (im.peers.count(id))
            im.events.push_back({Impl::EventKind::kMessage, id,
                                 std::string(reinterpret_cast<const char*>(ev.packet->data), ev.packet->dataLength)});
          enet_packet_destroy(ev.packet);
          break;
        }
        case ENET_EVENT_TYPE_DISCONNECT: {
          int id = Impl::id_of(ev.peer);
          ev.peer->data = nullptr;
          // Only an id still in the map is reported, so each one gets a single disconnected entry.
          if (im.peers.erase(id)) im.events.push_back({Impl::EventKind::kDisconnected, id, {}});
          break;
        }
        case ENET_EVENT_TYPE_NONE: break;
      }
    }
    // Sends what is waiting now; packets queued by the handlers below go out with a later poll.
    enet_host_flush(im.host);
  }
  std::shared_ptr<bool> alive = alive_;
  while (*alive && !im.events.empty()) {
    // The entry is moved out and popped before emitting, since a handler may clear the queue
    // through Stop.
    Impl::Event e = std::move(im.events.front());
    im.events.pop_front();
    switch (e.kind) {
      case Impl::EventKind::kConnected: on_enet_server_connected.emit(e.id); break;
      case Impl::EventKind::kMessage: on_enet_server_message.emit(e.id, e.data); break;
      case Impl::EventKind::kDisconnected: on_enet_server_disconnected.emit(e.id); break;
    }
  }
}

void EnetServer::_process(double) { poll(); }

}  // namespace zk
