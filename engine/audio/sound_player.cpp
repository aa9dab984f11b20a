/*
 * Plays a sound on a mixer channel held while the node is in the tree, or counts down its length
 * when the device is muted. Each _process() pass looks for the end by whichever way applies and
 * then emits finished. The node's processing sleeps while nothing plays, so changes to playing_
 * are followed by rest().
 */
#include "engine/audio/sound_player.h"

#include "engine/audio/audio_device.h"
#include "engine/core/context.h"
#include "engine/core/log.h"

namespace zk {

SoundPlayer::~SoundPlayer() {
  if (device_ && channel_ >= 0) device_->release_channel(channel_);
}

void SoundPlayer::_enter_tree() {
  device_ = context() ? context()->find<AudioDevice>() : nullptr;
  if (device_ && channel_ < 0) channel_ = device_->acquire_channel();
}

void SoundPlayer::_exit_tree() {
  // The halt comes first because it needs both device_ and channel_, which are cleared below.
  halt_channel();
  if (device_ && channel_ >= 0) device_->release_channel(channel_);
  channel_ = -1;
  device_ = nullptr;
  playing_ = false;
  rest();
}

void SoundPlayer::halt_channel() {
  if (device_ && device_->is_open() && channel_ >= 0) device_->stop_sound(channel_);
}

void SoundPlayer::play(const std::string& path) {
  if (path.empty()) {
    stop();
    return;
  }
  if (loop_ && playing_ && sound_ == path) return;  // a loop asked again runs on
  sound_ = path;
  playing_ = true;
  if (device_ && device_->is_open() && channel_ >= 0) {
    // The device replaces what the channel plays.
    device_->apply_channel_gain(channel_, volume_db_);
    playing_ = device_->start_sound(channel_, path, loop_);
    // No countdown here: _process() asks the device whether the channel still sounds.
    remaining_ = -1.0;
    rest();
    return;
  }
  rest();
  halt_channel();
  // Muted: the sound "plays" for its length.
  remaining_ = loop_ ? -1.0 : (device_ ? device_->sound_length(path) : 0.0);
}

void SoundPlayer::stop() {
  halt_channel();
  playing_ = false;
  rest();
}

void SoundPlayer::set_volume_db(double db) {
  volume_db_ = db;
  if (device_ && channel_ >= 0) device_->apply_channel_gain(channel_, volume_db_);
}

void SoundPlayer::_process(double delta) {
  if (!playing_) return;
  bool ended = false;
  if (device_ && device_->is_open() && channel_ >= 0) {
    ended = !device_->channel_playing(channel_);
  } else if (remaining_ >= 0.0) {
    remaining_ -= delta;
    ended = remaining_ <= 0.0;
  }
  if (ended) {
    // State is settled before the signal goes out, so a handler that calls play() again does not
    // have its new sound marked as ended.
    playing_ = false;
    rest();
    finished.emit();
  }
}

}  // namespace zk
