/*
 * Watches the current level for its completion dialog and then writes a JSON snapshot of the
 * result, once per level. The snapshot gathers the shared GameWorkflow's player records, the
 * level's completions and, where there is a level sync, its network counters. The count of
 * successful writes links the two ways in: finish() adds a record only when _process has not
 * managed to write one.
 */
#include "app/record_out.h"

#include "element/UI/hud.h"
#include "engine/core/context.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/control.h"
#include "global/game_workflow.h"
#include "scene/base_level.h"
#include "scene/level_sync.h"

namespace zk {

RecordOut::RecordOut(std::string path) : Node("RecordOut"), path_(std::move(path)) {
  // Keeps watching while the tree is paused, so a dialog shown during a pause is still noticed.
  set_pause_mode(PauseMode::kAlways);
}

BaseLevel* RecordOut::currentLevel() const {
  return tree() ? dynamic_cast<BaseLevel*>(tree()->current_scene()) : nullptr;
}

// Works without a level or a workflow: the keys stay and their values are empty, false or zero.
// Only "net" is left out, when there is no level sync. The ordered JSON type keeps keys as
// inserted, which makes files easy to compare.
nlohmann::ordered_json RecordOut::snapshot(const BaseLevel* level, const std::string& outcome) const {
  nlohmann::ordered_json j;
  auto* wf = context() ? context()->find<GameWorkflow>() : nullptr;
  j["client_id"] = wf ? wf->client_id : "";
  j["is_network_game"] = wf && wf->is_network_game;
  j["is_room_host"] = wf && wf->is_room_host;
  j["scene"] = level ? game_scene_name(level->scene()) : "";
  j["outcome"] = outcome;
  nlohmann::ordered_json completions = nlohmann::ordered_json::array();
  if (level)
    for (bool win : level->completions()) completions.push_back(win);
  j["completions"] = completions;
  nlohmann::ordered_json players = nlohmann::ordered_json::object();
  if (wf)
    for (const auto& [id, info] : wf->player_info_map)
      players[id] = {{"player_type", to_int(info.player_type)},
                     {"character_type", to_int(info.character_type)},
                     {"lives", info.lives},
                     {"balloons", info.balloons},
                     {"throwables", info.throwables},
                     {"score", info.score}};
  j["players"] = players;
  j["frame"] = tree() ? tree()->frame_count() : 0;
  if (level && level->levelSync()) {
    const auto& c = level->levelSync()->counters();
    // The mean is guarded against zero samples: 90 ms over 6 samples gives 15.0, and no samples
    // give 0.0.
    j["net"] = {{"shares_sent", c.shares_sent},
                {"states_applied", c.states_applied},
                {"events_received", c.events_received},
                {"events_refused", c.events_refused},
                {"relay_samples", c.relay_samples},
                {"relay_ms_mean", c.relay_samples ? c.relay_ms_total / static_cast<double>(c.relay_samples) : 0.0},
                {"relay_ms_max", c.relay_ms_max}};
  }
  return j;
}

bool RecordOut::write(const nlohmann::ordered_json& record) {
  std::string error;
  if (!files::write_file_atomic(path_, record.dump(2) + "\n", &error)) {
    log("RecordOut write failed, {}: {}", path_, error);
    return false;
  }
  // Counts successful writes only, since finish() takes a count above zero to mean that the file
  // holds a level's end.
  ++writes_;
  log("RecordOut write, {}: {} {}", path_, record.value("scene", ""), record.value("outcome", ""));
#ifdef __EMSCRIPTEN__
  // A page's files stay inside it: its console carries the record too.
  log("RecordOut record {}", record.dump());
#endif
  return true;
}

void RecordOut::_process(double) {
  BaseLevel* level = currentLevel();
  if (!level || written_for_.get() == level) return;
  if (!level->hud() || !level->hud()->completeDialog()->visible()) return;
  std::string outcome = "game_over";
  // The last completion decides: true then false gives "lost". With no completions at all the
  // outcome stays "game_over".
  if (!level->completions().empty()) outcome = level->completions().back() ? "won" : "lost";
  // Remembered only after a successful write, so a failed one is tried again on the next frame
  // while the dialog is visible.
  if (write(snapshot(level, outcome))) written_for_ = level->ref<Node>();
}

void RecordOut::finish() {
  if (writes_ > 0) return;
  write(snapshot(currentLevel(), "playing"));
}

}  // namespace zk
