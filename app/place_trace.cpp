/*
 * Appends one text line per visible player to a file, each time the node is processed during a
 * level. The file is opened on the first such frame, stays open across levels and is closed by the
 * destructor. One failed open sets failed_, which ends the trace for this node.
 */
#include "app/place_trace.h"

#include <chrono>
#include <functional>

#include "element/player.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "global/game_workflow.h"
#include "scene/base_level.h"

namespace zk {

namespace {

void forEachPlayer(Node* n, const std::function<void(const Player&)>& fn) {
  if (!n) return;
  if (auto* p = dynamic_cast<const Player*>(n)) fn(*p);
  for (const auto& c : n->children()) forEachPlayer(c.get(), fn);
}

}  // namespace

PlaceTrace::PlaceTrace(std::string path) : Node("PlaceTrace"), path_(std::move(path)) {}

PlaceTrace::~PlaceTrace() {
  if (file_) std::fclose(file_);
}

void PlaceTrace::_process(double) {
  auto* level = tree() ? dynamic_cast<BaseLevel*>(tree()->current_scene()) : nullptr;
  auto* wf = context() ? context()->find<GameWorkflow>() : nullptr;
  if (!level || !wf || failed_) return;
  if (!file_) {
    // A trace, not a record: appended as it goes, so a killed device's lines stay.
    file_ = std::fopen(path_.c_str(), "a");
    if (!file_) {
      failed_ = true;
      log("PlaceTrace cannot write {}, no trace", path_);
      return;
    }
  }
  // Taken once before the walk, so all lines of a frame carry the same time.
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
  forEachPlayer(level, [&](const Player& p) {
    // A player without an id could not be matched to a device, and an empty field would shift the
    // space-separated columns.
    if (p.player_id.empty() || !p.is_visible_in_tree()) return;
    const Vec2 at = p.global_position();
    std::fprintf(file_, "%.1f %s %d %.1f %.1f\n", ms, p.player_id.c_str(), p.player_id == wf->client_id ? 1 : 0,
                 at.x, at.y);
  });
}

}  // namespace zk
