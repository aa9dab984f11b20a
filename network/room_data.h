#pragma once

#include <optional>
#include <string>

#include "engine/core/ordered_map.h"
#include "global/global_struct.h"
#include "network/net_record.h"

namespace zk {

// A seat of a room or a local game.
struct PlayerPickData {
  std::string client_id;
  PlayerType player_type = PlayerType::P1;
  CharacterType character_type = CharacterType::BEAR;
  bool is_room_host = false;
  bool is_bot = false;

  static constexpr auto fields() {
    using T = PlayerPickData;
    return std::tuple{net_record::field("client_id", &T::client_id),
                      net_record::field("player_type", &T::player_type),
                      net_record::field("character_type", &T::character_type),
                      net_record::field("is_room_host", &T::is_room_host),
                      net_record::field("is_bot", &T::is_bot)};
  }
  // from_json gives nothing when a key is missing or out of range (`issues` says which).
  ZK_NET_RECORD(PlayerPickData)
};

// The room this device hosts or has joined.
struct RoomInfoData {
  std::string ip;
  int port = 0;
  std::string room_title;
  int player_num = 0;
  bool cutscene = true;
  std::optional<GameMode> game_mode;  // once the host has opened the room
  // Whether players burst each other's balloons; a room of a game from before the choice plays
  // with it on.
  bool friendly_fire = true;

  // "cutscene" and "game_mode" may be absent on the way in: a discovery reply carries neither.
  static constexpr auto fields() {
    using T = RoomInfoData;
    return std::tuple{net_record::field("ip", &T::ip, 0, net_limits::kMaxAddressBytes),
                      net_record::field("port", &T::port, 0, 65535),
                      net_record::field("room_title", &T::room_title),
                      net_record::field("player_num", &T::player_num, 0, kMaxMultiplayerNum),
                      net_record::field("cutscene", &T::cutscene, net_record::kOptionalKey),
                      net_record::field("game_mode", &T::game_mode, net_record::kOptionalKey),
                      net_record::field("friendly_fire", &T::friendly_fire, net_record::kOptionalKey)};
  }
  ZK_NET_RECORD(RoomInfoData)
};

using PlayerPickMap = OrderedMap<std::string, PlayerPickData>;  // client id -> seat

}  // namespace zk
