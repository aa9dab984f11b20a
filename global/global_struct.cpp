/*
 * Converts the game's records to JSON and back for the files that store them. Reading is tolerant:
 * Reader takes one key at a time, leaves the record's default where a value is missing or invalid,
 * and adds a line to the caller's issue list, which may be null. The record maps build on the
 * single records, and Archive builds on the maps, each level putting its key before the issues
 * from below. RankRecord is the exception, as it is refused whole on a single fault. The keys in
 * each to_json must match those in its from_json.
 */
#include "global/global_struct.h"

#include <fmt/format.h>

#include <cctype>
#include <cmath>
#include <nlohmann/json.hpp>

namespace zk {

// The lower-cased enum name is the scene's text form, so renaming a member changes the text that
// game_scene_from_name accepts.
std::string game_scene_name(GameScene scene) {
  std::string name(enum_name(scene));
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

// Searches by building each scene's name, so the two functions cannot drift apart. The match is
// case-sensitive, and the loop expects members numbered from 0 without gaps.
std::optional<GameScene> game_scene_from_name(std::string_view name) {
  for (int i = 0; i < enum_count<GameScene>(); ++i) {
    auto s = static_cast<GameScene>(i);
    if (game_scene_name(s) == name) return s;
  }
  return std::nullopt;
}

namespace {

// Accepts a number only if it is whole and within lo..hi, both ends included: 3 and 3.0 give 3,
// while 3.5 and the string "3" give nullopt.
template <class J>
std::optional<int64_t> whole_number(const J& j, int64_t lo, int64_t hi) {
  if (j.is_number_integer()) {
    if (j.is_number_unsigned()) {
      auto u = j.template get<uint64_t>();
      // Must come before the cast: 2^63 would turn into a negative number and could then pass a
      // range with a negative lower end.
      if (u > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
      auto v = static_cast<int64_t>(u);
      return v >= lo && v <= hi ? std::optional<int64_t>(v) : std::nullopt;
    }
    auto v = j.template get<int64_t>();
    return v >= lo && v <= hi ? std::optional<int64_t>(v) : std::nullopt;
  }
  if (j.is_number_float()) {
    double d = j.template get<double>();
    // The range test comes first so the conversion below is always defined.
    if (!std::isfinite(d) || d != std::floor(d)) return std::nullopt;
    // Out-of-range values are refused, not clamped.
    if (d < static_cast<double>(lo) || d > static_cast<double>(hi)) return std::nullopt;
    return static_cast<int64_t>(d);
  }
  return std::nullopt;
}

// Field readers: each takes the key from `j` when present and valid, else keeps `out` and notes why.
struct Reader {
  // Both members point at the caller's data, so a Reader must not outlive the JSON it reads.
  // Callers run require_object first, which turns a wrong type into one issue instead of a
  // "missing" for each key.
  const ordered_json& j;
  ReadIssues* issues;

  // The returned pointer leads into j itself; null means the issue is already noted, so callers
  // simply skip the field.
  const ordered_json* at(const char* key) {
    auto it = j.find(key);
    if (it == j.end()) {
      note(key, "missing");
      return nullptr;
    }
    return &*it;
  }
  void note(const char* key, std::string_view why) {
    // A null list means the caller does not want reasons; the defaults are still applied.
    if (issues) issues->push_back(fmt::format("{}: {}", key, why));
  }
  void text(const char* key, std::string& out) {
    if (auto* v = at(key)) {
      if (v->is_string())
        out = v->get<std::string>();
      else
        note(key, "not a string");
    }
  }
  void flag(const char* key, bool& out) {
    if (auto* v = at(key)) {
      if (v->is_boolean())
        out = v->get<bool>();
      else
        note(key, "not true or false");
    }
  }
  // The range is checked in 64 bits before the cast to T, so the caller must pass limits that fit
  // T.
  template <class T>
  void whole(const char* key, T& out, int64_t lo, int64_t hi) {
    if (auto* v = at(key)) {
      if (auto n = whole_number(*v, lo, hi))
        out = static_cast<T>(*n);
      else
        note(key, fmt::format("not a whole number in {}..{}", lo, hi));
    }
  }
  // Members are stored by number, and the check before the cast keeps unknown numbers out of the
  // enum. A smaller `last` narrows the choice to the leading members, as Archive and Progress do
  // for their scenes.
  template <class E>
  void enumeration(const char* key, E& out, int last = enum_count<E>() - 1) {
    if (auto* v = at(key)) {
      auto n = whole_number(*v, 0, last);
      if (n)
        out = static_cast<E>(*n);
      else
        note(key, fmt::format("not a member number in 0..{}", last));
    }
  }
};

bool require_object(const ordered_json& j, ReadIssues* issues) {
  if (j.is_object()) return true;
  if (issues) issues->push_back(fmt::format("not an object but {}", j.type_name()));
  return false;
}

// Upper limit for balloons, boss lives and boss health, which are read without a game limit of
// their own.
constexpr int64_t kMaxCount = INT32_MAX;

// Nested issues get the key they came from in front.
void prefix_issues(ReadIssues* issues, size_t from, const std::string& where) {
  if (!issues) return;
  // `from` is the list's size before the nested read, so earlier issues stay untouched. For a
  // player "p1", "lives: missing" becomes "p1/lives: missing" in the map reader and
  // "players/p1/lives: missing" in Archive.
  for (size_t i = from; i < issues->size(); ++i) (*issues)[i] = where + "/" + (*issues)[i];
}

}  // namespace

std::optional<int64_t> json_whole_number(const ordered_json& j, int64_t lo, int64_t hi) {
  return whole_number(j, lo, hi);
}
// ordered_json and json are different types, so each needs its own overload over the shared
// template.
std::optional<int64_t> json_whole_number(const nlohmann::json& j, int64_t lo, int64_t hi) {
  return whole_number(j, lo, hi);
}

// Enums go out as plain numbers, so renumbering PlayerType or CharacterType changes what stored
// records mean.
ordered_json PlayerInfo::to_json() const {
  ordered_json j;
  j["client_id"] = client_id;
  j["player_type"] = to_int(player_type);
  j["character_type"] = to_int(character_type);
  j["is_bot"] = is_bot;
  j["lives"] = lives;
  j["balloons"] = balloons;
  j["throwables"] = throwables;
  j["score"] = score;
  return j;
}

// A player is returned in any case; a bad field keeps its default, and only the issue list tells
// the caller so.
PlayerInfo PlayerInfo::from_json(const ordered_json& j, ReadIssues* issues) {
  PlayerInfo p;
  if (!require_object(j, issues)) return p;
  Reader r{j, issues};
  r.text("client_id", p.client_id);
  r.enumeration("player_type", p.player_type);
  r.enumeration("character_type", p.character_type);
  r.flag("is_bot", p.is_bot);
  r.whole("lives", p.lives, 0, kMaxPlayerLives);
  r.whole("balloons", p.balloons, 0, kMaxCount);
  r.whole("throwables", p.throwables, 0, kMaxThrowableNum);
  r.whole("score", p.score, 0, kMaxPlayerScore);
  return p;
}

ordered_json MonsterInfo::to_json() const {
  ordered_json j;
  j["monster_id"] = monster_id;
  j["monster_type"] = to_int(monster_type);
  return j;
}

MonsterInfo MonsterInfo::from_json(const ordered_json& j, ReadIssues* issues) {
  MonsterInfo m;
  if (!require_object(j, issues)) return m;
  Reader r{j, issues};
  r.text("monster_id", m.monster_id);
  r.enumeration("monster_type", m.monster_type);
  return m;
}

ordered_json BossInfo::to_json() const {
  ordered_json j;
  j["boss_id"] = boss_id;
  j["lives"] = lives;
  j["health"] = health;
  return j;
}

BossInfo BossInfo::from_json(const ordered_json& j, ReadIssues* issues) {
  BossInfo b;
  if (!require_object(j, issues)) return b;
  Reader r{j, issues};
  r.text("boss_id", b.boss_id);
  r.whole("lives", b.lives, 0, kMaxCount);
  r.whole("health", b.health, 0, kMaxCount);
  return b;
}

namespace {

// Records keyed by id, in file order; an entry that is not an object is dropped.
template <class Map, class Record>
ordered_json record_map_to_json(const Map& m) {
  // An empty map must be written as {}, since a null would fail require_object when read back.
  ordered_json j = ordered_json::object();
  for (const auto& [id, r] : m) j[id] = r.to_json();
  return j;
}

template <class Map, class Record>
Map record_map_from_json(const ordered_json& j, ReadIssues* issues) {
  Map m;
  if (!require_object(j, issues)) return m;
  for (const auto& [id, value] : j.items()) {
    size_t before = issues ? issues->size() : 0;
    if (!value.is_object()) {
      // This text already names the id, so the entry skips the prefixing below.
      if (issues) issues->push_back(fmt::format("{}: not an object, dropped", id));
      continue;
    }
    // An object with bad fields still gets its entry, filled with defaults where needed.
    m[id] = Record::from_json(value, issues);
    prefix_issues(issues, before, id);
  }
  return m;
}

}  // namespace

ordered_json player_info_map_to_json(const PlayerInfoMap& m) {
  return record_map_to_json<PlayerInfoMap, PlayerInfo>(m);
}

PlayerInfoMap player_info_map_from_json(const ordered_json& j, ReadIssues* issues) {
  return record_map_from_json<PlayerInfoMap, PlayerInfo>(j, issues);
}

ordered_json monster_info_map_to_json(const MonsterInfoMap& m) {
  return record_map_to_json<MonsterInfoMap, MonsterInfo>(m);
}

MonsterInfoMap monster_info_map_from_json(const ordered_json& j, ReadIssues* issues) {
  return record_map_from_json<MonsterInfoMap, MonsterInfo>(j, issues);
}

ordered_json SettingRecord::to_json() const {
  ordered_json j;
  j["sync_fps"] = sync_fps;
  j["full_screen"] = full_screen;
  j["music"] = music;
  j["cutscene"] = cutscene;
  j["gamepad"] = gamepad;
  j["language"] = language;
  return j;
}

SettingRecord SettingRecord::from_json(const ordered_json& j, ReadIssues* issues) {
  SettingRecord s;
  if (!require_object(j, issues)) return s;
  Reader r{j, issues};
  r.whole("sync_fps", s.sync_fps, kMinSyncFps, kMaxSyncFps);
  r.flag("full_screen", s.full_screen);
  r.flag("music", s.music);
  r.flag("cutscene", s.cutscene);
  r.flag("gamepad", s.gamepad);
  // Reading into a copy keeps an unsupported code out of the record: "fr" is noted and s.language
  // stays at its default.
  std::string language = s.language;
  r.text("language", language);
  if (language == LanguageZH || language == LanguageEN)
    s.language = language;
  else
    r.note("language", "neither \"zh\" nor \"en\"");
  return s;
}

ordered_json Archive::to_json() const {
  ordered_json j;
  j["archive_id"] = archive_id;
  j["is_network_game"] = is_network_game;
  j["game_mode"] = to_int(game_mode);
  j["game_level"] = to_int(game_level);
  j["game_snapshot"] = game_snapshot;
  j["players"] = player_info_map_to_json(players);
  j["monsters"] = monster_info_map_to_json(monsters);
  j["total_duration"] = total_duration;
  j["update_time"] = update_time;
  return j;
}

// Damage in one part does not stop the rest from being read, so a caller that needs a complete
// archive has to look at the issues.
Archive Archive::from_json(const ordered_json& j, ReadIssues* issues) {
  Archive a;
  if (!require_object(j, issues)) return a;
  Reader r{j, issues};
  r.text("archive_id", a.archive_id);
  r.flag("is_network_game", a.is_network_game);
  r.enumeration("game_mode", a.game_mode);
  // An archive resumes a playable scene only.
  r.enumeration("game_level", a.game_level, to_int(GameScene::LEVEL_ENDLESS));
  r.text("game_snapshot", a.game_snapshot);
  if (auto* v = r.at("players")) {
    // With a null list the count is 0 and unused, because prefix_issues returns at once.
    size_t before = issues ? issues->size() : 0;
    a.players = player_info_map_from_json(*v, issues);
    prefix_issues(issues, before, "players");
  }
  if (auto* v = r.at("monsters")) {
    size_t before = issues ? issues->size() : 0;
    a.monsters = monster_info_map_from_json(*v, issues);
    prefix_issues(issues, before, "monsters");
  }
  r.whole("total_duration", a.total_duration, 0, kMaxTotalDuration);
  r.text("update_time", a.update_time);
  return a;
}

ordered_json Progress::to_json() const {
  ordered_json j;
  j["game_max_level"] = to_int(game_max_level);
  j["game_plus"] = game_plus;
  return j;
}

Progress Progress::from_json(const ordered_json& j, ReadIssues* issues) {
  Progress p;
  if (!require_object(j, issues)) return p;
  Reader r{j, issues};
  // Scenes numbered after LEVEL_TAIL are refused here, and the level keeps its default.
  r.enumeration("game_max_level", p.game_max_level, to_int(GameScene::LEVEL_TAIL));
  r.flag("game_plus", p.game_plus);
  return p;
}

ordered_json RankRecord::to_json() const {
  ordered_json j;
  j["total_duration"] = total_duration;
  j["total_score"] = total_score;
  j["record_time"] = record_time;
  return j;
}

// A row with a default in place of a lost value would be a false result, so any missing or invalid
// field gives nullopt.
std::optional<RankRecord> RankRecord::from_json(const ordered_json& j, ReadIssues* issues) {
  if (!require_object(j, issues)) return std::nullopt;
  // The separate list lets the verdict rest on this record alone, even when the caller passes null
  // or a list that already holds issues.
  ReadIssues mine;
  RankRecord rec;
  Reader r{j, &mine};
  r.whole("total_duration", rec.total_duration, 0, kMaxTotalDuration);
  // The highest team total is every seat at the single player's cap, the same cap PlayerInfo puts
  // on a score.
  r.whole("total_score", rec.total_score, 0, kMaxMultiplayerNum * kMaxPlayerScore);
  r.text("record_time", rec.record_time);
  if (issues) issues->insert(issues->end(), mine.begin(), mine.end());
  if (!mine.empty()) return std::nullopt;
  return rec;
}

}  // namespace zk
