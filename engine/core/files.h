#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Whole-file access for the game's saved data. Writes are atomic: a reader (or the next start
// after a crash or power loss) sees the old content or the new, never a mix or a truncation.
namespace zk::files {

// The whole content of a regular file, or nothing (with the reason in `error`). Files larger than
// `max_bytes` are refused, and so is anything that is not a regular file (a directory, a named
// pipe, a device), without waiting on it.
std::optional<std::string> read_file(const std::string& path, std::string* error = nullptr,
                                     size_t max_bytes = size_t{64} << 20);

// Replaces `path` with `content`: a temporary file in the same directory is written, flushed and
// synced, renamed over the old file, and the directory is synced. The temporary file is named
// "<target name>.zksave-" and six letters or digits; only this writer makes such names.
bool write_file_atomic(const std::string& path, std::string_view content, std::string* error = nullptr);

// Whether a file name is one of write_file_atomic's temporary files.
bool is_atomic_temp_name(std::string_view name);

// Removes the regular files directly in `dir` (links are left alone) that `is_ours` recognises
// and that were last written more than `min_age_seconds` ago: what a write cut short (the program
// killed mid-save) left behind. A write still under way is younger. Returns the names removed.
std::vector<std::string> remove_stale_files(const std::string& dir,
                                            const std::function<bool(std::string_view)>& is_ours,
                                            double min_age_seconds = 60.0);

// Creates the directory and any missing parents; true when it exists afterwards.
bool make_dirs(const std::string& path, std::string* error = nullptr);

bool exists(const std::string& path);  // anything at the path, a dangling link included
bool is_directory(const std::string& path);
bool is_regular_file(const std::string& path);

// Renames within one file system (atomic); refuses to replace an existing `to`.
bool move_file(const std::string& from, const std::string& to, std::string* error = nullptr);
bool remove_file(const std::string& path, std::string* error = nullptr);
// Names (not paths) of the entries of a directory, sorted; empty when it cannot be read.
std::vector<std::string> list_files(const std::string& dir);

// "a" + "/" + "b", without doubling the separator.
std::string join(std::string_view a, std::string_view b);

// The per-user data directory: `override_dir` when given, else $XDG_DATA_HOME/zephyrkin when that
// is an absolute path, else $HOME/.local/share/zephyrkin. Returned absolute; not created here.
std::string user_data_dir(const std::string& override_dir = "");

}  // namespace zk::files
