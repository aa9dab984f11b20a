#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace zk {

// Where an actor hands the events it must tell the other devices of a network game. The network
// hub implements it and registers itself in the Context; when none is registered the events go
// nowhere. `method` is the full method name ("zephyrkin.game.player_throw"), `payload` the
// message's data record.
class NetSender {
 public:
  virtual ~NetSender() = default;
  virtual void send(const std::string& method, nlohmann::ordered_json payload) = 0;
};

}  // namespace zk
