/*
 * Answers small questions about the device, the clock and the screen, and reads and writes the
 * game's saved JSON files. Reading goes one way: ReadJsonFile fetches the text, ParseJsonText
 * checks its size, then its nesting, then parses it, and the resulting state tells a missing file
 * from a damaged one. A caller that finds damage passes its problems to SetAsideDamagedFile and
 * may write a repaired file through WriteJsonFile once that returns true. The object itself holds
 * only a borrowed clock and context.
 */
#include "global/global_util.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "engine/core/clock.h"
#include "engine/core/context.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/platform/web_page.h"
#include "engine/render/canvas.h"

namespace zk {

namespace {
// Our saved files are small; anything bigger than this is not one of them.
constexpr size_t kMaxSavedFileBytes = size_t{16} << 20;
}  // namespace

GlobalUtil::GlobalUtil(const Clock& clock, const Context* context) : clock_(clock), context_(context) {}

std::string GlobalUtil::OSName() {
#if defined(__ANDROID__)
  return "Android";
#elif defined(__APPLE__)
  return "OSX";
#elif defined(_WIN32)
  return "Windows";
#elif defined(__EMSCRIPTEN__)
  return "HTML5";
#else
  return "X11";
#endif
}

bool GlobalUtil::isDesktopOS(std::string_view n) {
  return n == "Windows" || n == "UWP" || n == "OSX" || n == "X11";
}
bool GlobalUtil::isMobileOS(std::string_view n) { return n == "Android" || n == "iOS"; }
bool GlobalUtil::isWebOS(std::string_view n) { return n == "HTML5"; }

bool GlobalUtil::isDesktop() const {
  std::string name = OSName();
  log("current os is: {}", name);
  return isDesktopOS(name);
}
// In a browser the touch screen decides, so isMobile and isWeb can both be true; isDesktop is
// false there either way.
bool GlobalUtil::isMobile() const {
  std::string name = OSName();
  log("current os is: {}", name);
  // A page on a phone or tablet plays as a mobile device does: touch controls.
  if (isWebOS(name)) return WebPage::has_touch_screen();
  return isMobileOS(name);
}
bool GlobalUtil::isWeb() const {
  std::string name = OSName();
  log("current os is: {}", name);
  return isWebOS(name);
}

std::string GlobalUtil::PickLocalNetworkIP(const std::vector<std::string>& addresses) {
  for (const auto& a : addresses)
    if (a.rfind("192.168.", 0) == 0) return a;
  return "";
}

std::string GlobalUtil::GetLocalNetworkIP() const {
  std::vector<std::string> addresses;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) == 0) {
    for (ifaddrs* it = list; it; it = it->ifa_next) {
      // An interface may carry no address at all, and the cast below is valid only for the IPv4
      // family, so both are tested first.
      if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET) continue;
      char text[INET_ADDRSTRLEN] = {};
      const auto* in = reinterpret_cast<const sockaddr_in*>(it->ifa_addr);
      if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) addresses.emplace_back(text);
    }
    freeifaddrs(list);
  }
  std::string joined;
  for (const auto& a : addresses) joined += (joined.empty() ? "" : ", ") + a;
  log("addresses: [{}]", joined);
  return PickLocalNetworkIP(addresses);
}

std::string GlobalUtil::FormatCompactDateTime(const std::tm& t) {
  // tm_year counts from 1900 and tm_mon from 0: 122, 10 and 22 give 20221122. The time is not
  // padded, so these texts do not sort by time within a day: "20221122_90507" compares greater
  // than "20221122_210101".
  long date = (t.tm_year + 1900L) * 10000L + (t.tm_mon + 1L) * 100L + t.tm_mday;
  long time = t.tm_hour * 10000L + t.tm_min * 100L + t.tm_sec;
  return fmt::format("{}_{}", date, time);
}

std::string GlobalUtil::GetNowFormatDateTime() const {
  std::time_t now = static_cast<std::time_t>(clock_.unix_seconds());
  std::tm local{};
  localtime_r(&now, &local);
  return FormatCompactDateTime(local);
}

int64_t GlobalUtil::GetNowTimestamp() const { return clock_.unix_seconds(); }

std::string GlobalUtil::GetFormatDateTime(std::string_view date_time) {
  size_t first = date_time.find('_');
  if (first == std::string_view::npos || date_time.find('_', first + 1) != std::string_view::npos)
    return "";
  std::string_view date = date_time.substr(0, first);
  std::string_view rest = date_time.substr(first + 1);
  // The first run of digits is the time; none reads as 0. Longer runs than a day can hold saturate.
  int64_t t = 0;
  size_t i = 0;
  while (i < rest.size() && !std::isdigit(static_cast<unsigned char>(rest[i]))) ++i;
  // Digits past the bound are read but dropped, which keeps t far inside int64_t. From "90507" the
  // divisions below take 9, 5 and 7.
  for (; i < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i])); ++i)
    t = t < 100000000000000LL ? t * 10 + (rest[i] - '0') : t;
  return fmt::format("{} {:02}:{:02}:{:02}", date, t / 10000, (t / 100) % 100, t % 100);
}

std::string GlobalUtil::GetDisplayDateTime(std::string_view date_time, std::string_view language) {
  std::string plain = GetFormatDateTime(date_time);  // "yyyymmdd hh:mm:ss"
  // Eight date digits, a space and hh:mm:ss make 17 characters, so an empty result, or a full date
  // with a three-digit hour, is returned unchanged.
  if (plain.size() != 17 || (language != "zh" && language != "en")) return plain;
  // Only digits may reach std::stoi, which throws on text it cannot convert.
  for (size_t i : {0, 1, 2, 3, 4, 5, 6, 7})
    if (!std::isdigit(static_cast<unsigned char>(plain[i]))) return plain;
  int year = std::stoi(plain.substr(0, 4)), month = std::stoi(plain.substr(4, 2)), day = std::stoi(plain.substr(6, 2));
  if (month < 1 || month > 12 || day < 1 || day > 31) return plain;
  std::string clock = plain.substr(9, 5);
  if (language == "zh") return fmt::format("{}年{}月{}日 {}", year, month, day, clock);
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return fmt::format("{} {} {}, {}", day, kMonths[month - 1], year, clock);
}

bool GlobalUtil::SaveGameSnapshot(const std::string& file_path, Vec2 size) const {
  FrameCapture* capture = context_ ? context_->find<FrameCapture>() : nullptr;
  int w = static_cast<int>(std::lround(size.x));
  int h = static_cast<int>(std::lround(size.y));
  // Written beside the old picture and renamed over it, so a crash never leaves half a PNG.
  std::string part = file_path + ".part";
  // The order matters: && stops at the first failure, so the rename happens only after save_png
  // has succeeded, and a failed save leaves the old picture in place.
  bool ok = capture && w > 0 && h > 0 && capture->save_png(part, w, h) &&
            std::rename(part.c_str(), file_path.c_str()) == 0;
  if (!ok) {
    if (capture) std::remove(part.c_str());
    log("GlobalUtil SaveGameSnapshot failed, file_path: {}{}", file_path,
        capture ? "" : ", no frame to capture");
  }
  return ok;
}

// A missing file comes back as kMissing with null JSON and no problem text, so callers can tell a
// first run from damage. A caller's limit can lower the 16 MiB ceiling but not raise it.
GlobalUtil::JsonFile GlobalUtil::ReadJsonFile(const std::string& path, JsonLimits limits) {
  JsonFile f;
  if (!files::exists(path)) return f;
  std::string error;
  auto text = files::read_file(path, &error, std::min(limits.max_bytes, kMaxSavedFileBytes));
  if (!text) {
    f.state = JsonFile::State::kDamaged;
    f.problem = "cannot be read: " + error;
    return f;
  }
  return ParseJsonText(*text, limits);
}

GlobalUtil::JsonFile GlobalUtil::ParseJsonText(std::string_view text, JsonLimits limits) {
  JsonFile f;
  // Every early return below reports damage; only a completed parse changes this to kRead.
  f.state = JsonFile::State::kDamaged;
  if (text.size() > limits.max_bytes) {
    f.problem = fmt::format("file too large: {} bytes, at most {}", text.size(), limits.max_bytes);
    return f;
  }
  if (!JsonDepthWithin(text, limits.max_depth)) {
    f.problem = fmt::format("nested deeper than {} levels", limits.max_depth);
    return f;
  }
  f.json = ordered_json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (f.json.is_discarded()) {
    // With exceptions off, a failed parse yields a discarded value; null replaces it so that
    // callers hold an ordinary JSON value.
    f.json = nullptr;
    f.problem = text.empty() ? "empty file" : "not valid JSON";
    return f;
  }
  f.state = JsonFile::State::kRead;
  return f;
}

// Counts open brackets in one pass, without recursion. With max_depth 2, [[1]] passes and [[[1]]]
// fails at the third bracket, while {"a":"[["} has depth 1.
bool GlobalUtil::JsonDepthWithin(std::string_view text, int max_depth) {
  int depth = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      if (c == '\\') {
        // Skips the escaped character, so an escaped quote does not end the string.
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      if (++depth > max_depth) return false;
    } else if (c == '}' || c == ']') {
      --depth;  // unbalanced text is the parser's to refuse
    }
  }
  return true;
}

std::string GlobalUtil::ShortText(std::string_view text, size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  // text[cut] is the first byte left out. While it is a UTF-8 continuation byte (10xxxxxx) the cut
  // moves back: with a limit of 160, a three-byte letter at offsets 159 to 161 is dropped whole,
  // leaving 159 bytes.
  size_t cut = max_bytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return fmt::format("{}... ({} bytes)", text.substr(0, cut), text.size());
}

std::string GlobalUtil::DumpJson(const ordered_json& j) {
  // The replace handler matters: the library's default one throws on invalid UTF-8.
  return j.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

bool GlobalUtil::WriteJsonFile(const std::string& path, const ordered_json& j, std::string_view who,
                               std::string* text) {
  std::string out = DumpJson(j);
  std::string error;
  bool ok = files::make_dirs(files::join(std::filesystem::path(path).parent_path().string(), ""), &error) &&
            files::write_file_atomic(path, out, &error);
  if (!ok) log("{} failed, file: {}, error: {}", who, path, error);
  if (text) *text = std::move(out);
  return ok;
}

bool GlobalUtil::SetAsideDamagedFile(const std::string& path, std::string_view who,
                                     const ReadIssues& issues) const {
  constexpr size_t kShown = 8;
  std::string what;
  for (size_t i = 0; i < issues.size() && i < kShown; ++i) what += (i ? "; " : "") + ShortText(issues[i]);
  if (issues.size() > kShown) what += fmt::format("; and {} more", issues.size() - kShown);

  std::string stamp = GetNowFormatDateTime();
  std::string aside = fmt::format("{}.{}.bad", path, stamp);
  // A file set aside earlier in the same second already has this name, so numbered names are tried
  // from 2 on, ending in "_2.bad", "_3.bad" and so forth.
  for (int n = 2; files::exists(aside) && n < 1000; ++n) aside = fmt::format("{}.{}_{}.bad", path, stamp, n);
  std::string error;
  if (files::move_file(path, aside, &error)) {
    log("{} file damaged ({}), moved aside to: {}, keeping what was valid", who, what, aside);
    return true;
  }
  log("{} file damaged ({}), could not move it aside ({}), left in place and not rewritten", who, what,
      error);
  // The damaged original is still at path, so the caller must not write there after this.
  return false;
}

}  // namespace zk
