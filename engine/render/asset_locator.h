#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zk {

// Turns an asset name such as "actor/bear/idle_0.svg" into a file path under the asset folder.
// Kept in the Context; every loader of pictures, sounds, tables and fonts goes through it.
class AssetLocator {
 public:
  // The environment variable that overrides where asset/ is.
  static constexpr const char* kEnvOverride = "ZK_ASSET_DIR";

  AssetLocator() = default;
  explicit AssetLocator(std::string root) : root_(std::move(root)) {}

  // Finds the asset folder. $ZK_ASSET_DIR, when set, is the only place looked at. Otherwise, in
  // order: the installed folder relative to the executable (<prefix>/bin/zephyrkin reads
  // <prefix>/share/zephyrkin, wherever the prefix has been moved), `compiled_dir` (the
  // source tree's asset/ the build was made from: compiled_asset_dir() when empty), an "asset" folder
  // next to the executable or up to three folders above it. Logs the choice in one line, or
  // where it looked when nothing was found; the root is then empty.
  static AssetLocator discover(std::string_view compiled_dir = {});

  const std::string& root() const { return root_; }
  bool valid() const { return !root_.empty(); }
  // root/relative, with no check that the file exists. Absolute paths are returned as they are.
  std::string path(std::string_view relative) const;
  bool exists(std::string_view relative) const;
  // The whole file, or nullopt (logged) if it cannot be read.
  std::optional<std::string> read_text(std::string_view relative) const;

 private:
  std::string root_;
};

// The source tree's asset folder the engine was built with (empty if the build named none).
std::string_view compiled_asset_dir();

}  // namespace zk
