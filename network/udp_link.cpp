#include "network/udp_link.h"

#include <charconv>
#include <random>

#include "engine/core/log.h"

namespace zk {

namespace {

// "<session>:<n>" at the start of `s` (after the tag letter); the rest after '|' for events.
bool parse_number_pair(std::string_view s, uint64_t& session, uint64_t& n, size_t& end) {
  auto r1 = std::from_chars(s.data(), s.data() + s.size(), session);
  if (r1.ec != std::errc{} || r1.ptr == s.data() + s.size() || *r1.ptr != ':') return false;
  auto r2 = std::from_chars(r1.ptr + 1, s.data() + s.size(), n);
  if (r2.ec != std::errc{} || n == 0) return false;
  end = static_cast<size_t>(r2.ptr - s.data());
  return true;
}

}  // namespace

UdpLinks::UdpLinks() {
  std::random_device rd;
  session_ = (static_cast<uint64_t>(rd()) << 20) ^ rd();
  if (session_ == 0) session_ = 1;
}

uint64_t UdpLinks::nextSession() {
  // A restarted device, and a link begun anew, start a numbering the far end recognises as new.
  session_ = session_ * 6364136223846793005ull + 1442695040888963407ull;
  return (session_ >> 1) | 1u;
}

UdpLinks::Link& UdpLinks::link(int id) {
  Link& l = links_[id];
  if (l.out_session == 0) l.out_session = nextSession();
  return l;
}

bool UdpLinks::send(UdpPeer& peer, int link, const std::string& ip, int port, const NetMessage& msg,
                    double now) {
  return sendText(peer, link, ip, port, msg, msg.to_text(), now);
}

bool UdpLinks::sendText(UdpPeer& peer, int link, const std::string& ip, int port, const NetMessage& msg,
                        const std::string& text, double now) {
  Link& l = this->link(link);
  l.peer = &peer;
  l.ip = ip;
  l.port = port;
  // Level state and heartbeats are fire and forget: a newer one follows soon.
  if (msg.method == API_SYNC_LEVEL_STATE || msg.method == API_HEARTBEAT) return peer.Send(ip, port, text);
  if (l.unacked.size() >= kMaxUnacked) {
    log("UdpLinks link {} gave up: {} events unanswered", link, l.unacked.size());
    l.unacked.clear();
    return false;
  }
  uint64_t n = ++l.next_out;
  std::string frame = "R" + std::to_string(l.out_session) + ":" + std::to_string(n) + "|" + text;
  bool ok = peer.Send(ip, port, frame);
  l.unacked[n] = Pending{std::move(frame), now, 1};
  return ok;
}

void UdpLinks::receive(UdpPeer& peer, int link, const UdpSender& from, const std::string& datagram,
                       std::vector<std::string>& bodies, bool follow_restarts) {
  if (datagram.empty()) return;
  Link& l = this->link(link);
  if (!l.peer) {
    l.peer = &peer;
    l.ip = from.ip;
    l.port = from.port;
  }
  char tag = datagram[0];
  if (tag == '{') {
    bodies.push_back(datagram);
    return;
  }
  std::string_view rest(datagram);
  rest.remove_prefix(1);
  uint64_t session = 0;
  uint64_t n = 0;
  size_t end = 0;
  if (!parse_number_pair(rest, session, n, end)) return;
  if (tag == 'A') {
    if (session == l.out_session) l.unacked.erase(n);
    return;
  }
  if (tag != 'R' || end >= rest.size() || rest[end] != '|') return;
  peer.Send(from.ip, from.port, "A" + std::to_string(session) + ":" + std::to_string(n));
  if (session != l.their_session) {
    // A new numbering from the far end (it started again, or began this link anew). A numbering
    // that begins here starts at 1: what came first may only have been lost on the way, and is
    // waited for. One far into its count was begun before this end listened: it goes on from here.
    if (follow_restarts && l.their_session != 0 && n <= kFreshSessionCount) renumber(l);
    l.their_session = session;
    l.delivered = n <= kFreshSessionCount ? 0 : n - 1;
    l.held_back.clear();
  }
  if (n <= l.delivered || l.held_back.count(n)) return;  // a repeat
  if (n != l.delivered + 1) {
    if (l.held_back.size() < kMaxHeldBack) l.held_back.emplace(n, std::string(rest.substr(end + 1)));
    return;
  }
  bodies.emplace_back(rest.substr(end + 1));
  l.delivered = n;
  for (auto it = l.held_back.begin(); it != l.held_back.end() && it->first == l.delivered + 1;) {
    bodies.push_back(std::move(it->second));
    l.delivered = it->first;
    it = l.held_back.erase(it);
  }
}

void UdpLinks::renumber(Link& l) {
  // The far end would take this end's next number, far into the old count, as following events it
  // never heard, and wait for them for good.
  l.out_session = nextSession();
  l.next_out = 0;
  std::map<uint64_t, Pending> renumbered;
  for (auto& [n, p] : l.unacked) {
    const size_t bar = p.frame.find('|');
    uint64_t m = ++l.next_out;
    Pending q{"R" + std::to_string(l.out_session) + ":" + std::to_string(m) + p.frame.substr(bar), 0.0, 1};
    renumbered.emplace(m, std::move(q));
  }
  l.unacked = std::move(renumbered);
  log("UdpLinks the far end began its link anew: this end's {} unanswered events numbered anew", l.unacked.size());
}

void UdpLinks::resend(double now) {
  for (auto& [link, l] : links_) {
    if (!l.peer || l.unacked.empty()) continue;
    for (auto it = l.unacked.begin(); it != l.unacked.end();) {
      Pending& p = it->second;
      if (now - p.last_sent < kResendSeconds) {
        ++it;
        continue;
      }
      if (p.tries >= kMaxTries) {
        log("UdpLinks link {} dropped event {} after {} tries", link, it->first, p.tries);
        it = l.unacked.erase(it);
        continue;
      }
      l.peer->Send(l.ip, l.port, p.frame);
      p.last_sent = now;
      ++p.tries;
      ++it;
    }
  }
}

void UdpLinks::forget(int link) { links_.erase(link); }

void UdpLinks::clear() { links_.clear(); }

size_t UdpLinks::unacked(int link) const {
  auto it = links_.find(link);
  return it == links_.end() ? 0 : it->second.unacked.size();
}

}  // namespace zk
