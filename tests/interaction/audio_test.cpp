/*
 * Checks effects, loops, music and volumes in two states: muted, with no device open, and open on
 * SDL's "dummy" driver, which needs no hardware. Each playback test builds an AudioFixture, which
 * writes two silent WAV files and points the AudioDevice at them; the players then advance as the
 * tree is stepped, 60 frames to a second. Muted runs check timing by counting frames, while open
 * runs ask SDL_mixer what channel 0 holds and how loud it is.
 */
#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "engine/audio/audio_device.h"
#include "engine/audio/music_player.h"
#include "engine/audio/sound_player.h"
#include "engine/core/log.h"
#include "interaction_fixture.h"

namespace zk::test {
namespace {

// A silent 16-bit mono PCM WAV of `seconds`.
void write_wav(const std::filesystem::path& p, double seconds) {
  const uint32_t rate = 8000;
  // Two bytes per sample: 0.25 s gives 2000 samples, so 4000 bytes.
  uint32_t data = static_cast<uint32_t>(seconds * rate) * 2;
  std::ofstream o(p, std::ios::binary);
  auto u32 = [&](uint32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { o.write(reinterpret_cast<const char*>(&v), 2); };
  o.write("RIFF", 4);
  // The RIFF size counts what follows this field: 4 bytes of "WAVE", 24 of format chunk, 8 of data
  // header, then the samples.
  u32(36 + data);
  o.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  o.write("data", 4);
  u32(data);
  std::string zeros(data, '\0');
  o.write(zeros.data(), data);
}

// `dir` is named by process, so fixtures share it and must live one after another; each writes its
// files anew and removes them at the end.
struct AudioFixture : InteractionFixture {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zk_audio_" + std::to_string(::getpid()));
  AudioDevice& audio = context.emplace<AudioDevice>();
  explicit AudioFixture(bool open) {
    std::filesystem::create_directories(dir / "sound");
    write_wav(dir / "sound" / "short.wav", 0.25);
    write_wav(dir / "sound" / "long.wav", 1.0);
    audio.set_asset_dir(dir.string());
    if (open) audio.open_driver("dummy", false);
  }
  ~AudioFixture() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

TEST(Audio, EffectPlayerReplacesItsSoundMutedAndOnADevice) {
  for (bool open : {false, true}) {
    AudioFixture f(open);
    ASSERT_EQ(f.audio.is_open(), open);
    auto* player = f.scene()->add<SoundPlayer>();
    int finished = 0;
    player->finished.connect([&] { ++finished; });
    player->play("sound/long.wav");
    f.tree.step_frames(3);
    player->play("sound/short.wav");
    EXPECT_EQ(player->sound(), "sound/short.wav");
    EXPECT_TRUE(player->is_playing());
    if (open) {
      EXPECT_EQ(Mix_GetChunk(0), f.audio.chunk("sound/short.wav")) << "the old sound still on the channel";
    }
    // 0.25 s is 15 frames: still playing after 14, done after 16. The long sound would have needed
    // 60, and being replaced must not emit `finished`.
    if (!open) {
      // Muted playback follows the new sound's length, not the old one's.
      f.tree.step_frames(14);
      EXPECT_TRUE(player->is_playing());
      f.tree.step_frames(2);
      EXPECT_FALSE(player->is_playing());
      EXPECT_EQ(finished, 1);
    }
  }
}

TEST(Audio, LoopingPlayerRunsOnUntilStopped) {
  AudioFixture f(false);
  auto* loop = f.scene()->add<LoopSoundPlayer>();
  loop->play("sound/short.wav");
  f.tree.step_frames(120);
  EXPECT_TRUE(loop->is_playing());
  loop->play("sound/long.wav");  // a different loop replaces it
  EXPECT_EQ(loop->sound(), "sound/long.wav");
  loop->stop();
  EXPECT_FALSE(loop->is_playing());
}

TEST(Audio, FailingToOpenLeavesTheGameRunningMuted) {
  std::vector<std::string> lines;
  auto old = Log::set_sink([&](std::string_view l) { lines.emplace_back(l); });
  {
    AudioFixture f(false);
    EXPECT_FALSE(f.audio.open_driver("no_such_sound_card", false));
    EXPECT_TRUE(f.audio.muted());
    auto* player = f.scene()->add<SoundPlayer>();
    player->play("sound/short.wav");
    player->play("sound/missing.wav");
    MusicPlayer music(f.audio);
    // The fixture writes no such file: muted music starts without it, while an open device refuses
    // a missing one.
    EXPECT_TRUE(music.play("music/home.mid"));
    f.tree.step_frames(30);
    EXPECT_TRUE(music.is_playing());
    EXPECT_EQ(music.volume_db(), -10.0);
    music.stop();
    EXPECT_FALSE(music.is_playing());
  }
  Log::set_sink(old);
  int device_lines = 0;
  // rfind from position 0 matches only at the start of a line. One failed open must log once,
  // however many sounds are played after it.
  for (auto& l : lines) device_lines += l.rfind("AudioDevice open", 0) == 0;
  EXPECT_EQ(device_lines, 1);
}

TEST(Audio, MusicOnADeviceKeepsItsStateWhenTheFileIsMissing) {
  AudioFixture f(true);
  MusicPlayer music(f.audio);
  EXPECT_FALSE(music.play("music/missing.mid"));
  EXPECT_FALSE(music.is_playing());
}

TEST(Audio, PlayerVolumesScaleTheMixMutedAndOnADevice) {
  for (bool open : {false, true}) {
    AudioFixture f(open);
    // Out-of-range volumes are clamped to 0..1 when set.
    f.audio.setMusicVolume(2.0f);
    f.audio.setEffectsVolume(-1.0f);
    EXPECT_EQ(f.audio.musicVolume(), 1.0f);
    EXPECT_EQ(f.audio.effectsVolume(), 0.0f);
    f.audio.setEffectsVolume(0.5f);
    auto* player = f.scene()->add<SoundPlayer>();
    player->play("sound/long.wav");
    MusicPlayer music(f.audio);
    music.set_volume_db(0.0);
    f.audio.setMusicVolume(0.25f);
    EXPECT_EQ(f.audio.effectsVolume(), 0.5f);
    EXPECT_EQ(f.audio.musicVolume(), 0.25f);
    if (open) {
      // The player's volumes scale the mix's own gains.
      const double effects = AudioDevice::db_to_linear(AudioDevice::kEffectsBusDb + AudioDevice::kHeadroomDb) * 128;
      const double music_gain = AudioDevice::db_to_linear(AudioDevice::kMusicBusDb + AudioDevice::kHeadroomDb) * 128;
      // -1 reads the volume without changing it. Mixer volumes are whole numbers, hence the
      // tolerance of 1.
      EXPECT_NEAR(Mix_Volume(0, -1), effects * 0.5, 1.0);
      EXPECT_NEAR(Mix_VolumeMusic(-1), music_gain * 0.25, 1.0);
      // A volume set after the sound started reaches it; the player's own gain stays under it.
      player->set_volume_db(-6.0206);
      // -6.0206 dB halves the player's own gain, so full effects volume brings the channel to half
      // again.
      f.audio.setEffectsVolume(1.0f);
      EXPECT_NEAR(Mix_Volume(0, -1), effects * 0.5, 1.0);
      f.audio.setEffectsVolume(0.0f);
      EXPECT_EQ(Mix_Volume(0, -1), 0);
    }
  }
}

TEST(Audio, DecibelsToMixerVolume) {
  struct Case {
    double db;
    int volume;
  };
  // -10 dB is 0.316 * 128 = 40.5, giving 40; -6.0206 dB falls a hair under 64, so cutting off the
  // fraction could give 63. Gains above 0 dB stay at 128.
  for (Case c : {Case{0, 128}, Case{-6.0206, 64}, Case{-10, 40}, Case{-80, 0}, Case{-200, 0}, Case{12, 128}})
    EXPECT_EQ(AudioDevice::mix_volume(c.db), c.volume) << c.db;
}

}  // namespace
}  // namespace zk::test
