#pragma once

#include <string>

namespace zk {

class AudioDevice;

// The one background music of a game instance, kept in the Context. Music files are MIDI
// (through the General MIDI soundfont), OGG or WAV under asset/. Logical state is kept muted and
// headless too: is_playing() is true from play() until stop() (or the end of an unlooped track
// when sound is on).
class MusicPlayer {
 public:
  static constexpr double kGameMusicDb = -10.0;

  explicit MusicPlayer(AudioDevice& device) : device_(device) {}
  ~MusicPlayer();
  MusicPlayer(const MusicPlayer&) = delete;
  MusicPlayer& operator=(const MusicPlayer&) = delete;

  // Starts `path` from the beginning (replacing what plays). Returns false, with a log line, if
  // the track cannot be loaded; the logical state still says it plays when muted.
  bool play(const std::string& path, bool loop = true);
  void stop();
  bool is_playing() const;
  const std::string& track() const { return track_; }
  bool looping() const { return loop_; }

  void set_volume_db(double db);
  double volume_db() const { return volume_db_; }

 private:
  AudioDevice& device_;
  std::string track_;
  double volume_db_ = kGameMusicDb;
  bool loop_ = true;
  bool playing_ = false;
};

}  // namespace zk
