#pragma once

#include <string>
#include <string_view>

namespace zk {

class AudioDevice;
class GlobalUtil;

inline constexpr std::string_view kVolumeFilePath = "game_volume.json";

// The music and sound-effect volumes, 0..100 %, kept in "game_volume.json" beside the settings.
// The "music" setting still decides whether music plays at all; this only scales it.
class GlobalVolume {
 public:
  static constexpr int kDefaultVolume = 100;

  GlobalVolume(const std::string& data_dir, const GlobalUtil& util, AudioDevice* audio);

  int music = kDefaultVolume;
  int effects = kDefaultVolume;

  // A missing file gives full volumes; a damaged one is moved aside and its readable values kept.
  void loadVolume();
  bool saveVolume();
  // Hands the volumes to the sound output.
  void applyVolume() const;

  std::string filePath() const { return path_; }

 private:
  std::string path_;
  const GlobalUtil& util_;
  AudioDevice* audio_;
};

}  // namespace zk
