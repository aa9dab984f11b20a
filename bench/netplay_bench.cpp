#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/log.h"
#include "scene/level_sync.h"
#include "tests/netplay/netplay_fixture.h"

namespace zk {
namespace {

// Four devices of the endless level, 30 s into play, bots on every seat: by then monsters, props
// and throwables are about. Shared by the cases below (built once).
test::NetplayGame& endlessGame() {
  static std::unique_ptr<test::NetplayGame> game = [] {
    auto g = std::make_unique<test::NetplayGame>("level_endless", 4);
    g->startAll();
    g->seconds(30.0);
    Log::set_stdout_enabled(false);
    return g;
  }();
  return *game;
}

void countActors(benchmark::State& state, const LevelStateData& s) {
  state.counters["players"] = static_cast<double>(s.players.size());
  state.counters["monsters"] = static_cast<double>(s.monsters.size());
  state.counters["props"] = static_cast<double>(s.props.size());
  state.counters["throwables"] = static_cast<double>(s.throwables.size());
}

// A device's share each physics frame: collected from its actors, put in its message and written
// as the text that goes on the wire. Argument 0: the host (monsters, guard, props too), 1: a guest.
void BM_NetShareCollectAndWrite(benchmark::State& state) {
  test::NetplayGame& g = endlessGame();
  LevelSync* sync = g.at(static_cast<size_t>(state.range(0))).sync();
  size_t bytes = 0;
  for (auto _ : state) {
    NetMessage m(API_SYNC_LEVEL_STATE, sync->collectLevelState());
    std::string text = m.to_text();
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  countActors(state, sync->collectLevelState());
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_NetShareCollectAndWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The merged state as it arrives each frame: read from its text, checked, and applied to the
// level. Argument 0: the host (players and throwables only), 1: a guest (everything).
void BM_NetMergedStateReadAndApply(benchmark::State& state) {
  test::NetplayGame& g = endlessGame();
  LevelSync* sync = g.at(static_cast<size_t>(state.range(0))).sync();
  const std::string text = NetMessage(API_SYNC_LEVEL_STATE, g.merged).to_text();
  for (auto _ : state) {
    NetRead read = read_net_message(text, NetSide::kClient);
    sync->onNotifyClientSyncLevelState(read.message);
  }
  countActors(state, g.merged);
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_NetMergedStateReadAndApply)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same without the text: the record read from the checked message, then applied.
void BM_NetMergedStateApplyOnly(benchmark::State& state) {
  test::NetplayGame& g = endlessGame();
  LevelSync* sync = g.at(static_cast<size_t>(state.range(0))).sync();
  const LevelStateData merged = g.merged;
  for (auto _ : state) sync->applyLevelState(merged);
  countActors(state, merged);
}
BENCHMARK(BM_NetMergedStateApplyOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One whole frame of the four-device game: every device steps, shares, and applies the merge.
void BM_NetFourDeviceFrame(benchmark::State& state) {
  test::NetplayGame& g = endlessGame();
  const int64_t before = g.bytes_published;
  int64_t frames = 0;
  for (auto _ : state) {
    g.step();
    ++frames;
  }
  // The merged state each guest receives in a second of play (60 frames).
  state.counters["merged_bytes_per_guest_s"] =
      static_cast<double>(g.bytes_published - before) / 3.0 / static_cast<double>(frames) * 60.0;
}
BENCHMARK(BM_NetFourDeviceFrame)->Unit(benchmark::kMicrosecond)->Iterations(600);

}  // namespace
}  // namespace zk
