/*
 * Loads and stores the windowed size as a small JSON object with two numbers. Loading resets both
 * members to 0, reads into temporaries and copies them over only when both values pass, so a
 * half-readable file counts as no size chosen. Choosing clamps the size, changes the members and
 * then writes the file.
 */
#include "global/global_window.h"

#include <algorithm>
#include <tuple>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "global/global_struct.h"
#include "global/global_util.h"

namespace zk {

namespace {
constexpr GlobalUtil::JsonLimits kWindowFileLimits{size_t{4} << 10, 4};
}  // namespace

GlobalWindow::GlobalWindow(const std::string& data_dir, const GlobalUtil& util)
    : path_(files::join(files::user_data_dir(data_dir), kWindowFilePath)), util_(util) {}

void GlobalWindow::loadWindow() {
  log("GlobalWindow loadWindow");
  width = height = 0;
  auto file = GlobalUtil::ReadJsonFile(path_, kWindowFileLimits);
  if (file.state == GlobalUtil::JsonFile::State::kMissing) return;
  ReadIssues issues;
  int w = 0, h = 0;
  if (file.state == GlobalUtil::JsonFile::State::kDamaged) {
    issues.push_back(file.problem);
  } else {
    const ordered_json& j = file.json;
    for (auto [key, field, low] : {std::tuple<const char*, int*, int>{"width", &w, kMinWidth}, {"height", &h, kMinHeight}}) {
      if (!j.is_object() || !j.contains(key) || !j[key].is_number()) {
        issues.push_back(fmt::format("\"{}\" missing or not a number", key));
        continue;
      }
      double v = j[key].get<double>();
      // Negated so that a NaN, which fails every comparison, is refused too. A fraction in range
      // is rounded: 800.6 becomes 801.
      if (!(v >= low && v <= kMaxSide)) {
        issues.push_back(fmt::format("\"{}\" out of {}..{}: {}", key, low, kMaxSide, v));
        continue;
      }
      *field = static_cast<int>(v + 0.5);
    }
  }
  if (!issues.empty()) {
    util_.SetAsideDamagedFile(path_, "GlobalWindow loadWindow", issues);
    return;
  }
  width = w;
  height = h;
  log("GlobalWindow loadWindow, {}x{}", width, height);
}

bool GlobalWindow::chooseSize(int w, int h) {
  if (w <= 0 || h <= 0) return false;
  // A size below the minimum is raised, not refused: 300 x 200 is kept as 640 x 360.
  width = std::clamp(w, kMinWidth, kMaxSide);
  height = std::clamp(h, kMinHeight, kMaxSide);
  ordered_json j{{"width", width}, {"height", height}};
  return GlobalUtil::WriteJsonFile(path_, j, "GlobalWindow chooseSize");
}

}  // namespace zk
