/*
 * Keeps the logical state of the background track and, when the device is open, drives SDL_mixer's
 * single music stream to match. The device loads the track and applies its gain before playback
 * starts.
 */
#include "engine/audio/music_player.h"

#include <SDL2/SDL_mixer.h>

#include "engine/audio/audio_device.h"
#include "engine/core/log.h"

namespace zk {

MusicPlayer::~MusicPlayer() { stop(); }

bool MusicPlayer::play(const std::string& path, bool loop) {
  track_ = path;
  loop_ = loop;
  playing_ = true;
  log("MusicPlayer play, track: {}, loop: {}, muted: {}", path, loop, device_.muted());
  if (device_.muted()) return true;
  Mix_Music* m = device_.music(path);
  if (!m) {
    playing_ = false;
    return false;
  }
  device_.apply_music_gain(volume_db_);
  if (Mix_PlayMusic(m, loop ? -1 : 1) != 0) {
    log("MusicPlayer play, failed: {}: {}", path, Mix_GetError());
    playing_ = false;
    return false;
  }
  if (device_.capturing()) log("AudioDevice music, start: {}, at: {:.3f}", path, device_.time());
  return true;
}

void MusicPlayer::stop() {
  // The halt acts on the mixer's one music stream, so it is skipped when this player has nothing
  // playing.
  if (playing_ && device_.is_open()) Mix_HaltMusic();
  playing_ = false;
}

bool MusicPlayer::is_playing() const {
  if (!playing_) return false;
  // An unlooped track ends without a call to stop(), so the mixer is asked.
  if (device_.is_open() && !loop_) return Mix_PlayingMusic() != 0;
  return true;
}

void MusicPlayer::set_volume_db(double db) {
  volume_db_ = db;
  device_.apply_music_gain(volume_db_);
}

}  // namespace zk
