/*
 * Loads, raises and saves the story progress record. Loading repairs a damaged file by keeping the
 * fields that read and writing them back once the old file is set aside. updateProgress changes
 * memory only, so a caller must follow it with saveProgress to keep the gain.
 */
#include "global/global_progress.h"

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "global/global_util.h"

namespace zk {

namespace {
constexpr GlobalUtil::JsonLimits kProgressFileLimits{size_t{4} << 10, 4};
}  // namespace

GlobalProgress::GlobalProgress(const std::string& data_dir, const GlobalUtil& util)
    : path_(files::join(files::user_data_dir(data_dir), kProgressFilePath)), util_(util) {}

void GlobalProgress::loadProgress() {
  log("GlobalProgress loadProgress");
  auto file = GlobalUtil::ReadJsonFile(path_, kProgressFileLimits);
  // The record in memory stays as it is when there is no file, whereas an unreadable file resets
  // it below.
  if (file.state == GlobalUtil::JsonFile::State::kMissing) {
    log("GlobalProgress loadProgress file not exist");
    return;
  }
  ReadIssues issues;
  if (file.state == GlobalUtil::JsonFile::State::kDamaged) {
    issues.push_back(file.problem);
    progress = Progress{};
  } else {
    progress = Progress::from_json(file.json, &issues);
  }
  // The salvaged record is written back at once, so the next start does not lose it.
  if (!issues.empty() && util_.SetAsideDamagedFile(path_, "GlobalProgress loadProgress", issues))
    GlobalUtil::WriteJsonFile(path_, progress.to_json(), "GlobalProgress loadProgress write");
  log("GlobalProgress loadProgress success, progress: {}",
      GlobalUtil::ShortText(GlobalUtil::DumpJson(progress.to_json())));
}

bool GlobalProgress::saveProgress() {
  log("GlobalProgress saveProgress");
  std::string text;
  if (!GlobalUtil::WriteJsonFile(path_, progress.to_json(), "GlobalProgress saveProgress", &text))
    return false;
  log("GlobalProgress saveProgress success, text: {}", GlobalUtil::ShortText(text));
  return true;
}

void GlobalProgress::updateProgress(GameScene cur_game_level, bool game_finished) {
  // This guard comes before both updates, so a finished game in a non-story scene does not set
  // game_plus either.
  if (!is_story_scene(cur_game_level)) return;
  // Scenes are compared by enum number, so the order of GameScene decides what counts as further.
  // Replaying an earlier level leaves the maximum alone.
  if (to_int(cur_game_level) > to_int(progress.game_max_level)) progress.game_max_level = cur_game_level;
  if (game_finished) progress.game_plus = true;
}

}  // namespace zk
