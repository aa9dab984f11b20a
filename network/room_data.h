#pragma once

#include <optional>
#include <string>

#include "engine/core/ordered_map.h"
#include "global/global_struct.h"

namespace zk {

// A seat of a room or a local game.
struct PlayerPickData {
  std::string client_id;
  PlayerType player_type = PlayerType::P1;
  CharacterType character_type = CharacterType::BEAR;
  bool is_room_host = false;
  bool is_bot = false;

  ordered_json to_json() const;
  // Nothing when a field is missing or out of range (`issues` says which).
  static std::optional<PlayerPickData> from_json(const ordered_json& j, ReadIssues* issues = nullptr);
  bool operator==(const PlayerPickData&) const = default;
};

// The room this device hosts or has joined.
struct RoomInfoData {
  std::string ip;
  int port = 0;
  std::string room_title;
  int player_num = 0;
  bool cutscene = true;
  std::optional<GameMode> game_mode;  // once the host has opened the room

  ordered_json to_json() const;
  static std::optional<RoomInfoData> from_json(const ordered_json& j, ReadIssues* issues = nullptr);
  bool operator==(const RoomInfoData&) const = default;
};

using PlayerPickMap = OrderedMap<std::string, PlayerPickData>;  // client id -> seat

}  // namespace zk
