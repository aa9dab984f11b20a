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

  // Finds asset/: $ZK_ASSET_DIR if set, else `compiled_dir` (pass ZK_SOURCE_ASSET_DIR where the
  // target has it, see compiled_asset_dir() below) if it exists, else an "asset" folder next to the
  // executable or up to three folders above it. Logs the choice; the root is empty if none exists.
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

// The asset folder compiled into the including target (empty where the target has none).
// Internal linkage on purpose: each target sees its own definition.
static inline std::string_view compiled_asset_dir() {
#ifdef ZK_SOURCE_ASSET_DIR
  return ZK_SOURCE_ASSET_DIR;
#else
  return {};
#endif
}

}  // namespace zk
