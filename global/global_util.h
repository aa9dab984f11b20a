#pragma once

#include <ctime>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/math.h"
#include "global/global_struct.h"

namespace zk {

class Clock;
class Context;

// What a saved file may be before it is parsed: its size in bytes and how deep its arrays and
// objects nest. Each store gives the bounds its own file can reach.
struct JsonFileLimits {
  size_t max_bytes = size_t{16} << 20;
  int max_depth = 32;
};

// Stateless helpers: the kind of platform, this device's local network address, the compact
// date-time text stored in files and ids, Unix time, and the screenshot of a save archive.
// Time comes from the tree's clock, so simulated time drives it in tests and headless runs.
class GlobalUtil {
 public:
  // `context` is where the renderer's FrameCapture is looked up (may be null: no snapshots).
  GlobalUtil(const Clock& clock, const Context* context);

  // "X11" on a Linux desktop, "Windows", "OSX", "Android", "iOS" elsewhere.
  static std::string OSName();
  bool isDesktop() const;
  bool isMobile() const;
  bool isWeb() const;
  static bool isDesktopOS(std::string_view os_name);
  static bool isMobileOS(std::string_view os_name);
  static bool isWebOS(std::string_view os_name);

  // The first local IPv4 address starting with "192.168.", or "".
  std::string GetLocalNetworkIP() const;
  static std::string PickLocalNetworkIP(const std::vector<std::string>& addresses);

  // Local date and time now as "yyyymmdd_t", t = hour*10000 + minute*100 + second without leading
  // zeros ("20221122_210101", "20221122_90507", "20221122_5").
  std::string GetNowFormatDateTime() const;
  static std::string FormatCompactDateTime(const std::tm& local);
  // Whole Unix seconds now.
  int64_t GetNowTimestamp() const;
  // "20221122_90507" -> "20221122 09:05:07"; "" unless the text has exactly one underscore.
  static std::string GetFormatDateTime(std::string_view date_time);
  // The same compact text as players read it, to the minute: "2027年1月1日 22:44" in "zh",
  // "1 Jan 2027, 22:44" in "en", the form above in any other language; "" when unreadable.
  static std::string GetDisplayDateTime(std::string_view date_time, std::string_view language);

  // Writes the frame now shown, scaled to `size`, as a PNG at `file_path`. False (and a log line)
  // when it cannot: no renderer to capture from, or the write failed.
  bool SaveGameSnapshot(const std::string& file_path, Vec2 size = kViewSize) const;

  // --- Saved JSON files (settings, archives, progress, rank table) ---
  struct JsonFile {
    enum class State { kMissing, kRead, kDamaged };
    State state = State::kMissing;
    ordered_json json;
    std::string problem;  // why a file that exists could not be used (kDamaged)
  };
  using JsonLimits = JsonFileLimits;
  // The one way the stores read their files; never throws. Anything but a regular file (a
  // directory, a named pipe) is refused without waiting on it; the size and the nesting are checked
  // before the text is parsed, so nothing afterwards walks a document deeper than `max_depth`. A
  // file that exists but cannot be read, is too large, nests too deep or does not parse is kDamaged.
  static JsonFile ReadJsonFile(const std::string& path, JsonLimits limits = {});
  static JsonFile ParseJsonText(std::string_view text, JsonLimits limits = {});
  // Whether the arrays and objects of a JSON text nest at most `max_depth` deep (strings skipped).
  static bool JsonDepthWithin(std::string_view text, int max_depth);
  // A text for a log line: as it is when short, else its first `max_bytes` bytes (never half a
  // UTF-8 letter) and how long it was. No log line carries a whole saved file.
  static std::string ShortText(std::string_view text, size_t max_bytes = 160);
  // Compact JSON text; invalid UTF-8 in strings is replaced rather than refused.
  static std::string DumpJson(const ordered_json& j);
  // Writes `j` atomically; on failure logs "<who> failed, file: ..., error: ..." and returns false.
  static bool WriteJsonFile(const std::string& path, const ordered_json& j, std::string_view who,
                            std::string* text = nullptr);
  // A saved file that was damaged: moves it aside to "<path>.<date-time>.bad" (never destroying it)
  // and logs one line naming the problems. Returns whether it was moved, i.e. whether a repaired
  // file may now be written in its place.
  bool SetAsideDamagedFile(const std::string& path, std::string_view who, const ReadIssues& issues) const;

 private:
  const Clock& clock_;
  const Context* context_;
};

}  // namespace zk
