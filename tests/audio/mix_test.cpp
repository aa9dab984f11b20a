/*
 * Renders sound to WAV files in simulated time and measures what comes out. The fixture writes
 * test tones, opens the device with a capture file and ties it to the steps of the scene tree; a
 * test then starts sounds and steps frames. It either asks the players and mixer channels while
 * the device is open, or calls finish(), which closes the device and returns the samples, so that
 * call comes after all playing. Tests of the limiter, of WAV encoding and of a device without
 * capture work without the fixture.
 */
#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "engine/audio/audio_capture.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/limiter.h"
#include "engine/audio/music_player.h"
#include "engine/audio/sound_player.h"
#include "engine/core/clock.h"
#include "engine/core/context.h"
#include "engine/core/node2d.h"
#include "engine/core/scene_tree.h"
#include "wav_tools.h"

namespace zk::test {
namespace {

namespace fs = std::filesystem;

// A scene whose sound is rendered to a file in game time, with tones for sounds.
struct MixFixture {
  fs::path dir;
  // Members are built in the order they are declared. The tree and the audio device are both made
  // from the context, so it has to stand before them.
  Context context;
  SceneTree tree{context, std::make_unique<SimulatedClock>(), 7};
  AudioDevice& audio = context.emplace<AudioDevice>();

  MixFixture() {
    static int counter = 0;
    // The process id and the counter give each fixture its own folder, even when one test makes
    // two or several test processes run at once.
    dir = fs::temp_directory_path() / ("zk_mix_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::create_directories(dir / "sound");
    write_tone(dir / "sound" / "tone.wav", 440.0, 0.5, 0.9);
    write_tone(dir / "sound" / "loop.wav", 330.0, 0.25, 0.5);
    // Twelve separate files, from 200 to 607 Hz, so the loudness test can play them together
    // without meeting the limits on repeats of one sound.
    for (int i = 0; i < 12; ++i) write_tone(dir / "sound" / ("loud" + std::to_string(i) + ".wav"), 200.0 + 37.0 * i, 0.5, 1.0);
    audio.set_asset_dir(dir.string());
    // Set before open, since the device is expected to be capturing as soon as it has opened.
    audio.set_capture_file((dir / "out.wav").string());
    EXPECT_TRUE(audio.open(true));
    EXPECT_TRUE(audio.capturing());
    audio.follow(tree.process_step_started);
    tree.change_scene(std::make_unique<Node2D>("Scene"));
    tree.step();
  }
  ~MixFixture() {
    // After finish() this is a second close. The folder is removed only afterwards because closing
    // writes the file, and the error code form of remove_all does not throw from a destructor.
    audio.close();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Adds a new node on each call, so calling it twice gives two independent players.
  SoundPlayer* player() { return tree.current_scene()->add<SoundPlayer>(); }
  // Closes the device (which writes the file) and reads the rendering back.
  Pcm finish() {
    audio.close();
    return read_wav(dir / "out.wav");
  }
};

TEST(Mix, RenderingFollowsGameTimeAndWritesAWav) {
  MixFixture f;
  f.player()->play("sound/tone.wav");
  f.tree.step_frames(119);  // two seconds with the frame of the fixture
  Pcm pcm = f.finish();
  EXPECT_EQ(pcm.rate, 44100);
  EXPECT_EQ(pcm.channels, 2);
  EXPECT_NEAR(pcm.seconds(), 2.0, 1.0 / 44100);
  // The tone is heard for its half second, then silence.
  EXPECT_GT(rms(pcm.mono(0.05, 0.4)), 0.05);
  // The window runs from 0.7 to 1.7 seconds, after the tone has ended, and must be exactly zero,
  // not merely quiet.
  EXPECT_EQ(rms(pcm.mono(0.7, 1.0)), 0.0);
}

TEST(Mix, OneSoundStartedTwiceAtOnceSoundsOnce) {
  auto render = [](int players) {
    MixFixture f;
    f.tree.step_frames(3);
    for (int i = 0; i < players; ++i) f.player()->play("sound/tone.wav");
    f.tree.step_frames(40);
    return f.finish();
  };
  Pcm once = render(1), twice = render(2);
  // Checked first, because two silent recordings would also have equal peaks.
  ASSERT_GT(once.peak(), 1000);
  EXPECT_EQ(twice.peak(), once.peak());
  EXPECT_NEAR(rms(twice.mono(0.0, 0.6)), rms(once.mono(0.0, 0.6)), 1e-9);
}

TEST(Mix, ManyOfOneSoundAreCappedAndTheOldestStop) {
  MixFixture f;
  std::vector<SoundPlayer*> players;
  for (int i = 0; i < 5; ++i) {
    players.push_back(f.player());
    players.back()->play("sound/tone.wav");
    f.tree.step_frames(4);  // well past the repeat window
  }
  // By now 21 frames, or 0.35 seconds, have passed since the first start. The tone lasts half a
  // second, so the early players can only have stopped because of the cap.
  f.tree.step_frames(1);
  int sounding = 0;
  for (auto* p : players) sounding += p->is_playing();
  EXPECT_EQ(sounding, AudioDevice::kMaxInstances);
  EXPECT_FALSE(players[0]->is_playing());
  EXPECT_FALSE(players[1]->is_playing());
  EXPECT_TRUE(players[4]->is_playing());
}

TEST(Mix, LoopsPastTheCapAreDuckedUntilANewerOneStops) {
  MixFixture f;
  std::vector<LoopSoundPlayer*> loops;
  for (int i = 0; i < 3; ++i) {
    loops.push_back(f.tree.current_scene()->add<LoopSoundPlayer>());
    loops.back()->play("sound/loop.wav");
    // Keeps the starts in different frames, as loops started in the same frame are treated as one,
    // which is tested further down.
    f.tree.step_frames(2);
  }
  // The player's channels are the first three.
  int oldest = Mix_Volume(0, -1), newest = Mix_Volume(2, -1);
  // A volume of -1 reads the channel without changing it. Ducked means below a quarter of the
  // newest loop's volume.
  EXPECT_LT(oldest, newest / 4);
  // The middle loop keeps its full volume, so two loops may sound before ducking begins.
  EXPECT_EQ(Mix_Volume(1, -1), newest);
  loops[2]->stop();
  // No frame is stepped in between: the stop itself must restore the ducked loop.
  EXPECT_EQ(Mix_Volume(0, -1), newest);
  // Asked again while they play, the loops run on: nothing restarts and nothing is ducked.
  loops[0]->play("sound/loop.wav");
  loops[1]->play("sound/loop.wav");
  EXPECT_EQ(Mix_Volume(0, -1), newest);
  EXPECT_EQ(Mix_Volume(1, -1), newest);
  // Two started in the same frame run in step: one sounds, until it stops.
  loops[2]->stop();
  loops[1]->stop();
  loops[1]->play("sound/loop.wav");
  loops[2]->play("sound/loop.wav");
  // True only if exactly one of the two channels is at zero, whichever it is.
  EXPECT_EQ(Mix_Volume(1, -1) == 0, Mix_Volume(2, -1) != 0);
  int silent = Mix_Volume(1, -1) == 0 ? 1 : 2;
  // 3 - silent picks the other of 1 and 2; loop and channel numbers agree here.
  loops[3 - silent]->stop();
  EXPECT_EQ(Mix_Volume(silent, -1), newest);
}

TEST(Mix, TheSumOfManyLoudSoundsStaysUnderFullScale) {
  MixFixture f;
  // Declared after the fixture, so it is destroyed before the device it refers to.
  MusicPlayer music(f.audio);
  music.set_volume_db(0.0);
  music.play("sound/loud0.wav", true);
  for (int i = 0; i < 12; ++i) f.player()->play("sound/loud" + std::to_string(i) + ".wav");
  f.tree.step_frames(60);
  Pcm pcm = f.finish();
  EXPECT_EQ(pcm.clipped(), 0u);
  // -1 dBFS is about 0.891 of full scale, so 0.9 leaves a small margin above the ceiling.
  EXPECT_LT(pcm.peak(), 32767 * 0.9);  // -1 dBFS
  EXPECT_GT(pcm.peak(), 32767 * 0.5);  // limited, not silenced
}

TEST(Mix, LimiterHoldsTheCeilingAndRecovers) {
  const int rate = 1000;
  Limiter lim(rate, 2, 6.0, -1.0, 0.05);
  const double ceiling = 32768.0 * std::pow(10.0, -1.0 / 20.0);
  std::vector<int16_t> buf;
  for (int i = 0; i < 100; ++i) buf.insert(buf.end(), {1000, -1000});              // quiet: made up
  for (int i = 0; i < 100; ++i) buf.insert(buf.end(), {INT16_MAX, INT16_MIN});      // far too loud
  for (int i = 0; i < 1000; ++i) buf.insert(buf.end(), {1000, -1000});             // quiet again
  // The buffer holds interleaved left and right samples while the limiter counts pairs: 2400
  // values are 1200 frames.
  lim.process(buf.data(), buf.size() / 2);
  // 6 dB is a factor of about 1.995, so the first sample should come out near 1995.
  EXPECT_NEAR(buf[0], 1000 * std::pow(10.0, 6.0 / 20.0), 1.0);
  for (int16_t v : buf) EXPECT_LE(std::abs(static_cast<int>(v)), ceiling + 1.0);
  // The loud part has 100 pairs with both values at a limit of the range, hence 200.
  EXPECT_EQ(lim.saturated_in(), 200u);
  // A second after the burst the gain is back to the make-up gain.
  EXPECT_NEAR(buf[buf.size() - 2], 1000 * std::pow(10.0, 6.0 / 20.0), 2.0);
  EXPECT_NEAR(lim.gain_reduction_db(), 0.0, 1e-9);
}

TEST(Mix, AnUnarmedDeviceOpensAsUsual) {
  AudioDevice audio;
  // No capture file was set, so opening must leave capturing off.
  ASSERT_TRUE(audio.open_driver("dummy", false));
  EXPECT_FALSE(audio.capturing());
  EXPECT_FALSE(AudioCapture::active());
  audio.close();
}

TEST(Mix, WavEncodingRoundTrips) {
  std::vector<int16_t> s = {0, 1, -1, INT16_MAX, INT16_MIN, 1234};
  fs::path p = fs::temp_directory_path() / ("zk_wav_" + std::to_string(::getpid()) + ".wav");
  {
    // The inner scope closes the stream, so all bytes are on disk before the file is read back.
    std::ofstream o(p, std::ios::binary);
    std::string bytes = encode_wav(s, 22050, 2);
    o.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  Pcm pcm = read_wav(p);
  fs::remove(p);
  EXPECT_EQ(pcm.rate, 22050);
  EXPECT_EQ(pcm.channels, 2);
  EXPECT_EQ(pcm.samples, s);
}

}  // namespace
}  // namespace zk::test
