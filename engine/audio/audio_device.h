#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace zk {

// The sound output of one game instance, kept in the Context; opened once at start-up.
// Headless runs open no device and run muted. When no sound card can be opened the device tries
// SDL's dummy driver, then runs muted, with one log line; the game runs on either way. Players
// keep their logical state (what plays, looping, volume) whether muted or not.
//
// Sounds and music are looked up under the asset directory and cached: each file is decoded
// once (a MIDI track reloads its soundfont on every load, so load each track once).
class AudioDevice {
 public:
  AudioDevice();
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // Opens the output, or with `headless` runs muted without touching any device. Returns
  // whether sound is audible.
  bool open(bool headless);
  // Opens with a named SDL audio driver (empty = SDL's choice), then SDL's dummy driver when
  // `dummy_fallback`, else runs muted.
  bool open_driver(const std::string& driver, bool dummy_fallback);
  void close();
  bool is_open() const { return open_; }
  bool muted() const { return !open_; }

  // Where sound paths ("sound/click.wav", "music/home.mid") are resolved.
  void set_asset_dir(std::string dir) { asset_dir_ = std::move(dir); }
  const std::string& asset_dir() const { return asset_dir_; }
  std::string resolve(const std::string& path) const;

  // Decoded sound (null when muted or on failure, logged once per path).
  Mix_Chunk* chunk(const std::string& path);
  Mix_Music* music(const std::string& path);
  // Length of a sound in seconds (read from the WAV header when muted); 0 if unknown.
  double sound_length(const std::string& path);

  // Mixer channels for players: each player keeps one for its life.
  int acquire_channel();
  void release_channel(int channel);

  // Master volumes in dB, added to every player's own volume.
  void set_master_volume_db(double db) { master_db_ = db; }
  double master_volume_db() const { return master_db_; }

  // The player's own volumes (0..1, clamped), applied on top of the mix's gains. They are kept
  // while muted and take effect on whatever plays now and later. Music off (the music setting)
  // stops the track; this volume only scales it while it plays.
  void setMusicVolume(float v);
  void setEffectsVolume(float v);
  float musicVolume() const { return music_volume_; }
  float effectsVolume() const { return effects_volume_; }

  // Sets the music's mix gain (dB, before the master and the player's music volume).
  void apply_music_gain(double db);
  // Sets a channel's mix gain (dB, before the master and the player's effects volume).
  void apply_channel_gain(int channel, double db);

  // 0..128 mixer volume for a level in dB (0 dB = full, -80 dB or lower = silent).
  static int mix_volume(double db);
  static double db_to_linear(double db);

 private:
  bool open_ = false;
  int subsystem_ = 0;
  std::string asset_dir_;
  double master_db_ = 0.0;
  float music_volume_ = 1.0f;
  float effects_volume_ = 1.0f;
  double music_gain_db_ = 0.0;
  std::vector<double> channel_gain_db_;
  std::unordered_map<std::string, Mix_Chunk*> chunks_;
  std::unordered_map<std::string, Mix_Music*> musics_;
  std::unordered_map<std::string, double> lengths_;
  std::vector<bool> channels_;  // true = taken
};

}  // namespace zk
