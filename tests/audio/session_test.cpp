#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/game_boot.h"
#include "element/actor_level.h"
#include "element/player.h"
#include "element/player_pivot.h"
#include "engine/audio/audio_device.h"
#include "engine/core/clock.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "wav_tools.h"

namespace zk::test {
namespace {

namespace fs = std::filesystem;

struct Start {
  std::string sound;
  double at = 0.0;
  bool loop = false;
  bool silent = false;
};

// A whole game rendered to a WAV in game time, with the sound starts it logged.
struct RenderedSession {
  Pcm pcm;
  std::vector<Start> starts;
  double music_at = -1.0;
  int monster_injuries = 0;  // "Monster injured" lines

  std::vector<Start> audible(const std::string& sound) const {
    std::vector<Start> out;
    for (const Start& s : starts)
      if (s.sound == sound && !s.silent) out.push_back(s);
    return out;
  }
};

RenderedSession render_level(const std::string& scene, int seconds, bool arm_bots) {
  fs::path dir = fs::temp_directory_path() / ("zk_session_" + std::to_string(::getpid()) + "_" + scene);
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::vector<std::string> lines;
  auto old = Log::set_sink([&](std::string_view l) { lines.emplace_back(l); });
  Log::set_stdout_enabled(getenv("ZKV") != nullptr);
  {
    Context context;
    SceneTree tree(context, std::make_unique<SimulatedClock>(), 4);
    context.emplace<AudioDevice>().set_capture_file((dir / "session.wav").string());
    CommandLine options;
    options.headless = true;
    options.data_dir = (dir / "data").string();
    options.scene = scene;
    options.players = 0;
    options.bots = 4;
    options.cutscene = false;
    GameBoot::boot(tree, context, options);
    for (int frame = 0; frame < seconds * 60; ++frame) {
      // Bots throw only what they carry: hand them fruit now and then so the level is busy.
      if (arm_bots && frame % 120 == 0)
        if (auto* level = dynamic_cast<ActorLevel*>(tree.current_scene()))
          for (auto& [id, pivot] : level->player_node_map)
            if (PlayerPivot* p = pivot.get())
              for (Player* body : {p->body(), p->ghost()})
                if (body) body->throwables = 3;
      tree.step();
    }
    context.get<AudioDevice>().close();
  }
  Log::set_stdout_enabled(true);
  Log::set_sink(old);

  RenderedSession out;
  out.pcm = read_wav(dir / "session.wav");
  std::regex start(R"(AudioDevice sound, start: (\S+), at: ([0-9.]+), channel: \d+(, loop)?(, repeat: silent)?)");
  std::regex music(R"(AudioDevice music, start: \S+, at: ([0-9.]+))");
  std::smatch m;
  for (const std::string& l : lines) {
    if (std::regex_search(l, m, start)) out.starts.push_back({m[1], std::stod(m[2]), m[3].matched, m[4].matched});
    if (out.music_at < 0 && std::regex_search(l, m, music)) out.music_at = std::stod(m[1]);
    out.monster_injuries += l == "Monster injured";
  }
  fs::remove_all(dir);
  return out;
}

std::vector<double> sound_file(const std::string& name) {
  Pcm pcm = read_wav(fs::path(ZK_SOURCE_ASSET_DIR) / name);
  return pcm.mono(0.0, pcm.seconds());
}

// How loud a sound of the game's effects comes out of the mix: the effects' bus and the headroom
// inside the mixer, then the limiter's make-up gain.
double effect_gain() {
  return AudioDevice::mix_volume(AudioDevice::kEffectsBusDb + AudioDevice::kHeadroomDb) / 128.0 *
         AudioDevice::db_to_linear(-AudioDevice::kHeadroomDb);
}

TEST(SessionSound, ABusyLevelWithFourBotsNeverClipsAndEverySoundIsHeardOnce) {
  RenderedSession s = render_level("level1_2", 20, true);
  ASSERT_NEAR(s.pcm.seconds(), 20.0, 0.01);
  EXPECT_EQ(s.pcm.clipped(), 0u);
  EXPECT_LT(s.pcm.peak(), 32767 * 0.9);

  // The music plays from the level's start to the end.
  ASSERT_GE(s.music_at, 0.0);
  for (double t = s.music_at + 0.5; t + 1.0 <= 20.0; t += 1.0)
    EXPECT_GT(to_db(rms(s.pcm.mono(t, 1.0))), -45.0) << "silence at " << t << " s";

  // Each sound is found in the frames it was started in, at its gain: once, not twice (the four
  // bots take off together, yet their flying sounds as one).
  auto heard_once = [&](const std::string& name) {
    SCOPED_TRACE(name);
    std::vector<Start> starts = s.audible(name);
    if (starts.empty()) return false;
    std::vector<double> source = sound_file(name);
    const double len = std::min(0.25, static_cast<double>(source.size()) / 44100.0);
    source.resize(static_cast<size_t>(len * 44100));
    const size_t max_lag = 2048;  // a frame and a block of the mixer
    // The start heard most clearly among the first few (other sounds may cover some).
    Presence best;
    for (size_t i = 0; i < std::min<size_t>(starts.size(), 6); ++i) {
      Presence p = presence(s.pcm.mono(starts[i].at, len + 0.06), source, max_lag);
      if (p.explained > best.explained) best = p;
    }
    EXPECT_GT(best.explained, 0.1);
    EXPECT_NEAR(best.amplitude / effect_gain(), 1.0, 0.3);
    return true;
  };
  EXPECT_TRUE(heard_once("sfx/player_throw.wav")) << "no throw";
  EXPECT_TRUE(heard_once("sfx/player_fly.wav")) << "no flight";
  // Balloons burst: the players' and the monsters'.
  bool player_burst = heard_once("sfx/player_hurt.wav");
  bool monster_burst = heard_once("sfx/monster_hurt.wav");
  EXPECT_TRUE(player_burst || monster_burst) << "no balloon burst";

  // No event starts one sound twice at once within earshot (loops: checked by ear above).
  std::map<std::string, double> last;
  for (const Start& st : s.starts) {
    if (st.silent || st.loop) continue;
    auto it = last.find(st.sound);
    if (it != last.end()) {
      EXPECT_GE(st.at - it->second, AudioDevice::kRepeatWindow) << st.sound << " at " << st.at << " after " << it->second;
    }
    last[st.sound] = st.at;
  }
}

}  // namespace
}  // namespace zk::test
