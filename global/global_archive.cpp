#include "global/global_archive.h"

#include <charconv>
#include <filesystem>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "global/global_util.h"

namespace zk {

namespace {

// Archives carry the players and monsters of a game: a few kilobytes each, a few levels deep.
constexpr GlobalUtil::JsonLimits kArchiveFileLimits{size_t{16} << 20, 16};

ordered_json table_to_json(const ArchiveTotal& table) {
  ordered_json j = ordered_json::object();
  for (size_t i = 0; i < table.size(); ++i) j[std::to_string(i)] = table[i].to_json();
  return j;
}

std::optional<size_t> index_of(const std::string& id, size_t size) {
  size_t v = 0;
  auto [end, ec] = std::from_chars(id.data(), id.data() + id.size(), v);
  // Only the canonical decimal form names an archive ("1", not "01" or "+1").
  if (ec != std::errc() || end != id.data() + id.size() || std::to_string(v) != id || v >= size)
    return std::nullopt;
  return v;
}

}  // namespace

GlobalArchive::GlobalArchive(const std::string& data_dir, const GlobalUtil& util)
    : dir_(files::join(files::user_data_dir(data_dir), kArchiveDir)),
      path_(files::join(files::user_data_dir(data_dir), kArchiveFilePath)),
      util_(util) {}

bool GlobalArchive::isOwnSnapshotPath(const std::string& path) const {
  namespace fs = std::filesystem;
  fs::path p = fs::path(path).lexically_normal();
  std::string name = p.filename().string();
  return p.is_absolute() && p.parent_path() == fs::path(dir_).lexically_normal() &&
         name.size() > 13 && name.rfind("snapshot_", 0) == 0 && name.ends_with(".png");
}

void GlobalArchive::renumber() {
  for (size_t i = 0; i < archive_total.size(); ++i) archive_total[i].archive_id = std::to_string(i);
}

const Archive* GlobalArchive::findArchive(const std::string& archive_id) const {
  auto i = index_of(archive_id, archive_total.size());
  return i ? &archive_total[*i] : nullptr;
}

void GlobalArchive::loadArchive() {
  log("GlobalAchive loadArchive");
  if (!files::is_directory(dir_)) {
    log("GlobalAchive archive dir not exist, create the dir: {}", dir_);
    std::string error;
    if (!files::make_dirs(dir_, &error)) log("GlobalAchive create the dir failed, error: {}", error);
  }
  // A save cut short leaves its temporary files: the table's and the pictures' own.
  for (const std::string& name : files::remove_stale_files(dir_, [](std::string_view n) {
         bool picture_part = n.starts_with("snapshot_") && (n.ends_with(".png.part") || n.ends_with(".png.part.tmp"));
         return picture_part || files::is_atomic_temp_name(n);
       }))
    log("GlobalAchive loadArchive, removed what a cut-short save left: {}", name);
  auto file = GlobalUtil::ReadJsonFile(path_, kArchiveFileLimits);
  if (file.state == GlobalUtil::JsonFile::State::kMissing) {
    log("GlobalAchive loadArchive file not exist, maybe the first launch");
    return;
  }
  ReadIssues issues;
  ArchiveTotal table;
  if (file.state == GlobalUtil::JsonFile::State::kDamaged) {
    issues.push_back(file.problem);
  } else if (!file.json.is_object()) {
    issues.push_back(fmt::format("not an object but {}", file.json.type_name()));
  } else {
    for (const auto& [key, value] : file.json.items()) {
      if (!value.is_object()) {
        issues.push_back(fmt::format("archive {}: not an object, dropped", key));
        continue;
      }
      ReadIssues mine;
      Archive a = Archive::from_json(value, &mine);
      std::string expected = std::to_string(table.size());
      if (key != expected || a.archive_id != expected)
        mine.push_back(fmt::format("key {} and archive_id {} renumbered to {}", key, a.archive_id, expected));
      if (!a.game_snapshot.empty() && !isOwnSnapshotPath(a.game_snapshot)) {
        // A data directory that was moved or restored keeps its pictures under their names: the
        // picture is looked for by its file name in this archive directory, and only there.
        std::string here = files::join(dir_, std::filesystem::path(a.game_snapshot).filename().string());
        if (isOwnSnapshotPath(here)) {
          log("GlobalAchive loadArchive, archive {} picture found here: {}", key, here);
          a.game_snapshot = here;
        } else {
          mine.push_back(fmt::format("game_snapshot {} is not a picture of the archive directory, cleared",
                                     a.game_snapshot));
          a.game_snapshot.clear();
        }
      }
      for (auto& m : mine) issues.push_back(fmt::format("archive {}: {}", key, m));
      a.archive_id = expected;
      table.push_back(std::move(a));
    }
  }
  archive_total = std::move(table);
  if (!issues.empty() && util_.SetAsideDamagedFile(path_, "GlobalAchive loadArchive", issues))
    GlobalUtil::WriteJsonFile(path_, table_to_json(archive_total), "GlobalAchive loadArchive write");
  log("GlobalAchive loadArchive file success, archive_total: {}",
      GlobalUtil::ShortText(GlobalUtil::DumpJson(table_to_json(archive_total))));
}

void GlobalArchive::addArchive() {
  log("GlobalAchive addArchive");
  std::string id = std::to_string(archive_total.size());
  current_archive.archive_id = id;
  // Two games begun within one second would share a name; a suffix keeps each picture its own.
  std::string stamp = util_.GetNowFormatDateTime();
  std::string path = files::join(dir_, "snapshot_" + stamp + ".png");
  auto taken = [this](const std::string& p) {
    for (const auto& a : archive_total)
      if (a.game_snapshot == p) return true;
    return false;
  };
  for (int n = 2; taken(path); ++n) path = files::join(dir_, fmt::format("snapshot_{}_{}.png", stamp, n));
  current_archive.game_snapshot = path;
  archive_total.push_back(current_archive);
}

void GlobalArchive::updateCurrentArchive(const ArchiveGameState& state) {
  log("GlobalAchive updateCurrentArchive");
  current_archive.is_network_game = state.is_network_game;
  current_archive.game_mode = state.game_mode;
  current_archive.game_level = state.game_level;
  current_archive.players = state.players;
  current_archive.monsters = state.monsters;
  current_archive.total_duration = state.total_duration;
  current_archive.update_time = util_.GetNowFormatDateTime();
  if (auto i = index_of(current_archive.archive_id, archive_total.size())) {
    archive_total[*i] = current_archive;
    return;
  }
  // Not in the table (never added, or the table was reloaded shorter): keep the ids contiguous.
  std::string id = std::to_string(archive_total.size());
  log("GlobalAchive updateCurrentArchive, archive_id {} not in the table, stored as {}",
      current_archive.archive_id, id);
  current_archive.archive_id = id;
  archive_total.push_back(current_archive);
}

bool GlobalArchive::saveArchive(bool refresh, Vec2 snapshot_scale) {
  log("GlobalAchive saveArchive");
  if (refresh) saveSnapshot(snapshot_scale);
  std::string text;
  if (!GlobalUtil::WriteJsonFile(path_, table_to_json(archive_total), "GlobalAchive saveArchive file", &text))
    return false;
  log("GlobalAchive saveArchive file success, text: {}", GlobalUtil::ShortText(text));
  return true;
}

bool GlobalArchive::saveSnapshot(Vec2 snapshot_scale) {
  if (!isOwnSnapshotPath(current_archive.game_snapshot)) {
    log("GlobalAchive saveArchive snapshot skipped, game_snapshot: {}", current_archive.game_snapshot);
    return false;
  }
  return util_.SaveGameSnapshot(current_archive.game_snapshot, snapshot_scale);
}

ArchiveGameState GlobalArchive::applyCurrentArchive() const {
  log("GlobalAchive applyCurrentArchive");
  return {current_archive.is_network_game, current_archive.game_mode, current_archive.game_level,
          current_archive.players,         current_archive.monsters,  current_archive.total_duration};
}

void GlobalArchive::removeArchive(const std::string& archive_index) {
  log("GlobalAchive removeArchive, archive_index: {}", archive_index);
  if (auto i = index_of(archive_index, archive_total.size())) {
    const std::string& picture = archive_total[*i].game_snapshot;
    if (isOwnSnapshotPath(picture)) {
      files::remove_file(picture);  // a picture that was never written is fine
    } else if (!picture.empty()) {
      log("GlobalAchive removeArchive, snapshot left alone: {}", picture);
    }
    archive_total.erase(archive_total.begin() + static_cast<std::ptrdiff_t>(*i));
  }
  renumber();
}

}  // namespace zk
