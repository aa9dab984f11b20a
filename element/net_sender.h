#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "network/net_message.h"

namespace zk {

// Where an actor or a level hands what it must tell the other devices of a network game. The
// network hub implements it and registers itself in the Context; when none is registered the
// messages go nowhere.
class NetSender {
 public:
  virtual ~NetSender() = default;

  // A message of the catalogue: an API_ method with its payload record.
  template <class P>
    requires net_record::Record<P>
  void send(std::string_view method, const P& payload) {
    sendMessage(NetMessage(method, payload));
  }

  // The whole message. The default hands it on as method and raw payload.
  virtual void sendMessage(const NetMessage& message) { send(message.method, message.data); }

  // `method` is the full method name ("zephyrkin.game.player_throw"), `payload` the message's
  // data record as JSON. Kept for senders that build the payload by hand.
  virtual void send(const std::string& method, nlohmann::ordered_json payload) = 0;
};

}  // namespace zk
