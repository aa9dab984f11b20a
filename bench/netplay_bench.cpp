#include <benchmark/benchmark.h>

#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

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
  const std::string text = NetMessage(API_SYNC_LEVEL_STATE, g.room().level_state).to_text();
  for (auto _ : state) {
    NetRead read = read_net_message(text, NetSide::kClient);
    sync->onNotifyClientSyncLevelState(read.message);
  }
  countActors(state, g.room().level_state);
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_NetMergedStateReadAndApply)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same without the text: the record read from the checked message, then applied.
void BM_NetMergedStateApplyOnly(benchmark::State& state) {
  test::NetplayGame& g = endlessGame();
  LevelSync* sync = g.at(static_cast<size_t>(state.range(0))).sync();
  const LevelStateData merged = g.room().level_state;
  for (auto _ : state) sync->applyLevelState(merged);
  countActors(state, merged);
}
BENCHMARK(BM_NetMergedStateApplyOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One whole frame of the four-device game: every device steps, shares, and applies the merge.
// What each guest receives in a second of play (60 frames), by transport: the text as it is (a
// UDP datagram or an ENet packet each, with their headers: 28 bytes of IPv4 and UDP, ENet's 10
// more), and through a deflate stream that keeps its window from message to message as
// WebSocket's permessage-deflate does (with its 2 to 4 bytes of frame header).
void BM_NetFourDeviceFrame(benchmark::State& state) {
  test::NetplayGame& g = endlessGame();
  const int64_t before = g.state_bytes;
  int64_t frames = 0;
  z_stream z{};
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::vector<unsigned char> buf(1 << 20);
  std::string text;
  double deflated = 0.0;
  for (auto _ : state) {
    g.step();
    ++frames;
    state.PauseTiming();
    write_level_state_text(text, g.room().level_state);
    z.next_in = reinterpret_cast<Bytef*>(text.data());
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = buf.data();
    z.avail_out = static_cast<uInt>(buf.size());
    deflate(&z, Z_SYNC_FLUSH);
    // The flush leaves a 4-byte tail that is not sent; a frame header of about as much is.
    deflated += static_cast<double>(buf.size() - z.avail_out);
    state.ResumeTiming();
  }
  deflateEnd(&z);
  const double per_s = 60.0 / static_cast<double>(frames);
  const double plain = static_cast<double>(g.state_bytes - before) / 3.0 * per_s;
  state.counters["merged_bytes_per_guest_s"] = plain;
  state.counters["websocket_deflate_bytes_per_guest_s"] = deflated * per_s;
  state.counters["udp_bytes_per_guest_s"] = plain + 28.0 * 60.0;
  state.counters["enet_bytes_per_guest_s"] = plain + 38.0 * 60.0;
}
BENCHMARK(BM_NetFourDeviceFrame)->Unit(benchmark::kMicrosecond)->Iterations(600);

}  // namespace
}  // namespace zk
