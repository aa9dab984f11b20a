#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/limiter.h"
#include "engine/core/signal.h"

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
//
// The mix: music and effects each have a bus gain (the music player's -10 dB is on top of its
// bus), everything sits a few dB under full scale inside the mixer, and a limiter on the summed
// output adds that back while keeping every sample under -1 dBFS. Effects are voices: one
// sound playing on many players at once is capped (the oldest stops past the cap, and loops
// past theirs are ducked), and the same sound started again within a few milliseconds on
// another player is not stacked on top of itself: it plays silently (a loop started in the same
// instant as another copy stays silent until that copy stops).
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
  // Renders the session's sound to `wav_path` (written on close) instead of a sound card, in step
  // with the game's clock: call before open(), which then opens even when headless, and drive it
  // with advance(). Works without any sound card.
  void set_capture_file(std::string wav_path) { capture_file_ = std::move(wav_path); }
  bool capturing() const;
  // Seconds on the mixer's clock: sound rendered so far when capturing, else wall time.
  double time() const;
  // Game time passed: mixes that much sound when capturing.
  void advance(double seconds);
  // Calls advance() on every emission of a signal carrying the game's time step.
  void follow(Signal<double>& step) {
    follow_ = step.connect([this](double dt) { advance(dt); });
  }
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

  // Starts `path` on a player's channel (replacing what that channel played), following the
  // voice rules above. False (logged) if the sound cannot be played.
  bool start_sound(int channel, const std::string& path, bool loop);
  void stop_sound(int channel);
  // Whether the channel sounds now (a silenced repeat counts: it runs its length).
  bool channel_playing(int channel) const;

  // How many of one sound may play at once, and how many of one loop at full volume.
  static constexpr int kMaxInstances = 3;
  static constexpr int kMaxLoudLoops = 2;
  // A repeat of the same sound started this soon after it is silent.
  static constexpr double kRepeatWindow = 0.045;
  // Loops started this close together run in step.
  static constexpr double kInStepWindow = 0.005;
  static constexpr double kLoopDuckDb = -15.0;
  // Bus gains, and the headroom taken inside the mixer that the limiter gives back.
  static constexpr double kEffectsBusDb = -12.0;
  static constexpr double kMusicBusDb = 0.0;
  static constexpr double kHeadroomDb = -6.0;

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

  // Samples that reached full scale inside the mixer, before the limiter (0 when muted).
  uint64_t saturated_samples() const { return limiter_ ? limiter_->saturated_in() : 0; }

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

  // What a channel plays, for the voice rules.
  struct Voice {
    std::string path;
    double started = 0.0;  // device time
    bool loop = false;
    double duck_db = 0.0;  // under the channel's gain; -80 = silent
  };
  void set_duck(int channel, double db);
  void rebalance_loops(const std::string& path);
  std::vector<Voice> voices_;
  std::unordered_map<std::string, double> last_heard_;  // one-shot sound -> when it last started aloud
  std::unique_ptr<Limiter> limiter_;
  std::string capture_file_;
  ScopedConnection follow_;
  std::unordered_map<std::string, Mix_Chunk*> chunks_;
  std::unordered_map<std::string, Mix_Music*> musics_;
  std::unordered_map<std::string, double> lengths_;
  std::vector<bool> channels_;  // true = taken
};

}  // namespace zk
