/*
 * Locates the asset folder once, then joins asset names onto it for file checks and reads.
 * discover() tries its candidates in turn and returns at the first existing folder, collecting the
 * failed ones in `looked` for the final log line. The locator it returns holds just the root
 * string, so path() is pure text work, and exists() and read_text() both build on it.
 */
#include "engine/render/asset_locator.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/core/log.h"

namespace zk {

namespace fs = std::filesystem;

namespace {

#ifdef ZK_INSTALLED_ASSET_DIR
constexpr const char* kInstalledFromBin = ZK_INSTALLED_ASSET_DIR;
#else
constexpr const char* kInstalledFromBin = "../share/zephyrkin";
#endif

// The error_code overload keeps a missing or unreadable path from throwing; it simply counts as no
// folder.
bool is_dir(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// Relies on Linux's /proc. Where the link cannot be read the result is empty, and discover() then
// skips both searches that start from the executable.
fs::path executable_dir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path{} : exe.parent_path();
}

}  // namespace

std::string_view compiled_asset_dir() {
#ifdef ZK_BUILD_ASSET_DIR
  return ZK_BUILD_ASSET_DIR;
#else
  return {};
#endif
}

AssetLocator AssetLocator::discover(std::string_view compiled_dir) {
  if (compiled_dir.empty()) compiled_dir = compiled_asset_dir();
  // A variable set to an empty string counts as unset. A non-empty one that names no folder ends
  // the search with an empty root instead of falling through.
  if (const char* env = std::getenv(kEnvOverride); env && *env) {
    if (is_dir(env)) {
      log("AssetLocator discover, from {}: {}", kEnvOverride, env);
      return AssetLocator(env);
    }
    log("AssetLocator discover, failed: {} is not a folder: {}", kEnvOverride, env);
    return AssetLocator();
  }
  fs::path exe_dir = executable_dir();
  std::vector<std::string> looked;
  if (!exe_dir.empty()) {
    // With the default value, /opt/zk/bin becomes /opt/zk/share/zephyrkin. An absolute
    // kInstalledFromBin would replace exe_dir in the join.
    fs::path installed = (exe_dir / kInstalledFromBin).lexically_normal();
    if (is_dir(installed)) {
      log("AssetLocator discover, installed: {}", installed.string());
      return AssetLocator(installed.string());
    }
    looked.push_back(installed.string());
  }
  if (!compiled_dir.empty()) {
    if (is_dir(fs::path(compiled_dir))) {
      log("AssetLocator discover, built-in: {}", compiled_dir);
      return AssetLocator(std::string(compiled_dir));
    }
    looked.emplace_back(compiled_dir);
  }
  fs::path dir = exe_dir;
  // From /a/b/c/d this tries /a/b/c/d/asset, then up to /a/asset. The filesystem root is its own
  // parent, hence the break below.
  for (int up = 0; up <= 3 && !dir.empty(); ++up) {
    fs::path candidate = dir / "asset";
    if (is_dir(candidate)) {
      log("AssetLocator discover, next to the executable: {}", candidate.string());
      return AssetLocator(candidate.string());
    }
    if (dir == dir.parent_path()) break;
    dir = dir.parent_path();
  }
  if (!exe_dir.empty()) looked.push_back((exe_dir / "asset").string() + " and up to three folders above");
  std::string where;
  for (const std::string& l : looked) where += (where.empty() ? "" : ", ") + l;
  log("AssetLocator discover, failed: no asset folder found (set {}; looked in {})", kEnvOverride, where);
  return AssetLocator();
}

std::string AssetLocator::path(std::string_view relative) const {
  if (!relative.empty() && relative.front() == '/') return std::string(relative);
  std::string p = root_;
  // An empty root gets no slash, which would otherwise turn a relative name into an absolute path.
  if (!p.empty() && p.back() != '/') p += '/';
  p += relative;
  return p;
}

bool AssetLocator::exists(std::string_view relative) const {
  std::error_code ec;
#ifdef __EMSCRIPTEN__
  // The page carries pictures as rasters beside where their SVG would be.
  if (relative.size() > 4 && relative.substr(relative.size() - 4) == ".svg")
    return fs::is_regular_file(path(relative) + "@1.png", ec);
#endif
  return fs::is_regular_file(path(relative), ec);
}

std::optional<std::string> AssetLocator::read_text(std::string_view relative) const {
  std::ifstream in(path(relative), std::ios::binary);
  if (!in) {
    log("AssetLocator read_text, cannot open: {}", path(relative));
    return std::nullopt;
  }
  std::ostringstream ss;
  // An empty file yields an empty string, not nullopt.
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace zk
