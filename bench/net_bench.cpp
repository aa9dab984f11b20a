#include <benchmark/benchmark.h>

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "app/command_line.h"
#include "app/game_boot.h"
#include "engine/core/clock.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "global/game_workflow.h"
#include "global/room_cell.h"
#include "network/net_json_reader.h"
#include "network/level_state_delta.h"
#include "network/level_state_receiver.h"
#include "network/level_state_sender.h"
#include "network/net_message.h"

#if __has_include(<simdjson.h>) && defined(ZK_HAVE_SIMDJSON)
#include <simdjson.h>
#define ZK_BENCH_SIMDJSON 1
#endif

namespace zk {
namespace {

// A level in full swing: four players, sixteen monsters, twelve throwables and ten props, moved a
// little each frame.
LevelStateData busyLevel(int frame = 0) {
  LevelStateData s;
  double t = frame * 0.016;
  for (int i = 0; i < 4; ++i) {
    PlayerStateData p;
    p.client_id = "zephyrkin_192.168.1." + std::to_string(10 + i) + "_20261230_101500_a1b2c" + std::to_string(i);
    p.player_type = static_cast<PlayerType>(i);
    p.location = {400.0 + i * 310.5 + t * 40, 700.25 - t * 13};
    p.velocity = {120.5, -33.75};
    p.face_direction = {i % 2 ? 1.0 : -1.0, 0.0};
    s.players[p.client_id] = p;
    for (int k = 0; k < 3; ++k) {
      ThrowableStateData th;
      th.client_id = p.client_id;
      th.throwable_id = p.client_id + "-throwable_" + std::to_string(k + 1);
      th.location = {800.0 + k * 50 + t * 300, 500.5};
      th.velocity = {8.25, -1.5};
      s.throwables[th.throwable_id] = th;
    }
  }
  for (int i = 0; i < 16; ++i) {
    MonsterStateData m;
    m.monster_type = static_cast<MonsterType>(i % 3);
    m.location = {100.0 + i * 150.125 + t * 20, 300.0 + (i % 4) * 200.5};
    m.velocity = {i % 2 ? 150.0 : -150.0, 0.0};
    m.is_moving = true;
    m.balloons = 1;
    m.lives = 1;
    s.monsters["monster_" + std::to_string(i + 1)] = m;
  }
  GuardStateData g;
  g.location = {1280.0 + t * 10, 1200.0};
  g.face_direction = {1.0, 0.0};
  s.guard = g;
  for (int i = 0; i < 10; ++i) {
    PropStateData p;
    p.prop_id = "prop_" + std::to_string(i + 1);
    p.location = {200.0 + i * 220.0, 100.0 + t * 60};
    p.velocity = {1.5, 1.5};
    p.direction = {0.7071067811865476, 0.7071067811865476};
    s.props[p.prop_id] = p;
  }
  return s;
}

std::string busyText() {
  std::string out;
  write_level_state_text(out, busyLevel());
  return out;
}

// Reading: the whole check a received merged state goes through (the envelope, every key of the
// payload record) into the record the level applies.
void BM_ReadLevelState(benchmark::State& state) {
  std::string text = busyText();
  for (auto _ : state) {
    NetRead r = read_net_message(text, NetSide::kClient);
    auto rec = r.message.levelState();
    benchmark::DoNotOptimize(rec);
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ReadLevelState);

// Parsing alone, three ways: the game's limited reader, the JSON library's own parser (quadratic
// on wide objects), and simdjson's (no JSON value the records could read from).
void BM_ParseLevelStateLimitedReader(benchmark::State& state) {
  std::string text = busyText();
  for (auto _ : state) benchmark::DoNotOptimize(read_net_json(text));
}
BENCHMARK(BM_ParseLevelStateLimitedReader);

void BM_ParseLevelStateLibraryParser(benchmark::State& state) {
  std::string text = busyText();
  for (auto _ : state) benchmark::DoNotOptimize(ordered_json::parse(text));
}
BENCHMARK(BM_ParseLevelStateLibraryParser);

#ifdef ZK_BENCH_SIMDJSON
void BM_ParseLevelStateSimdjson(benchmark::State& state) {
  std::string text = busyText();
  simdjson::dom::parser parser;
  simdjson::padded_string padded(text);
  for (auto _ : state) {
    auto doc = parser.parse(padded);
    benchmark::DoNotOptimize(doc);
  }
}
BENCHMARK(BM_ParseLevelStateSimdjson);
#endif

// A message under the size cap with an ignored member of many keys: linear, not quadratic.
void BM_ReadWideIgnoredMember(benchmark::State& state) {
  std::string text = R"({"method":"zephyrkin.game.pause","data":{"pad":{)";
  for (int64_t i = 0; i < state.range(0); ++i) text += (i ? ",\"" : "\"") + std::to_string(i) + "\":0";
  text += "}}}";
  for (auto _ : state) benchmark::DoNotOptimize(read_net_message(text, NetSide::kServer));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadWideIgnoredMember)->Arg(1000)->Arg(10000)->Arg(380000)->Complexity();

// Writing: through a JSON value, and the cheap writer into a reused buffer.
void BM_WriteLevelStateThroughJson(benchmark::State& state) {
  LevelStateData s = busyLevel();
  for (auto _ : state) benchmark::DoNotOptimize(NetMessage(API_SYNC_LEVEL_STATE, s).to_text());
}
BENCHMARK(BM_WriteLevelStateThroughJson);

void BM_WriteLevelStateCheap(benchmark::State& state) {
  LevelStateData s = busyLevel();
  std::string out;
  for (auto _ : state) {
    write_level_state_text(out, s);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_WriteLevelStateCheap);

// What one guest receives each second in a four-player level: the merged state 60 times a
// second, as plain text, and through a deflate stream that keeps its window from message to
// message as permessage-deflate does.
void BM_GuestBytesPerSecond(benchmark::State& state) {
  double plain = 0;
  double deflated = 0;
  for (auto _ : state) {
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::vector<unsigned char> buf(1 << 20);
    plain = deflated = 0;
    std::string text;
    for (int f = 0; f < 60; ++f) {
      write_level_state_text(text, busyLevel(f));
      plain += static_cast<double>(text.size());
      z.next_in = reinterpret_cast<Bytef*>(text.data());
      z.avail_in = static_cast<uInt>(text.size());
      z.next_out = buf.data();
      z.avail_out = static_cast<uInt>(buf.size());
      deflate(&z, Z_SYNC_FLUSH);
      deflated += static_cast<double>(buf.size() - z.avail_out) - 4;  // the flush's tail is not sent
    }
    deflateEnd(&z);
  }
  state.counters["plain_bytes_per_s"] = plain;
  state.counters["deflate_bytes_per_s"] = deflated;
}
BENCHMARK(BM_GuestBytesPerSecond)->Iterations(3);

// The same second sent as changes by the room's sender, each against the state the guest holds
// (as on WebSocket), with the whole state once; `datagrams` counts the texts under UDP's limit.
void BM_GuestBytesPerSecondAsChanges(benchmark::State& state) {
  double plain = 0;
  double datagrams = 0;
  for (auto _ : state) {
    plain = datagrams = 0;
    LevelStateSender out;
    for (int f = 0; f < 60; ++f) {
      const int64_t seq = out.publish(std::make_shared<const LevelStateData>(busyLevel(f)));
      for (const auto& t : out.textsFor(1, true, 0)) plain += static_cast<double>(t.size());
      datagrams += static_cast<double>(out.textsFor(2, false, net_limits::kMaxDatagramBytes).size());
      out.acknowledged(1, seq);
      out.acknowledged(2, seq);
    }
  }
  state.counters["plain_bytes_per_s"] = plain;
  state.counters["datagrams_per_s"] = datagrams;
}
BENCHMARK(BM_GuestBytesPerSecondAsChanges)->Iterations(3);

// Writing one frame's changes, and a guest putting the state together from them.
void BM_WriteLevelStateChanges(benchmark::State& state) {
  LevelStateData before = busyLevel(0);
  LevelStateData now = busyLevel(1);
  std::vector<std::string> texts;
  for (auto _ : state) {
    level_state_delta::write(texts, now, 2, &before, 1, 0);
    benchmark::DoNotOptimize(texts.data());
  }
  state.counters["bytes"] = static_cast<double>(texts.at(0).size());
}
BENCHMARK(BM_WriteLevelStateChanges);

void BM_ReadLevelStateChanges(benchmark::State& state) {
  std::vector<std::string> whole;
  std::vector<std::string> changes;
  level_state_delta::write(whole, busyLevel(0), 1, nullptr, 0, 0);
  LevelStateData before = busyLevel(0);
  level_state_delta::write(changes, busyLevel(1), 2, &before, 1, 0);
  for (auto _ : state) {
    state.PauseTiming();
    LevelStateReceiver in;
    in.read(whole.at(0));
    state.ResumeTiming();
    NetRead r = in.read(changes.at(0));
    benchmark::DoNotOptimize(r);
  }
  state.counters["bytes"] = static_cast<double>(changes.at(0).size());
}
BENCHMARK(BM_ReadLevelStateChanges);

// A guest's event through the host to another guest, over loopback WebSocket connections, each
// device stepping its own game loop.
struct Device {
  std::string dir;
  Context context;
  SceneTree tree{context, std::make_unique<SimulatedClock>(), 3};
  explicit Device(int n) {
    dir = (std::filesystem::temp_directory_path() / ("zk_netbench_" + std::to_string(::getpid()) + "_" +
                                                     std::to_string(n))).string();
    CommandLine o;
    o.headless = true;
    o.data_dir = dir;
    GameBoot::boot(tree, context, o);
    auto& wf = context.get<GameWorkflow>();
    wf.net.bind_ip = "127.0.0.1";
    wf.net.detect_server_port = 0;
    wf.is_network_game = true;
    context.get<RoomCell>().server_port = 0;
  }
  ~Device() { std::filesystem::remove_all(dir); }
  GameWorkflow& wf() { return context.get<GameWorkflow>(); }
};

// A host and two guests over loopback WebSocket connections, seated, each device stepping its own
// game loop; built for one benchmark and taken down after it.
struct LoopbackRoom {
  std::vector<std::unique_ptr<Device>> d;
  LoopbackRoom() {
    for (int i = 0; i < 3; ++i) d.push_back(std::make_unique<Device>(i));
    // The home screen comes first and clears the game's state; then every device is in a network game.
    for (int i = 0; i < 60; ++i) step();
    for (auto& x : d) x->wf().is_network_game = true;
    d[0]->context.get<RoomCell>().openService();
    JoinRoomData host_join;
    host_join.client_id = d[0]->wf().client_id;
    host_join.is_room_host = true;
    d[0]->wf().hub().sendGameMessage(NetMessage(API_JOIN_ROOM, host_join));
    int port = d[0]->context.get<RoomCell>().server_port;
    for (int i = 1; i < 3; ++i) {
      GameWorkflow& g = d[i]->wf();
      g.hub().onNotifyClientNetConnected.connect([&g] {
        JoinRoomData j;
        j.client_id = g.client_id;
        g.hub().sendGameMessage(NetMessage(API_JOIN_ROOM, j));
      });
      g.hub().connectServer("127.0.0.1", port);
    }
    for (int i = 0; i < 2000 && d[0]->wf().player_pick_map.size() < 3; ++i) {
      step();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  // One frame of every device.
  void step() {
    for (auto& x : d) x->tree.step();
  }
};

void putPercentiles(benchmark::State& state, std::vector<double> ms, std::vector<int> rounds) {
  std::sort(ms.begin(), ms.end());
  if (ms.empty()) return;
  state.counters["p50_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  // Frames of every device it took: what it costs at 60 frames a second, whatever the machine's
  // load does to the wall time of this one-thread stand-in.
  std::sort(rounds.begin(), rounds.end());
  state.counters["p50_frames"] = rounds[rounds.size() / 2];
  state.counters["p99_frames"] = rounds[std::min(rounds.size() - 1, rounds.size() * 99 / 100)];
}

void BM_EventThroughHost(benchmark::State& state) {
  Log::set_stdout_enabled(false);
  {
    LoopbackRoom room;
    auto& d = room.d;
    bool got = false;
    d[2]->wf().hub().onNotifyClientPlayerThrow.connect([&](const NetMessage&) { got = true; });
    std::vector<double> ms;
    std::vector<int> rounds;
    const std::string me = d[1]->wf().client_id;
    int n = 0;
    for (auto _ : state) {
      got = false;
      PlayerThrowData t;
      t.client_id = me;
      t.throwable_id = me + "-throwable_" + std::to_string(++n);
      auto start = std::chrono::steady_clock::now();
      d[1]->wf().hub().sendGameMessage(NetMessage(API_PLAYER_THROW, t));
      // The loops run as the game's do; each turn is one frame of every device.
      int r = 0;
      for (; r < 10000 && !got; ++r) room.step();
      rounds.push_back(r);
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    putPercentiles(state, ms, rounds);
  }
  Log::set_stdout_enabled(true);
}
BENCHMARK(BM_EventThroughHost)->Iterations(300)->Unit(benchmark::kMillisecond);

// A guest's place through the host's merged state to the other guest: the frames of every device
// until the other guest draws it. A state taken in after the frame's clock has moved on (in the
// process step or at the frame's end) is drawn at the old place first (the smoothing starts from
// there), so it counts a frame more.
void BM_StateThroughHost(benchmark::State& state) {
  Log::set_stdout_enabled(false);
  {
    LoopbackRoom room;
    auto& d = room.d;
    d[0]->wf().game_playing = true;
    RoomCell& cell = d[0]->context.get<RoomCell>();
    cell.server_frame_update_timer->start(1.0 / 60.0);
    const std::string me = d[1]->wf().client_id;
    double wanted = 0.0;
    bool got = false;
    double got_at = 0.0;
    d[2]->wf().hub().onNotifyClientSyncLevelState.connect([&](const NetMessage& m) {
      if (got) return;
      auto s = m.payload<LevelStateData>();
      if (!s) return;
      auto p = s->players.find(me);
      if (p == s->players.end() || p->second.location.x != wanted) return;
      got = true;
      got_at = d[2]->tree.clock().now();
    });
    std::vector<double> ms;
    std::vector<int> rounds;
    int n = 0;
    for (auto _ : state) {
      got = false;
      LevelStateData share;
      PlayerStateData& p = share.players[me];
      p.client_id = me;
      wanted = 100.0 + (++n % 2000);
      p.location = {wanted, 500.0};
      auto start = std::chrono::steady_clock::now();
      d[1]->wf().hub().sendGameMessage(NetMessage(API_SYNC_LEVEL_STATE, share));
      int r = 0;
      for (; r < 10000 && !got; ++r) room.step();
      // Taken in before the frame's clock moved on (as the frame starts): drawn where it is in
      // that frame; taken in after: drawn at the old place first, the new one a frame later.
      rounds.push_back(r + (got_at == d[2]->tree.clock().now() ? 1 : 0));
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    putPercentiles(state, ms, rounds);
  }
  Log::set_stdout_enabled(true);
}
BENCHMARK(BM_StateThroughHost)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zk
