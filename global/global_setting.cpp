/*
 * Loads and saves the settings record and picks a language when the file offers no usable one.
 * Both a first launch and a partly unreadable file end up at firstLaunchLanguage, which reads the
 * locale variables through env_. After start-up the record is changed in memory, and saveSetting
 * writes it whole.
 */
#include "global/global_setting.h"

#include <cctype>
#include <cstdlib>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "global/global_util.h"

namespace zk {

namespace {
constexpr GlobalUtil::JsonLimits kSettingFileLimits{size_t{64} << 10, 8};
}  // namespace

GlobalSetting::GlobalSetting(const std::string& data_dir, const GlobalUtil& util, EnvLookup env)
    : path_(files::join(files::user_data_dir(data_dir), kSettingFilePath)),
      util_(util),
      env_(env ? std::move(env) : EnvLookup([](const char* name) { return std::getenv(name); })) {}

std::string GlobalSetting::LanguageOfLocale(std::string_view locale) {
  // "zh_CN.UTF-8", "zh-Hans", "en_US:en" -> "zh", "zh", "en".
  std::string code;
  for (char c : locale) {
    // Parsing stops at the first non-letter, so only the first entry of a list like "en_US:en"
    // counts, and "C.UTF-8" gives "c". The unsigned char cast is needed because isalpha is
    // undefined for negative values.
    if (!std::isalpha(static_cast<unsigned char>(c))) break;
    code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return code;
}

std::string GlobalSetting::osLanguage() const {
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = env_(name);
    // An empty variable counts as unset: LANGUAGE="" with LANG="zh_CN.UTF-8" still gives "zh".
    if (value && value[0]) return LanguageOfLocale(value);
  }
  return "";
}

std::string GlobalSetting::firstLaunchLanguage() const {
  std::string code = osLanguage();
  log("OS language, {}", code);
  // Everything but Chinese, an empty code included, becomes English, so the result is one of the
  // two languages SettingRecord::from_json accepts.
  return code == LanguageZH ? std::string(LanguageZH) : std::string(LanguageEN);
}

void GlobalSetting::loadSetting() {
  log("GlobalSetting loadSetting");
  auto file = GlobalUtil::ReadJsonFile(path_, kSettingFileLimits);
  if (file.state == GlobalUtil::JsonFile::State::kMissing) {
    setting = SettingRecord{};
    log("GlobalSetting loadSetting file not exist, create default setting: {}",
        GlobalUtil::ShortText(GlobalUtil::DumpJson(setting.to_json())));
    setting.language = firstLaunchLanguage();
    GlobalUtil::WriteJsonFile(path_, setting.to_json(), "GlobalSetting loadSetting write");
    return;
  }
  ReadIssues issues;
  if (file.state == GlobalUtil::JsonFile::State::kDamaged) {
    issues.push_back(file.problem);
    setting = SettingRecord{};
  } else {
    setting = SettingRecord::from_json(file.json, &issues);
  }
  if (!issues.empty()) {
    // What could not be read takes the value a first launch would choose.
    bool language_read = file.json.is_object() && file.json.contains("language") &&
                         file.json["language"] == setting.language;
    // The language counts as read only if the file's value equals the one kept. With "fr" in the
    // file the record holds its default, the two differ, and the system's language is used. A good
    // language survives damage to other keys.
    if (!language_read) setting.language = firstLaunchLanguage();
    // The repaired record is written only after the damaged file was moved, so its contents are
    // not overwritten in place.
    if (util_.SetAsideDamagedFile(path_, "GlobalSetting loadSetting", issues))
      GlobalUtil::WriteJsonFile(path_, setting.to_json(), "GlobalSetting loadSetting write");
  }
  log("GlobalSetting loadSetting success, setting: {}",
      GlobalUtil::ShortText(GlobalUtil::DumpJson(setting.to_json())));
}

bool GlobalSetting::saveSetting() {
  log("GlobalSetting saveSetting");
  std::string text;
  if (!GlobalUtil::WriteJsonFile(path_, setting.to_json(), "GlobalSetting saveSetting", &text)) return false;
  log("GlobalSetting saveSetting success, text: {}", GlobalUtil::ShortText(text));
  return true;
}

// Replaces the value loaded from the file; a later saveSetting writes the new one.
void GlobalSetting::updateGamepadFlag(int connected_gamepads) { setting.gamepad = connected_gamepads >= 2; }

}  // namespace zk
