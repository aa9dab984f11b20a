#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "global/global_struct.h"

namespace zk {

class GlobalUtil;

// The player's settings in memory, kept in "game_setting.json" in the per-user data directory.
// Other parts read and write `setting` in place; only saveSetting() reaches the file.
class GlobalSetting {
 public:
  // Looks up an environment variable (std::getenv by default), for the system language.
  using EnvLookup = std::function<const char*(const char*)>;

  GlobalSetting(const std::string& data_dir, const GlobalUtil& util, EnvLookup env = {});

  SettingRecord setting;

  // Once at start-up. First launch writes the defaults with the system's language. A damaged file
  // is moved aside; its valid keys are kept and the rest take first-launch values.
  void loadSetting();
  bool saveSetting();

  // "gamepad" follows the connected pads (two or more), in memory only.
  void updateGamepadFlag(int connected_gamepads);

  std::string filePath() const { return path_; }
  // The two-letter language of the locale environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG, the
  // first one set), lower case; "" when none is set.
  std::string osLanguage() const;
  static std::string LanguageOfLocale(std::string_view locale);

 private:
  std::string firstLaunchLanguage() const;

  std::string path_;
  const GlobalUtil& util_;
  EnvLookup env_;
};

}  // namespace zk
