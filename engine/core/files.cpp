/*
 * Reads, replaces, lists and cleans up files through POSIX calls and std::filesystem. A save is
 * written to a uniquely named temporary file beside its target and renamed over it only after the
 * data has been synced. A save cut short can leave that temporary file behind;
 * is_atomic_temp_name() recognises its name and fits as the filter for remove_stale_files().
 * Operations that report a reason put it in an optional error string, which may be null.
 */
#include "engine/core/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace zk::files {
namespace fs = std::filesystem;

namespace {

// Shared by the writer and is_atomic_temp_name(). If it changes, leftovers written under the old
// infix are no longer recognised.
constexpr std::string_view kTempInfix = ".zksave-";

// Takes the errno value as an argument, so a caller can save it before cleanup calls overwrite
// errno.
void set_error(std::string* error, std::string_view what, int err) {
  if (error) *error = std::string(what) + ": " + std::strerror(err);
}

// write(2) may accept only part of the data, so the loop goes on from the bytes already taken. A
// call interrupted by a signal is retried; another error ends the loop with its errno in `err`.
bool write_all(int fd, std::string_view data, int* err) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      *err = errno;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// A bare name such as "save.json" has no parent part, so the current directory is returned as "."
// to give open(2) a usable path.
std::string parent_of(const std::string& path) {
  fs::path p(path);
  fs::path parent = p.parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

}  // namespace

std::optional<std::string> read_file(const std::string& path, std::string* error, size_t max_bytes) {
  // Non-blocking, so a named pipe or a device in the file's place cannot hold the game up in
  // open(2); anything but a regular file is refused below, before a byte is read.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    set_error(error, "open", errno);
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    set_error(error, "stat", errno);
    ::close(fd);
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    if (error) *error = S_ISDIR(st.st_mode) ? "a directory, not a file" : "not a regular file";
    return std::nullopt;
  }
  (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // Refuses an oversized file before memory is reserved for it.
  if (static_cast<uint64_t>(st.st_size) > max_bytes) {
    ::close(fd);
    if (error) *error = "file too large: " + std::to_string(st.st_size) + " bytes";
    return std::nullopt;
  }
  std::string out;
  out.reserve(static_cast<size_t>(st.st_size));
  char buf[16384];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      set_error(error, "read", errno);
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
    // The file can grow after fstat(), so the limit is checked again on the bytes actually read.
    if (out.size() > max_bytes) {
      ::close(fd);
      if (error) *error = "file too large";
      return std::nullopt;
    }
  }
  ::close(fd);
  return out;
}

bool write_file_atomic(const std::string& path, std::string_view content, std::string* error) {
  if (path.empty()) {
    if (error) *error = "empty path";
    return false;
  }
  // The temporary file sits beside the target because rename(2) works only within one file system.
  // mkostemp() fills in the six X's in place, so tmpl then holds the real name for the rename or
  // the unlink.
  std::string tmpl = path + std::string(kTempInfix) + "XXXXXX";
  int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) {
    set_error(error, "create temporary file", errno);
    return false;
  }
  int err = 0;
  // mkostemp makes the file private; saved data is ordinary user data. A failed chmod leaves it
  // private, which is harmless.
  (void)::fchmod(fd, 0644);
  bool ok = write_all(fd, content, &err);
  // The data must reach the disk before the rename. Otherwise a power loss could leave the new
  // name pointing at incomplete content.
  if (ok && ::fsync(fd) != 0) {
    err = errno;
    ok = false;
  }
  // The descriptor is closed even after a failure, but a close error is recorded only if nothing
  // failed earlier, so the first cause is the one reported.
  if (::close(fd) != 0 && ok) {
    err = errno;
    ok = false;
  }
  if (ok && ::rename(tmpl.c_str(), path.c_str()) != 0) {
    err = errno;
    ok = false;
  }
  if (!ok) {
    ::unlink(tmpl.c_str());
    set_error(error, "write " + path, err);
    return false;
  }
  // Make the rename itself durable.
  int dfd = ::open(parent_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The target has already been replaced here, so failing to open or sync the directory does not
  // turn the result into a failure.
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
#ifdef __EMSCRIPTEN__
  // In the browser the data folder lives in IndexedDB: the page copies it there now.
  EM_ASM({ if (Module.zkFlushSaves) Module.zkFlushSaves(); });
#endif
  return true;
}

bool is_atomic_temp_name(std::string_view name) {
  size_t at = name.rfind(kTempInfix);
  // For "save.zksave-a1B2c3" the infix is found at 4 and is 8 long, so the name must have 4 + 8 +
  // 6 = 18 characters. An infix at 0 is refused because no target name precedes it.
  if (at == std::string_view::npos || at == 0 || name.size() != at + kTempInfix.size() + 6) return false;
  std::string_view tail = name.substr(at + kTempInfix.size());
  return std::all_of(tail.begin(), tail.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

std::vector<std::string> remove_stale_files(const std::string& dir,
                                            const std::function<bool(std::string_view)>& is_ours,
                                            double min_age_seconds) {
  std::vector<std::string> removed;
  const auto now = fs::file_time_type::clock::now();
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!is_ours(name)) continue;
    std::error_code e;
    // symlink_status() looks at the entry itself, so a link to a regular file does not pass as
    // one.
    if (!fs::is_regular_file(fs::symlink_status(it->path(), e))) continue;
    auto written = fs::last_write_time(it->path(), e);
    if (e) continue;
    // A file exactly at the age limit is kept, and so is one whose time lies in the future, since
    // its age is negative. An unreadable time also keeps the file.
    if (std::chrono::duration<double>(now - written).count() <= min_age_seconds) continue;
    if (::unlink(it->path().c_str()) == 0) removed.push_back(std::move(name));
  }
  std::sort(removed.begin(), removed.end());
  return removed;
}

bool make_dirs(const std::string& path, std::string* error) {
  std::error_code ec;
  fs::create_directories(path, ec);
  // The directory itself is checked because create_directories() also returns false when the path
  // already exists.
  if (fs::is_directory(path)) return true;
  if (error) *error = ec ? ec.message() : "exists and is not a directory";
  return false;
}

bool exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

bool is_directory(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

bool is_regular_file(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool move_file(const std::string& from, const std::string& to, std::string* error) {
  // rename(2) would replace an existing file without asking, so the target is looked for first. A
  // dangling link there also counts as existing.
  if (exists(to)) {
    if (error) *error = "target exists: " + to;
    return false;
  }
  if (::rename(from.c_str(), to.c_str()) != 0) {
    set_error(error, "rename", errno);
    return false;
  }
  return true;
}

bool remove_file(const std::string& path, std::string* error) {
  if (::unlink(path.c_str()) != 0) {
    set_error(error, "remove " + path, errno);
    return false;
  }
  return true;
}

// An error partway through ends the loop, and the names gathered so far are returned.
std::vector<std::string> list_files(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Joining "data/" and "/save" gives "data/save". With an empty `a`, `b` comes back unchanged,
// leading slashes included.
std::string join(std::string_view a, std::string_view b) {
  if (a.empty()) return std::string(b);
  std::string out(a);
  if (out.back() != '/') out += '/';
  while (!b.empty() && b.front() == '/') b.remove_prefix(1);
  out += b;
  return out;
}

std::string user_data_dir(const std::string& override_dir) {
  fs::path dir;
  if (!override_dir.empty()) {
    dir = override_dir;
  } else {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') {
      dir = fs::path(xdg) / "zephyrkin";
    } else {
      const char* home = std::getenv("HOME");
      // An unset or empty HOME falls back to the current directory.
      dir = fs::path(home && home[0] ? home : ".") / ".local" / "share" / "zephyrkin";
    }
  }
  std::error_code ec;
  fs::path abs = fs::absolute(dir, ec);
  // Normalising is purely textual and can keep a trailing slash: "/tmp/x/../zk/" becomes
  // "/tmp/zk/", which the loop below trims to "/tmp/zk". The root "/" stays as it is.
  std::string out = (ec ? dir : abs).lexically_normal().string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

}  // namespace zk::files
