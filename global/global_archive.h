#pragma once

#include <string>

#include "global/global_struct.h"

namespace zk {

class GlobalUtil;

// What an archive carries of the game in progress (the workflow's fields of the same names).
struct ArchiveGameState {
  bool is_network_game = false;
  GameMode game_mode = GameMode::STORY;
  GameScene game_level = GameScene::LEVEL0;
  PlayerInfoMap players;    // the workflow's player_info_map
  MonsterInfoMap monsters;  // the workflow's monster_info_map
  int64_t total_duration = 0;
};

// The save archives: "archive/game_save.json" in the per-user data directory holds every archive,
// and each archive has a picture "snapshot_<date-time>.png" beside it.
class GlobalArchive {
 public:
  GlobalArchive(const std::string& data_dir, const GlobalUtil& util);

  // In the order added; the archive at position i has the id std::to_string(i).
  ArchiveTotal archive_total;
  // The game being played or about to be resumed; the lobby replaces it with a copy of the chosen
  // archive.
  Archive current_archive;

  // Replaces the table from the file (a missing file leaves it as it is). A damaged file is moved
  // aside; intact archives and keys are kept, ids renumbered, unsafe picture paths cleared.
  void loadArchive();
  // A new game: gives the current archive the next id and a picture name, and adds a copy.
  void addArchive();
  // Copies the game's state into the current archive, stamps it, and stores a copy in the table.
  void updateCurrentArchive(const ArchiveGameState& state);
  // Writes the table; with `refresh` first captures a fresh picture of `snapshot_scale` pixels.
  bool saveArchive(bool refresh = true, Vec2 snapshot_scale = kArchiveSnapshotSize);
  // Captures the last drawn frame as the current archive's picture (only into the archive
  // directory); false when nothing was written.
  bool saveSnapshot(Vec2 snapshot_scale = kArchiveSnapshotSize);
  // The current archive's state, for the workflow to take over when a saved game is resumed.
  ArchiveGameState applyCurrentArchive() const;
  // Deletes an archive and its picture, then renumbers the rest (pictures keep their names). The
  // caller then writes the table with saveArchive(false).
  void removeArchive(const std::string& archive_index);

  const Archive* findArchive(const std::string& archive_id) const;
  std::string archiveDir() const { return dir_; }
  std::string filePath() const { return path_; }
  // A picture path this archive may write and delete: "snapshot_*.png" directly in the archive
  // directory. Paths read back from the file are checked against this.
  bool isOwnSnapshotPath(const std::string& path) const;

 private:
  void renumber();

  std::string dir_;
  std::string path_;
  const GlobalUtil& util_;
};

}  // namespace zk
