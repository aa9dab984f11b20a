#include "network/room_data.h"

#include <nlohmann/json.hpp>

namespace zk {
namespace {

bool read_string(const ordered_json& j, const char* key, std::string& out, ReadIssues* issues) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) {
    if (issues) issues->push_back(std::string(key) + ": missing or not text");
    return false;
  }
  out = it->get<std::string>();
  return true;
}

bool read_bool(const ordered_json& j, const char* key, bool& out, ReadIssues* issues) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_boolean()) {
    if (issues) issues->push_back(std::string(key) + ": missing or not a flag");
    return false;
  }
  out = it->get<bool>();
  return true;
}

bool read_int(const ordered_json& j, const char* key, int64_t lo, int64_t hi, int& out,
              ReadIssues* issues) {
  auto it = j.find(key);
  std::optional<int64_t> v;
  if (it != j.end()) v = json_whole_number(*it, lo, hi);
  if (!v) {
    if (issues) issues->push_back(std::string(key) + ": missing or out of range");
    return false;
  }
  out = static_cast<int>(*v);
  return true;
}

template <class E>
bool read_enum(const ordered_json& j, const char* key, E& out, ReadIssues* issues) {
  int n = 0;
  if (!read_int(j, key, 0, enum_count<E>() - 1, n, issues)) return false;
  out = static_cast<E>(n);
  return true;
}

}  // namespace

ordered_json PlayerPickData::to_json() const {
  ordered_json j;
  j["client_id"] = client_id;
  j["player_type"] = to_int(player_type);
  j["character_type"] = to_int(character_type);
  j["is_room_host"] = is_room_host;
  j["is_bot"] = is_bot;
  return j;
}

std::optional<PlayerPickData> PlayerPickData::from_json(const ordered_json& j, ReadIssues* issues) {
  if (!j.is_object()) {
    if (issues) issues->push_back("seat: not an object");
    return std::nullopt;
  }
  PlayerPickData p;
  bool ok = read_string(j, "client_id", p.client_id, issues);
  ok = read_enum(j, "player_type", p.player_type, issues) && ok;
  ok = read_enum(j, "character_type", p.character_type, issues) && ok;
  ok = read_bool(j, "is_room_host", p.is_room_host, issues) && ok;
  ok = read_bool(j, "is_bot", p.is_bot, issues) && ok;
  if (!ok) return std::nullopt;
  return p;
}

ordered_json RoomInfoData::to_json() const {
  ordered_json j;
  j["ip"] = ip;
  j["port"] = port;
  j["room_title"] = room_title;
  j["player_num"] = player_num;
  j["cutscene"] = cutscene;
  if (game_mode) j["game_mode"] = to_int(*game_mode);
  return j;
}

std::optional<RoomInfoData> RoomInfoData::from_json(const ordered_json& j, ReadIssues* issues) {
  if (!j.is_object()) {
    if (issues) issues->push_back("room_info: not an object");
    return std::nullopt;
  }
  RoomInfoData r;
  bool ok = read_string(j, "ip", r.ip, issues);
  ok = read_int(j, "port", 0, 65535, r.port, issues) && ok;
  ok = read_string(j, "room_title", r.room_title, issues) && ok;
  ok = read_int(j, "player_num", 0, kMaxMultiplayerNum, r.player_num, issues) && ok;
  // "cutscene" and "game_mode" are optional on the way in: a discovery reply carries neither.
  if (j.contains("cutscene")) ok = read_bool(j, "cutscene", r.cutscene, issues) && ok;
  if (j.contains("game_mode")) {
    GameMode m{};
    if (read_enum(j, "game_mode", m, issues))
      r.game_mode = m;
    else
      ok = false;
  }
  if (!ok) return std::nullopt;
  return r;
}

}  // namespace zk
