#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "engine/core/signal.h"

namespace zk {

class AssetLocator;

// The table of texts shown to players, by key and locale ("zh", "en"), loaded from
// asset/i18n/translation.json: {"hint_fly": {"zh": "...", "en": "..."}, ...}.
// Kept in the Context. Labels given a key follow locale changes at once.
class Translation {
 public:
  static constexpr const char* kDefaultPath = "i18n/translation.json";

  // Adds the entries of the file; a malformed file or entry is logged and skipped.
  bool load(const AssetLocator& assets, std::string_view path = kDefaultPath);
  bool load_json(std::string_view json_text, std::string_view source);
  void add(const std::string& key, const std::string& locale, std::string text);

  // The text of `key` in the current locale, else in English, else the key itself (a missing key
  // is logged once).
  std::string tr(std::string_view key) const;
  bool has(std::string_view key) const { return table_.find(key) != table_.end(); }

  const std::string& locale() const { return locale_; }
  // "zh" or "en"; anything else is logged and ignored. Emits locale_changed when it changes.
  void set_locale(const std::string& locale);
  Signal<const std::string&> locale_changed;

 private:
  std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> table_;
  mutable std::set<std::string, std::less<>> reported_missing_;
  std::string locale_ = "zh";
};

}  // namespace zk
