/*
 * Fills a table of texts by key and locale from JSON and answers lookups in the current locale.
 * Both loaders end in add(), so a text loaded later replaces an earlier one with the same key and
 * locale, and other entries stay.
 */
#include "engine/text/translation.h"

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/render/asset_locator.h"

namespace zk {

bool Translation::load(const AssetLocator& assets, std::string_view path) {
  auto text = assets.read_text(path);
  if (!text) {
    log("Translation load, failed: {}", path);
    return false;
  }
  return load_json(*text, path);
}

bool Translation::load_json(std::string_view json_text, std::string_view source) {
  // The false turns exceptions off; malformed input comes back as a discarded value instead.
  nlohmann::json j = nlohmann::json::parse(json_text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    log("Translation load, not a JSON object: {}", source);
    return false;
  }
  size_t count = 0;
  for (auto& [key, entry] : j.items()) {
    if (!entry.is_object()) {
      log("Translation load, entry is not an object: {} in {}", key, source);
      continue;
    }
    for (auto& [locale, text] : entry.items()) {
      if (!text.is_string()) {
        log("Translation load, text is not a string: {}.{} in {}", key, locale, source);
        continue;
      }
      add(key, locale, text.get<std::string>());
    }
    ++count;
  }
  log("Translation load, {} keys from {}", count, source);
  return true;
}

void Translation::add(const std::string& key, const std::string& locale, std::string text) {
  table_[key][locale] = std::move(text);
}

std::string Translation::tr(std::string_view key) const {
  if (key.empty()) return {};  // a cleared label
  auto it = table_.find(key);
  if (it != table_.end()) {
    if (auto t = it->second.find(locale_); t != it->second.end()) return t->second;
    if (auto t = it->second.find(std::string_view("en")); t != it->second.end()) return t->second;
  }
  // Also reached when the key exists but has neither the current locale nor English, such as a key
  // with only "zh" while the locale is "en". The set makes the log line appear once per key,
  // whatever the locale.
  if (reported_missing_.insert(std::string(key)).second)
    log("Translation tr, missing key: {} ({})", key, locale_);
  return std::string(key);
}

void Translation::set_locale(const std::string& locale) {
  if (locale != "zh" && locale != "en") {
    log("Translation set_locale, unknown locale ignored: {}", locale);
    return;
  }
  if (locale == locale_) return;
  locale_ = locale;
  log("Translation set_locale, {}", locale_);
  // Emitted after locale_ is stored, so listeners that call tr() get the new language.
  locale_changed.emit(locale_);
}

}  // namespace zk
