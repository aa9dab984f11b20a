/*
 * Answers GET requests from a fixed table of files. load() fills the table from a manifest without
 * opening the files it lists; respond() looks the path up in it and calls read() to load the
 * contents on first use. The outcome of that first read, good or bad, stays in the table until the
 * next load(). Bodies are shared pointers, so a reply stays valid even if the table is cleared
 * while it is being sent.
 */
#include "network/web_file_server.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

#include "engine/core/files.h"
#include "engine/core/log.h"

namespace zk {

namespace {

constexpr size_t kMaxFiles = 32;
// 256 << 20 is 268,435,456 bytes, for one file and not for the whole site.
constexpr size_t kMaxFileBytes = size_t{256} << 20;
constexpr std::string_view kManifest = "web_manifest.txt";

// Goes by the end of the name and is case-sensitive: "game.wasm" is application/wasm, "GAME.WASM"
// falls through to the generic type.
std::string_view content_type(std::string_view name) {
  auto ends = [&](std::string_view s) { return name.size() >= s.size() && name.substr(name.size() - s.size()) == s; };
  if (ends(".html")) return "text/html; charset=utf-8";
  if (ends(".js")) return "text/javascript; charset=utf-8";
  if (ends(".wasm")) return "application/wasm";
  if (ends(".png")) return "image/png";
  return "application/octet-stream";
}

// A name the manifest may list: letters, digits, '.', '_', '-' only, not starting with '.'.
bool plain_name(std::string_view n) {
  if (n.empty() || n.size() > 64 || n.front() == '.') return false;
  for (char c : n)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-')) return false;
  return true;
}

std::shared_ptr<const std::string> text(std::string s) { return std::make_shared<const std::string>(std::move(s)); }

}  // namespace

bool WebFileServer::load(const std::string& site_dir) {
  files_.clear();
  dir_ = site_dir;
  std::string error;
  // The manifest itself may hold at most 1 << 16 = 65,536 bytes.
  auto manifest = site_dir.empty() ? std::nullopt : files::read_file(files::join(site_dir, kManifest), &error, 1 << 16);
  if (!manifest) {
    log("WebFileServer no web build at {}: {}", site_dir.empty() ? "(none)" : site_dir, error);
    return false;
  }
  std::istringstream in(*manifest);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name;
    long long size = -1;
    // A bad line is skipped and the rest still load. size starts at -1 and is checked for a
    // negative value before the cast, which would turn it into a huge number.
    if (!(fields >> name >> size) || !plain_name(name) || size < 0 || static_cast<size_t>(size) > kMaxFileBytes ||
        files_.size() >= kMaxFiles) {
      log("WebFileServer manifest line ignored: {}", line.substr(0, 120));
      continue;
    }
    // Only the name and expected size are stored; a name listed twice keeps the later size.
    files_[name] = File{name, static_cast<size_t>(size), nullptr, nullptr, false};
  }
  if (!files_.count("index.html")) {
    log("WebFileServer manifest of {} has no index.html, not serving", site_dir);
    files_.clear();
    return false;
  }
  log("WebFileServer serving {} files of {}", files_.size(), site_dir);
  return true;
}

// Loads a file once. `tried` is set before reading, so a failed file is not read from disk again
// on each request.
bool WebFileServer::read(File& f) {
  if (f.tried) return f.data != nullptr;
  f.tried = true;
  std::string error;
  auto data = files::read_file(files::join(dir_, f.name), &error, kMaxFileBytes);
  if (!data || data->size() != f.size) {
    log("WebFileServer {} not served: {}", f.name, data ? "its size is not the manifest's" : error);
    return false;
  }
  f.data = text(std::move(*data));
  // The gzip copy is optional and its size is not checked against the manifest; without it the
  // plain data is sent.
  if (auto gz = files::read_file(files::join(dir_, f.name + ".gz"), nullptr, kMaxFileBytes)) f.gz = text(std::move(*gz));
  return true;
}

WebFileServer::Reply WebFileServer::respond(std::string_view method, std::string_view target, bool accepts_gzip) {
  Reply r;
  if (method != "GET") {
    r.status = 405;
    r.body = text("Only GET is served here.\n");
    return r;
  }
  // "/index.html?x=1" is cut to "/index.html"; with no '?' or '#' the whole target is kept.
  std::string_view path = target.substr(0, target.find_first_of("?#"));
  if (path == "/") path = "/index.html";
  // The length test comes first, so an empty target never has path[0] read.
  auto it = path.size() > 1 && path[0] == '/' ? files_.find(path.substr(1)) : files_.end();
  if (files_.empty()) {
    r.body = text("This host has no web build of the game beside it (tools/web_build.sh makes one).\n");
    return r;
  }
  if (it == files_.end() || !read(it->second)) {
    r.body = text("Not found.\n");
    return r;
  }
  r.status = 200;
  r.content_type = std::string(content_type(it->first));
  r.gzip = accepts_gzip && it->second.gz;
  r.body = r.gzip ? it->second.gz : it->second.data;
  return r;
}

std::string WebFileServer::find_site_dir() {
  // Returned without looking for a manifest there; load() reports a folder that has none.
  if (const char* env = std::getenv("ZK_WEB_DIR"); env && *env) return env;
#ifdef ZK_SOURCE_WEB_DIR
  if (files::is_regular_file(files::join(ZK_SOURCE_WEB_DIR, kManifest))) return ZK_SOURCE_WEB_DIR;
#endif
  return {};
}

}  // namespace zk
