/*
 * Runs an IPv4 datagram socket whose blocking reads happen on a worker thread, while binding,
 * sending and delivery stay with the caller. Listen binds and starts the worker, the worker
 * appends to a mutex-guarded queue, and poll swaps that queue out and emits from it. Sending needs
 * no Listen, since the socket is created on demand. Stop, the destructor and a rebind all tear
 * down through release, which joins the worker before closing the descriptors it waits on.
 */
#include "network/udp_peer.h"

#include "network/net_sim.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/log.h"

namespace zk {

namespace {

// An IPv4 UDP payload is at most 65507 bytes, so a datagram always fits whole.
constexpr size_t kMaxDatagramBytes = 65536;

// Takes dotted-quad text only: a host name, IPv6 text or an empty string gives false.
bool parse_ipv4(const std::string& ip, in_addr& out) { return inet_pton(AF_INET, ip.c_str(), &out) == 1; }

}  // namespace

struct UdpPeer::Impl {
  struct Datagram {
    std::string data;
    UdpSender from;
    uint64_t generation;
  };

  int fd = -1;
  int wake_fd = -1;  // written by Stop to end the worker's wait
  int bound_port = 0;
  std::string bound_ip;
  bool running = false;
  uint64_t generation = 0;  // one per Listen: datagrams of an earlier socket are never delivered
  std::thread worker;

  std::mutex mutex;  // guards `queue` and `dropped`
  std::deque<Datagram> queue;
  size_t dropped = 0;

  bool ensure_socket() {
    if (fd >= 0) return true;
    fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    int yes = 1;
    // Without this option the system refuses a send to a broadcast address.
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &yes, sizeof yes);
    return true;
  }

  // May be called repeatedly or before any Listen. The join comes before the closes because a
  // closed descriptor's number can be reused while the worker still polls it.
  void release() {
    running = false;
    if (worker.joinable()) {
      uint64_t one = 1;
      // The worker never reads this count back, so the wake stays visible even if it is written
      // before the worker reaches its wait.
      ssize_t n = write(wake_fd, &one, sizeof one);
      (void)n;
      worker.join();
    }
    if (wake_fd >= 0) close(wake_fd);
    wake_fd = -1;
    if (fd >= 0) close(fd);
    fd = -1;
    bound_port = 0;
    bound_ip.clear();
    // Clearing the queue cannot reach a batch that poll has already swapped out; the new number
    // makes poll drop the rest of it.
    ++generation;
    std::lock_guard lock(mutex);
    queue.clear();
  }

  void receive_loop(int sock, int wake, uint64_t gen) {
    std::vector<char> buffer(kMaxDatagramBytes);
    for (;;) {
      pollfd fds[2] = {{sock, POLLIN, 0}, {wake, POLLIN, 0}};
      int r = ::poll(fds, 2, -1);
      if (r < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // Tested before the socket, so a steady stream of datagrams cannot delay the join in
      // release.
      if (fds[1].revents) return;
      if (!(fds[0].revents & POLLIN)) {
        if (fds[0].revents & (POLLERR | POLLNVAL)) {
          // A pending error (an unreachable port answered by ICMP) is read and forgotten.
          int err = 0;
          socklen_t len = sizeof err;
          getsockopt(sock, SOL_SOCKET, SO_ERROR, &err, &len);
          if (fds[0].revents & POLLNVAL) return;
        }
        continue;
      }
      sockaddr_in from{};
      socklen_t from_len = sizeof from;
      // Readiness can prove false, for example when a bad checksum discards the datagram; a
      // blocking read would then hang where the wake cannot reach it.
      ssize_t n = recvfrom(sock, buffer.data(), buffer.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from),
                           &from_len);
      if (n <= 0) continue;  // empty datagrams are dropped; errors are retried
      char ip[INET_ADDRSTRLEN] = {};
      inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
      std::lock_guard lock(mutex);
      if (queue.size() >= kMaxQueuedDatagrams) {
        ++dropped;
        continue;
      }
      queue.push_back({std::string(buffer.data(), static_cast<size_t>(n)), {ip, ntohs(from.sin_port)}, gen});
    }
  }
};

UdpPeer::UdpPeer(std::string name) : Node(std::move(name)), impl_(std::make_unique<Impl>()) {
  set_pause_mode(PauseMode::kAlways);
  impl_->ensure_socket();
}

UdpPeer::~UdpPeer() {
  *alive_ = false;
  impl_->release();
}

bool UdpPeer::Listen(int port, const std::string& bind_ip) {
  Impl& im = *impl_;
  if (im.running && port != 0 && port == im.bound_port && bind_ip == im.bound_ip && im.worker.joinable()) return true;
  // Also closes a socket used only for sending: a first send gives it a port, and it could not be
  // bound again.
  im.release();
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  const char* why = nullptr;
  if (port < 0 || port > 65535 || (!bind_ip.empty() && !parse_ipv4(bind_ip, addr.sin_addr)))
    why = "bad address";
  else if (!im.ensure_socket())
    why = std::strerror(errno);
  else if (bind(im.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
    why = std::strerror(errno);
  else if ((im.wake_fd = eventfd(0, EFD_CLOEXEC)) < 0)
    why = std::strerror(errno);
  if (why) {
    log("udp_peer Listen failed, port: {}, {}", port, why);
    im.release();
    return false;
  }
  sockaddr_in bound{};
  socklen_t len = sizeof bound;
  // For port 0 the system chose the number, so it is read back for port() to report.
  getsockname(im.fd, reinterpret_cast<sockaddr*>(&bound), &len);
  im.bound_port = ntohs(bound.sin_port);
  im.bound_ip = bind_ip;
  im.running = true;
  uint64_t gen = im.generation;
  // Capturing `im` by reference holds because release joins this thread before Impl is destroyed.
  im.worker = std::thread([&im, sock = im.fd, wake = im.wake_fd, gen] { im.receive_loop(sock, wake, gen); });
  log("udp_peer Listen, port: {}", im.bound_port);
  return true;
}

void UdpPeer::Stop() { impl_->release(); }

bool UdpPeer::Send(const std::string& ip, int port, const std::string& data) {
  if (sim_ && sim_->active()) {
    // True here means handed to the simulator; what sendNow returns later does not reach the
    // caller.
    sim_->submit(true, false, [this, ip, port, data] { sendNow(ip, port, data); });
    return true;
  }
  return sendNow(ip, port, data);
}

bool UdpPeer::sendNow(const std::string& ip, int port, const std::string& data) {
  Impl& im = *impl_;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  // Port 0 is refused here, though Listen accepts it. After Stop, ensure_socket opens a new,
  // unbound socket, so sending still works.
  if (port < 1 || port > 65535 || !parse_ipv4(ip, to.sin_addr) || !im.ensure_socket()) {
    log("udp_peer Send failed, {}:{}, bad address", ip, port);
    return false;
  }
  // Never waits: a datagram to a link whose queue is full (a peer's link down, its datagrams held
  // in the device's queue) is dropped as the network would, and the game goes on for the others.
  ssize_t n = sendto(im.fd, data.data(), data.size(), MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to),
                     sizeof to);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
  if (n != static_cast<ssize_t>(data.size())) {
    log("udp_peer Send failed, {}:{}, {}", ip, port, std::strerror(errno));
    return false;
  }
  return true;
}

bool UdpPeer::is_running() const { return impl_->running; }

int UdpPeer::port() const { return impl_->bound_port; }

void UdpPeer::poll() {
  Impl& im = *impl_;
  {
    // Most frames bring nothing: no batch is made for them (a deque allocates when made).
    std::lock_guard lock(im.mutex);
    if (im.queue.empty() && im.dropped == 0) return;
  }
  std::deque<Impl::Datagram> ready;
  size_t dropped = 0;
  {
    std::lock_guard lock(im.mutex);
    // The lock is let go before emitting: a listener that calls Stop enters release, which takes
    // this mutex and joins a worker that may be waiting for it.
    ready.swap(im.queue);
    std::swap(dropped, im.dropped);
  }
  if (dropped) log("udp_peer poll, dropped {} datagrams over the queue limit", dropped);
  // This copy outlives the peer, so the loop can still read the flag after a listener destroys it,
  // and stops before touching `im`.
  std::shared_ptr<bool> alive = alive_;
  // A rebind leaves `running` true, so only the generation tells: datagrams queued under 1 are
  // skipped once Listen has raised it to 2.
  for (Impl::Datagram& d : ready) {
    // A listener may stop or rebind the peer: the rest of this batch is then not delivered.
    if (!*alive || !im.running || d.generation != im.generation) break;
    on_udp_peer_message.emit(d.data, d.from);
  }
}

void UdpPeer::_process(double) { poll(); }

}  // namespace zk
