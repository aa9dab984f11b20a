#include "engine/render/asset_locator.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"

namespace zk {

namespace fs = std::filesystem;

namespace {

bool is_dir(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

fs::path executable_dir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path{} : exe.parent_path();
}

}  // namespace

AssetLocator AssetLocator::discover(std::string_view compiled_dir) {
  if (const char* env = std::getenv(kEnvOverride); env && *env) {
    if (is_dir(env)) {
      log("AssetLocator discover, from {}: {}", kEnvOverride, env);
      return AssetLocator(env);
    }
    log("AssetLocator discover, {} is not a folder: {}", kEnvOverride, env);
  }
  if (!compiled_dir.empty() && is_dir(fs::path(compiled_dir))) {
    log("AssetLocator discover, built-in: {}", compiled_dir);
    return AssetLocator(std::string(compiled_dir));
  }
  fs::path dir = executable_dir();
  for (int up = 0; up <= 3 && !dir.empty(); ++up) {
    fs::path candidate = dir / "asset";
    if (is_dir(candidate)) {
      log("AssetLocator discover, next to the executable: {}", candidate.string());
      return AssetLocator(candidate.string());
    }
    if (dir == dir.parent_path()) break;
    dir = dir.parent_path();
  }
  log("AssetLocator discover, failed: no asset folder found");
  return AssetLocator();
}

std::string AssetLocator::path(std::string_view relative) const {
  if (!relative.empty() && relative.front() == '/') return std::string(relative);
  std::string p = root_;
  if (!p.empty() && p.back() != '/') p += '/';
  p += relative;
  return p;
}

bool AssetLocator::exists(std::string_view relative) const {
  std::error_code ec;
  return fs::is_regular_file(path(relative), ec);
}

std::optional<std::string> AssetLocator::read_text(std::string_view relative) const {
  std::ifstream in(path(relative), std::ios::binary);
  if (!in) {
    log("AssetLocator read_text, cannot open: {}", path(relative));
    return std::nullopt;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace zk
