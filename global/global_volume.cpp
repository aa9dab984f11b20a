/*
 * Keeps the music and effects levels as whole percentages, stores them in a small JSON file and
 * passes them to the audio device. Loading begins from the defaults, takes over what the file
 * gives, repairs a damaged file and then applies the result. saveVolume and applyVolume do not
 * call each other, so a level changed later needs both to be stored and heard.
 */
#include "global/global_volume.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_device.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "global/global_struct.h"
#include "global/global_util.h"

namespace zk {

namespace {
constexpr GlobalUtil::JsonLimits kVolumeFileLimits{size_t{4} << 10, 4};
}  // namespace

GlobalVolume::GlobalVolume(const std::string& data_dir, const GlobalUtil& util, AudioDevice* audio)
    : path_(files::join(files::user_data_dir(data_dir), kVolumeFilePath)), util_(util), audio_(audio) {}

void GlobalVolume::loadVolume() {
  log("GlobalVolume loadVolume");
  music = effects = kDefaultVolume;
  auto file = GlobalUtil::ReadJsonFile(path_, kVolumeFileLimits);
  ReadIssues issues;
  if (file.state == GlobalUtil::JsonFile::State::kDamaged) {
    issues.push_back(file.problem);
  } else if (file.state == GlobalUtil::JsonFile::State::kRead) {
    const ordered_json& j = file.json;
    for (auto [key, field] : {std::pair<const char*, int*>{"music", &music}, {"effects", &effects}}) {
      // contains must come before j[key]: indexing const JSON with an absent key is undefined
      // behaviour.
      if (!j.is_object() || !j.contains(key) || !j[key].is_number()) {
        issues.push_back(fmt::format("\"{}\" missing or not a number", key));
        continue;
      }
      // Clamped while still a double: a huge value means full volume, not whatever an out-of-range
      // conversion to int would give.
      double v = j[key].get<double>();
      // A value of 130 is reported and kept as 100; 49.6 is accepted and becomes 50.
      if (!(v >= 0.0 && v <= 100.0)) issues.push_back(fmt::format("\"{}\" out of 0..100: {}", key, v));
      *field = static_cast<int>(std::lround(std::clamp(v, 0.0, 100.0)));
    }
  }
  // Saves only once the damaged file has been moved, so it is not overwritten. A missing file
  // raises no issue, and nothing is written.
  if (!issues.empty() && util_.SetAsideDamagedFile(path_, "GlobalVolume loadVolume", issues)) saveVolume();
  log("GlobalVolume loadVolume, music: {}, effects: {}", music, effects);
  applyVolume();
}

bool GlobalVolume::saveVolume() {
  music = std::clamp(music, 0, 100);
  effects = std::clamp(effects, 0, 100);
  ordered_json j{{"music", music}, {"effects", effects}};
  return GlobalUtil::WriteJsonFile(path_, j, "GlobalVolume saveVolume");
}

void GlobalVolume::applyVolume() const {
  if (!audio_) return;
  // The device is given a fraction from 0 to 1: 35 becomes 0.35.
  audio_->setMusicVolume(static_cast<float>(std::clamp(music, 0, 100)) / 100.0f);
  audio_->setEffectsVolume(static_cast<float>(std::clamp(effects, 0, 100)) / 100.0f);
}

}  // namespace zk
