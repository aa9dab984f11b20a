#pragma once

#include <string>
#include <string_view>

namespace zk {

class GlobalUtil;

inline constexpr std::string_view kWindowFilePath = "game_window.json";

// The size the player last gave the window when not full screen, kept in "game_window.json"
// beside the settings, so leaving full screen (and a windowed start) brings it back.
class GlobalWindow {
 public:
  static constexpr int kMinWidth = 640, kMinHeight = 360;
  static constexpr int kMaxSide = 16384;

  GlobalWindow(const std::string& data_dir, const GlobalUtil& util);

  // 0 x 0 until the player has chosen a size.
  int width = 0;
  int height = 0;
  bool chosen() const { return width > 0 && height > 0; }

  // A missing file means no size chosen; a damaged one is moved aside and forgotten.
  void loadWindow();
  // Keeps w x h (within kMin..kMaxSide) and writes it.
  bool chooseSize(int w, int h);

  std::string filePath() const { return path_; }

 private:
  std::string path_;
  const GlobalUtil& util_;
};

}  // namespace zk
