#pragma once

// What the store fuzz targets share: the bytes become the store's file in a data directory of
// this process, the store loads it, and a second load must find nothing more to set aside (what a
// load repairs reads back clean). The directory is emptied for the next input.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/clock.h"
#include "engine/core/context.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "global/global_util.h"

namespace zk::fuzz {

struct StoreRig {
  std::string dir;
  SimulatedClock clock{1669150861};
  Context context;
  GlobalUtil util{clock, &context};

  StoreRig() {
    Log::set_stdout_enabled(false);
    // In memory where there is room: every input is written, synced and renamed.
    std::error_code ec;
    std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string tmpl = (base / "zk_store_fuzz_XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    dir = tmpl;
  }
  ~StoreRig() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  size_t set_aside_count() const {
    size_t n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (it->path().extension() == ".bad") ++n;
    return n;
  }

  // `file` is relative to the data directory; `load` builds a fresh store and loads it.
  void run(std::string_view file, const uint8_t* bytes, size_t size,
           const std::function<void()>& load) {
    std::string path = files::join(dir, file);
    files::make_dirs(std::filesystem::path(path).parent_path().string());
    if (!files::write_file_atomic(path,
                                  std::string_view(reinterpret_cast<const char*>(bytes), size)))
      std::abort();
    load();
    size_t after_first = set_aside_count();
    load();
    if (set_aside_count() != after_first) {
      std::fprintf(stderr, "what the first load left was set aside by the second\n");
      std::abort();
    }
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
      std::filesystem::remove_all(e.path(), ec);
  }
};

inline StoreRig& rig() {
  static StoreRig b;
  return b;
}

}  // namespace zk::fuzz
