/*
 * Steps the scene tree without waiting between frames and times the steps that count as play.
 * Before each step run() tops up the lives and notes whether the game is in play; afterwards it
 * books the time to a minute of play, or counts an idle frame and lets restart_when_over() bring
 * the level back. A minute here is 3600 frames of play, however long they took. print() only reads
 * what run() has gathered.
 */
#include "app/sim_bench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "app/command_line.h"
#include "app/game_boot.h"
#include "engine/core/context.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/physics_world.h"
#include "global/game_workflow.h"
#include "global/scene_transition.h"
#include "scene/base_level.h"
#include "scene/dev_arena.h"

namespace zk {

namespace {

constexpr int64_t kFramesPerMinute = 3600;
// A level that has ended is started again after this many frames of its completion dialog.
constexpr int64_t kRestartAfterFrames = 120;

// Counts the node itself as well as everything below it; the pointer must not be null.
size_t count_nodes(const Node* n) {
  size_t count = 1;
  for (const auto& c : n->children()) count += count_nodes(c.get());
  return count;
}

}  // namespace

SimBench::SimBench(SceneTree& tree, Context& context, const CommandLine& options)
    : tree_(tree), context_(context), options_(options) {}

bool SimBench::playing() const {
  Node* scene = tree_.current_scene();
  // The arena counts as play whenever the tree is not paused; other levels also need the
  // workflow's game_playing flag.
  if (dynamic_cast<ArenaLevel*>(scene)) return !tree_.paused();
  if (!dynamic_cast<BaseLevel*>(scene)) return false;
  const auto* wf = context_.find<GameWorkflow>();
  return wf && wf->game_playing && !tree_.paused();
}

void SimBench::keep_bots_alive() {
  auto* wf = context_.find<GameWorkflow>();
  // Lives are only ever raised: 1 becomes 2, while 5 stays 5.
  if (!wf) return;
  // A life lost never takes the last one, so every fall ends in a rebirth.
  for (auto& [id, info] : wf->player_info_map) info.lives = std::max(info.lives, 2);
}

void SimBench::restart_when_over() {
  auto* wf = context_.find<GameWorkflow>();
  auto* transition = context_.find<SceneTransition>();
  // Waits out a running transition, so that no second transfer is requested on top of it.
  if (!wf || (transition && transition->is_running())) return;
  if (!dynamic_cast<BaseLevel*>(tree_.current_scene())) return;
  // Idle frames before the level has first been played, such as a title card, do not count as its
  // end. Clearing played_ below means the restarted level must reach play before it can be
  // restarted again.
  if (!played_ || idle_run_ < kRestartAfterFrames) return;
  const auto level = game_scene_from_name(options_.scene);
  if (!level) return;
  ++restarts_;
  idle_run_ = 0;
  played_ = false;
  wf->game_mode = *level == GameScene::LEVEL_ENDLESS ? GameMode::ENDLESS : GameMode::STORY;
  wf->game_level = *level;
  wf->is_new_game = true;
  // The seats are filled anew for each restart; with neither option given that means no people and
  // four bots.
  GameBoot::fill_local_seats(context_, options_.players.value_or(0), options_.bots.value_or(4));
  wf->transferScene(*level);
}

void SimBench::run(int64_t wanted) {
  using clock = std::chrono::steady_clock;
  // Generous room for title cards, fades and restarts; a scene that never plays ends the run.
  const int64_t limit = wanted * 2 + 36000;
  // The limit counts every step, in play or not: 3600 wanted frames allow at most 43200 steps.
  for (int64_t f = 0; f < limit && play_frames_ < wanted; ++f) {
    keep_bots_alive();
    // Read before the step, because the step itself may end or pause the level; its time belongs
    // to the state it started in.
    const bool in_play = playing();
    const auto start = clock::now();
    tree_.step();
    const double seconds = std::chrono::duration<double>(clock::now() - start).count();
    if (!in_play) {
      ++other_frames_;
      ++idle_run_;
      restart_when_over();
      continue;
    }
    idle_run_ = 0;
    played_ = true;
    // Play frames 0 to 3599 fall in minute 0, and frame 3600 opens minute 1.
    const auto minute = static_cast<size_t>(play_frames_ / kFramesPerMinute);
    if (minute_seconds_.size() <= minute) minute_seconds_.resize(minute + 1, 0.0);
    minute_seconds_[minute] += seconds;
    play_seconds_ += seconds;
    ++play_frames_;
    // Sampled only when a minute is full, so after 5000 frames there are two entries of seconds
    // but one of nodes.
    if (play_frames_ % kFramesPerMinute == 0) {
      minute_nodes_.push_back(count_nodes(tree_.root()));
      minute_objects_.push_back(PhysicsWorld::of(tree_).object_count());
      auto* level = dynamic_cast<BaseLevel*>(tree_.current_scene());
      // A scene that is no BaseLevel still adds a zero, which keeps the per-minute lists in step
      // by index.
      minute_monsters_.push_back(level ? level->monster_node_map.size() : 0);
      minute_props_.push_back(level ? level->prop_node_map.size() : 0);
    }
  }
}

void SimBench::print() const {
  for (size_t m = 0; m < minute_seconds_.size(); ++m) {
    // The last minute may be partial: of 5000 frames, minute 1 has min(3600, 5000 - 3600) = 1400,
    // and the average is taken over those.
    const int64_t frames =
        std::min<int64_t>(kFramesPerMinute, play_frames_ - static_cast<int64_t>(m) * kFramesPerMinute);
    if (frames <= 0) break;
    std::printf("SimBench minute %zu, %.1f us per frame over %lld frames", m + 1,
                minute_seconds_[m] * 1e6 / static_cast<double>(frames),
                static_cast<long long>(frames));
    // A partial last minute has no samples, so its line ends after the timing.
    if (m < minute_nodes_.size())
      std::printf(", nodes: %zu, physics objects: %zu", minute_nodes_[m], minute_objects_[m]);
    // The cost shared out over the live monsters, which a level may add by its own rule.
    if (m < minute_monsters_.size() && minute_monsters_[m] > 0)
      std::printf(", live monsters: %zu (%.2f us per frame each), props: %zu", minute_monsters_[m],
                  minute_seconds_[m] * 1e6 / static_cast<double>(frames) / static_cast<double>(minute_monsters_[m]),
                  minute_props_[m]);
    std::printf("\n");
  }
  // Both averages fall back to zero when nothing was played. As an example, 7200 frames in 0.9 s
  // give 8000 frames per second and 125 us per frame.
  const double fps = play_seconds_ > 0.0 ? static_cast<double>(play_frames_) / play_seconds_ : 0.0;
  std::printf(
      "SimBench in play, scene: %s, frames: %lld, seconds: %.3f, frames per second: %.0f, "
      "us per frame: %.1f, other frames: %lld, restarts: %d\n",
      options_.scene.c_str(), static_cast<long long>(play_frames_), play_seconds_, fps,
      play_frames_ > 0 ? play_seconds_ * 1e6 / static_cast<double>(play_frames_) : 0.0,
      static_cast<long long>(other_frames_), restarts_);
  std::fflush(stdout);
}

}  // namespace zk
