#pragma once

#include <string>

#include "engine/core/node.h"
#include "engine/core/signal.h"

namespace zk {

class AudioDevice;

// Plays one sound at a time on a channel of its own. A new play() replaces the sound that is
// playing (the game relies on this: a player's effect player cuts its last sound short).
// Volume in dB. Works muted too: is_playing() follows the sound's length.
class SoundPlayer : public Node {
 public:
  explicit SoundPlayer(std::string name = "SoundPlayer") : Node(std::move(name)) { rest(); }
  ~SoundPlayer() override;

  // `path` under asset/ ("sound/click.wav"); an empty path stops.
  void play(const std::string& path);
  void stop();
  bool is_playing() const { return playing_; }
  const std::string& sound() const { return sound_; }

  void set_volume_db(double db);
  double volume_db() const { return volume_db_; }
  // Plays the sound again and again until stopped.
  void set_loop(bool loop) { loop_ = loop; }
  bool loop() const { return loop_; }

  // A sound that ran to its end (not one stopped or replaced).
  Signal<> finished;

 protected:
  void _enter_tree() override;
  void _exit_tree() override;
  void _process(double delta) override;

 private:
  void halt_channel();
  // A player that plays nothing is stepped over by the tree's passes.
  void rest() { set_hook_asleep(false, !playing_); }

  AudioDevice* device_ = nullptr;

  std::string sound_;
  double volume_db_ = 0.0;
  double remaining_ = 0.0;  // muted playback: seconds left (< 0: until stopped)
  int channel_ = -1;
  bool loop_ = false;
  bool playing_ = false;
};

// The looping player of walk, fly and die sounds: play() while the same sound plays lets it run on.
class LoopSoundPlayer : public SoundPlayer {
 public:
  explicit LoopSoundPlayer(std::string name = "LoopSoundPlayer") : SoundPlayer(std::move(name)) {
    set_loop(true);
  }
};

}  // namespace zk
