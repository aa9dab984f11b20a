#include "network/host_probe.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace zk {

namespace {

// The address as a socket address; false when `ip` is not a numeric address.
bool to_address(const std::string& ip, int port, sockaddr_storage& out, socklen_t& len) {
  std::memset(&out, 0, sizeof out);
  auto* v4 = reinterpret_cast<sockaddr_in*>(&out);
  if (inet_pton(AF_INET, ip.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<uint16_t>(port));
    len = sizeof(sockaddr_in);
    return true;
  }
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&out);
  if (inet_pton(AF_INET6, ip.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<uint16_t>(port));
    len = sizeof(sockaddr_in6);
    return true;
  }
  return false;
}

}  // namespace

HostProbe::~HostProbe() { closeSocket(); }

bool HostProbe::start(const std::string& ip, int port, bool stream) {
  stop();
  sockaddr_storage address;
  socklen_t len = 0;
  if (port <= 0 || port > 65535 || !to_address(ip, port, address, len)) return false;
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
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  connecting_ = false;
}

bool HostProbe::refused(double now) {
  if (!active_) return false;
  if (refused_) return true;
  if (fd_ >= 0 && checkAnswer()) refused_ = true;
  if (listening_) {
    // Something took the connection: the room's port is open, asked again only much later.
    listening_ = false;
    next_ask_ = now + kAskAfterListenerSeconds;
  }
  if (!refused_ && now >= next_ask_) {
    next_ask_ = now + (stream_ ? kAskSeconds : kAskDatagramSeconds);
    asked_at_ = now;
    ask();
  }
  return refused_;
}

void HostProbe::ask() {
  // A stream still being connected is waited for; a datagram socket is asked again.
  if (stream_ && connecting_) return;
  sockaddr_storage address;
  socklen_t len = 0;
  if (!to_address(ip_, port_, address, len)) return;
  if (fd_ < 0) {
    fd_ = ::socket(address.ss_family, (stream_ ? SOCK_STREAM : SOCK_DGRAM) | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), len) != 0) {
      if (errno == ECONNREFUSED) {
        refused_ = true;
        return;
      }
      if (errno != EINPROGRESS) {
        closeSocket();
        return;
      }
      connecting_ = true;
      return;
    }
    if (stream_) {
      // Something listens there: the connection is not needed.
      closeSocket();
      listening_ = true;
      return;
    }
  }
  if (!stream_ && ::send(fd_, "", 0, MSG_DONTWAIT | MSG_NOSIGNAL) < 0 && errno == ECONNREFUSED) refused_ = true;
}

bool HostProbe::checkAnswer() {
  if (stream_) {
    if (!connecting_) return false;
    pollfd p{fd_, POLLOUT, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    int error = 0;
    socklen_t len = sizeof error;
    ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &len);
    closeSocket();
    listening_ = error == 0;
    return error == ECONNREFUSED;
  }
  // The refusal of a datagram comes back as the socket's error.
  char byte = 0;
  if (::recv(fd_, &byte, 1, MSG_DONTWAIT) < 0 && errno == ECONNREFUSED) return true;
  return false;
}

}  // namespace zk
