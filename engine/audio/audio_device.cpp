/*
 * Plays sound effects and music through SDL_mixer, on a real device, a dummy driver or a capture
 * that renders to a file. Opening sets up the driver, the mixer and a limiter on the final mix;
 * loaded sounds are cached by path until close(). Starting a sound goes through rules that silence
 * quick repeats, cap simultaneous copies and duck loops, using per-channel records of path, start
 * time and duck level. Volumes are sums of decibels, reapplied when any part changes. While the
 * device is closed, channels can still be reserved and gains remembered.
 */
#include "engine/audio/audio_device.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/audio/audio_capture.h"
#include "engine/core/log.h"

namespace zk {

namespace {

constexpr int kFrequency = 44100;
constexpr int kChannels = 2;
// At 44100 Hz 1024 frames last about 23 ms, and the 256 used for capture about 6 ms.
constexpr int kChunkSize = 1024;
constexpr int kCaptureChunkSize = 256;  // finer steps keep rendered sounds near their frame

uint32_t le32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// Seconds of sound in a PCM WAV file from its header alone; 0 if it is not one.
double wav_length(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char head[12];
  if (!in.read(reinterpret_cast<char*>(head), 12)) return 0.0;
  if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return 0.0;
  uint32_t byte_rate = 0;
  // Bounds the walk at 64 chunks, so a malformed file cannot keep it going.
  for (int guard = 0; guard < 64; ++guard) {
    unsigned char ch[8];
    if (!in.read(reinterpret_cast<char*>(ch), 8)) return 0.0;
    uint32_t size = le32(ch + 4);
    if (std::memcmp(ch, "fmt ", 4) == 0) {
      unsigned char fmt[16];
      if (size < 16 || !in.read(reinterpret_cast<char*>(fmt), 16)) return 0.0;
      byte_rate = le32(fmt + 8);
      // Skips what is left of the chunk after the 16 bytes read; chunks are padded to an even
      // length, so an odd size has one more byte.
      in.seekg(size - 16 + (size & 1), std::ios::cur);
    } else if (std::memcmp(ch, "data", 4) == 0) {
      // For example, 88200 bytes at 176400 bytes a second last 0.5 s. A data chunk before any fmt
      // chunk gives 0.
      return byte_rate > 0 ? static_cast<double>(size) / byte_rate : 0.0;
    } else {
      in.seekg(size + (size & 1), std::ios::cur);
    }
  }
  return 0.0;
}

}  // namespace

AudioDevice::AudioDevice() {
  if (const char* env = std::getenv("ZK_ASSET_DIR")) asset_dir_ = env;
}

AudioDevice::~AudioDevice() { close(); }

bool AudioDevice::capturing() const { return open_ && AudioCapture::active(); }

void AudioDevice::advance(double seconds) {
  if (capturing()) AudioCapture::advance(seconds);
}

namespace {

void SDLCALL postmix(void* udata, Uint8* stream, int len) {
  auto* limiter = static_cast<Limiter*>(udata);
  // The mixer passes a length in bytes: 4096 bytes of 16-bit stereo are 1024 frames.
  const size_t frame_bytes = sizeof(int16_t) * static_cast<size_t>(limiter->channels());
  limiter->process(reinterpret_cast<int16_t*>(stream), static_cast<size_t>(len) / frame_bytes);
}

}  // namespace

bool AudioDevice::open(bool headless) {
  // A capture file takes precedence over headless, so a run without a sound card can still be
  // recorded.
  if (!capture_file_.empty()) {
    if (open_) return capturing();
    AudioCapture::arm(true);
    bool ok = open_driver("dummy", false);
    // Disarmed whatever the outcome, so that a failed attempt does not take over some later
    // device.
    AudioCapture::arm(false);
    if (ok && !AudioCapture::active()) {
      log("AudioDevice capture, the mixer's device could not be taken over: muted");
      close();
      return false;
    }
    if (ok) log("AudioDevice capture, rendering to: {}", capture_file_);
    return ok;
  }
  if (headless) {
    log("AudioDevice open, headless: muted");
    return false;
  }
  return open_driver({}, true);
}

bool AudioDevice::open_driver(const std::string& driver, bool dummy_fallback) {
  if (open_) return true;
  // The driver is chosen through SDL's hint, restored afterwards.
  auto try_open = [&](const char* name) -> bool {
    const char* prev = SDL_GetHint(SDL_HINT_AUDIODRIVER);
    // Copied because setting the hint below can invalidate the pointer SDL returned.
    std::string saved = prev ? prev : "";
    if (name) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, name, SDL_HINT_OVERRIDE);
    bool inited = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (name) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, prev ? saved.c_str() : nullptr, SDL_HINT_OVERRIDE);
    if (!inited) return false;
    int chunk = capture_file_.empty() ? kChunkSize : kCaptureChunkSize;
    if (Mix_OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, kChannels, chunk) != 0) {
      // Undoes the successful init, so a second attempt starts from a clean subsystem.
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    subsystem_ = 1;
    return true;
  };
  bool ok = try_open(driver.empty() ? nullptr : driver.c_str());
  // Read before the dummy attempt, which can overwrite SDL's error text.
  std::string first_error = ok ? "" : SDL_GetError();
  bool fallback = false;
  if (!ok && dummy_fallback) {
    ok = try_open("dummy");
    fallback = ok;
  }
  if (!ok) {
    log("AudioDevice open, no sound device ({}): muted", first_error);
    return false;
  }
  open_ = true;
  int freq = kFrequency, channels = kChannels;
  Uint16 format = 0;
  // The device may not have granted what was asked, so the limiter is built from the actual rate
  // and channel count.
  Mix_QuerySpec(&freq, &format, &channels);
  if (format == AUDIO_S16SYS) {
    // The ceiling mirrors the kHeadroomDb term that the music and channel gains add.
    limiter_ = std::make_unique<Limiter>(freq, channels, -kHeadroomDb);
    // The mixer keeps a raw pointer to the limiter, so close() must unhook it before the limiter
    // is destroyed.
    Mix_SetPostMix(postmix, limiter_.get());
  } else {
    log("AudioDevice open, output is not 16-bit: no limiter");
  }
  // Channels may have been reserved before opening; the mixer gets at least that many, and no
  // fewer than 16.
  Mix_AllocateChannels(static_cast<int>(std::max<size_t>(channels_.size(), 16)));
  const char* drv = SDL_GetCurrentAudioDriver();
  if (fallback)
    log("AudioDevice open, no sound device ({}): running on the dummy driver", first_error);
  else
    log("AudioDevice open, driver: {}", drv ? drv : "?");
  return true;
}

// Playback stops and the limiter is unhooked first, then the recording is saved, and the cached
// sounds are freed while the mixer is still open. Channel reservations, gains and known lengths
// outlive the call.
void AudioDevice::close() {
  if (!open_) return;
  Mix_HaltChannel(-1);
  Mix_HaltMusic();
  Mix_SetPostMix(nullptr, nullptr);
  if (limiter_) log("AudioDevice close, samples at full scale inside the mixer: {}", limiter_->saturated_in());
  if (AudioCapture::active()) {
    std::string error;
    double seconds = static_cast<double>(AudioCapture::frames_mixed()) / std::max(1, AudioCapture::sample_rate());
    if (AudioCapture::save_wav(capture_file_, &error))
      log("AudioDevice capture, saved: {}, seconds: {:.2f}", capture_file_, seconds);
    else
      log("AudioDevice capture, failed to save {}: {}", capture_file_, error);
    // Must follow the save, since it drops the samples being written.
    AudioCapture::reset();
  }
  for (auto& [p, c] : chunks_)
    if (c) Mix_FreeChunk(c);
  for (auto& [p, m] : musics_)
    if (m) Mix_FreeMusic(m);
  chunks_.clear();
  musics_.clear();
  Mix_CloseAudio();
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  subsystem_ = 0;
  open_ = false;
  limiter_.reset();
  voices_.clear();
  // Times from this session would be compared with a different clock if the next one captures,
  // where time() starts again from zero.
  last_heard_.clear();
}

std::string AudioDevice::resolve(const std::string& path) const {
  // Absolute paths, empty paths and an unset asset directory leave the path unchanged.
  if (path.empty() || path.front() == '/' || asset_dir_.empty()) return path;
  return (std::filesystem::path(asset_dir_) / path).string();
}

namespace {

// The page carries its sounds as OGG beside where their files would be: each MIDI theme rendered
// (with its loop points), each WAV effect compressed.
std::string page_file(std::string file) {
#ifdef __EMSCRIPTEN__
  for (const char* ext : {".mid", ".wav"})
    if (file.size() > 4 && file.compare(file.size() - 4, 4, ext) == 0) file.replace(file.size() - 4, 4, ".ogg");
#endif
  return file;
}

}  // namespace

Mix_Chunk* AudioDevice::chunk(const std::string& path) {
  if (!open_) return nullptr;
  auto it = chunks_.find(path);
  if (it != chunks_.end()) return it->second;
  Mix_Chunk* c = Mix_LoadWAV(page_file(resolve(path)).c_str());
  if (!c) log("AudioDevice load sound, failed: {}: {}", path, Mix_GetError());
  // A failed load is cached as null too, so a missing file is tried and logged once until close().
  chunks_[path] = c;
  return c;
}

Mix_Music* AudioDevice::music(const std::string& path) {
  if (!open_) return nullptr;
  auto it = musics_.find(path);
  if (it != musics_.end()) return it->second;
  Mix_Music* m = Mix_LoadMUS(page_file(resolve(path)).c_str());
  if (!m) log("AudioDevice load music, failed: {}: {}", path, Mix_GetError());
  musics_[path] = m;
  return m;
}

double AudioDevice::sound_length(const std::string& path) {
  // Lengths are cached for the object's lifetime, zero included, whichever of the two ways below
  // found them.
  auto it = lengths_.find(path);
  if (it != lengths_.end()) return it->second;
  double len = 0.0;
  if (open_) {
    if (Mix_Chunk* c = chunk(path)) {
      int freq = 0, channels = 0;
      Uint16 format = 0;
      Mix_QuerySpec(&freq, &format, &channels);
      // Loaded chunks are already converted to the output format, so its frame size applies:
      // 176400 bytes at 44100 Hz, 16-bit stereo, are 176400 / (44100 * 4) = 1 s.
      int bytes = (SDL_AUDIO_BITSIZE(format) / 8) * channels;
      if (freq > 0 && bytes > 0) len = static_cast<double>(c->alen) / (freq * bytes);
    }
  } else {
#ifdef __EMSCRIPTEN__
    return 0.0;  // the page has no WAV files to read: known once the device opens
#endif
    // With no mixer to decode the file, the length comes from the WAV header.
    len = wav_length(resolve(path));
  }
  lengths_[path] = len;
  return len;
}

int AudioDevice::acquire_channel() {
  // The lowest free channel is reused before the list grows, which keeps the numbers small.
  for (size_t i = 0; i < channels_.size(); ++i)
    if (!channels_[i]) {
      channels_[i] = true;
      return static_cast<int>(i);
    }
  channels_.push_back(true);
  int n = static_cast<int>(channels_.size());
  // Passing -1 only asks for the current count. Growth doubles it, so the 17th channel turns 16
  // into 32.
  if (open_ && Mix_AllocateChannels(-1) < n) Mix_AllocateChannels(std::max(n, Mix_AllocateChannels(-1) * 2));
  return n - 1;
}

void AudioDevice::release_channel(int channel) {
  if (channel < 0 || channel >= static_cast<int>(channels_.size())) return;
  // Stopped before it is marked free, so the next owner does not inherit a running sound.
  stop_sound(channel);
  channels_[channel] = false;
}

double AudioDevice::time() const {
  // During capture time follows the frames mixed, not the wall clock, so the repeat and loop
  // windows behave the same however fast the game runs.
  if (AudioCapture::active())
    return static_cast<double>(AudioCapture::frames_mixed()) / std::max(1, AudioCapture::sample_rate());
  return static_cast<double>(SDL_GetTicks64()) / 1000.0;
}

bool AudioDevice::channel_playing(int channel) const {
  // The mixer treats -1 as all channels, so negative numbers must not reach Mix_Playing().
  return open_ && channel >= 0 && channel < Mix_AllocateChannels(-1) && Mix_Playing(channel) != 0;
}

bool AudioDevice::start_sound(int channel, const std::string& path, bool loop) {
  if (!open_ || channel < 0) return false;
  Mix_Chunk* c = chunk(path);
  if (!c) return false;
  if (static_cast<size_t>(channel) >= voices_.size()) voices_.resize(channel + 1);
  const double t = time();
  const Voice& current = voices_[channel];
  // Started again on its own channel a moment after it began (two balloons in one frame): it
  // runs on rather than cutting itself short.
  if (!loop && !current.loop && current.path == path && t - current.started < kRepeatWindow && channel_playing(channel))
    return true;
  // Copied now, because current refers to the record that is overwritten below.
  std::string replaced_loop = current.loop ? current.path : "";
  // A repeat: heard a moment ago, even if what played it has been cut short since.
  auto last = last_heard_.find(path);
  bool repeat = !loop && last != last_heard_.end() && t - last->second < kRepeatWindow;
  std::vector<int> others;  // the same sound on other channels, oldest first
  for (size_t i = 0; i < voices_.size(); ++i) {
    const Voice& v = voices_[i];
    if (static_cast<int>(i) == channel || v.path != path || !channel_playing(static_cast<int>(i))) continue;
    // Silent repeats are left out, so they do not use up places under the cap.
    if (!loop && v.duck_db > -80.0) others.push_back(static_cast<int>(i));
  }
  // A repeat does not renew the time; otherwise a steady run of quick repeats would stay silent
  // after the first.
  if (!loop && !repeat) last_heard_[path] = t;
  std::sort(others.begin(), others.end(), [&](int a, int b) { return voices_[a].started < voices_[b].started; });
  if (!repeat) {
    // Past the cap the oldest instances stop.
    for (size_t i = 0; i + kMaxInstances <= others.size(); ++i) {
      Mix_HaltChannel(others[i]);
      voices_[others[i]].path.clear();
    }
  }
  // A repeat still plays, at -80 dB, so its channel counts as busy for the sound's normal length.
  voices_[channel] = Voice{path, t, loop, repeat ? -80.0 : 0.0};
  // Set before playback begins, so the first samples come out at the right level and not at the
  // channel's previous one.
  apply_channel_gain(channel, channel < static_cast<int>(channel_gain_db_.size()) ? channel_gain_db_[channel] : 0.0);
  bool ok = Mix_PlayChannel(channel, c, loop ? -1 : 0) >= 0;
  if (!ok) {
    log("AudioDevice play, failed: {}: {}", path, Mix_GetError());
    voices_[channel] = Voice{};
  }
  // The new loop can push an older one over the limit, and a different loop it replaced can let
  // another of that path become loud again.
  if (loop) rebalance_loops(path);
  if (!replaced_loop.empty() && replaced_loop != path) rebalance_loops(replaced_loop);
  if (capturing())
    log("AudioDevice sound, start: {}, at: {:.3f}, channel: {}{}{}", path, t, channel, loop ? ", loop" : "",
        voices_[channel].duck_db <= -80.0 ? ", repeat: silent" : "");
  return ok;
}

void AudioDevice::stop_sound(int channel) {
  if (!open_ || channel < 0) return;
  Mix_HaltChannel(channel);
  if (static_cast<size_t>(channel) >= voices_.size()) return;
  Voice old = voices_[channel];
  // Cleared before rebalancing, so the stopped loop no longer counts among the loud ones.
  voices_[channel] = Voice{};
  if (old.loop) rebalance_loops(old.path);
}

void AudioDevice::set_duck(int channel, double db) {
  // Callers must pass a channel that already has a voice record; an unchanged level needs no mixer
  // call.
  if (voices_[channel].duck_db == db) return;
  voices_[channel].duck_db = db;
  apply_channel_gain(channel, channel < static_cast<int>(channel_gain_db_.size()) ? channel_gain_db_[channel] : 0.0);
}

void AudioDevice::rebalance_loops(const std::string& path) {
  std::vector<int> loops;  // newest first
  for (size_t i = 0; i < voices_.size(); ++i)
    if (voices_[i].loop && voices_[i].path == path && channel_playing(static_cast<int>(i))) loops.push_back(static_cast<int>(i));
  // Newest first, so the most recent loops claim the full-volume places.
  std::sort(loops.begin(), loops.end(), [&](int a, int b) { return voices_[a].started > voices_[b].started; });
  // Loops started together run in step and would add up to one louder copy: only one of them
  // sounds. Of the others the newest few play at full volume and the rest ducked.
  std::vector<int> loud;
  for (int ch : loops) {
    // With starts at 10.0, 10.0 and 7.0 s and a window under 3 s, the second matches the first and
    // is silenced, while the third counts as a group of its own.
    bool in_step = std::any_of(loud.begin(), loud.end(), [&](int other) {
      return std::abs(voices_[other].started - voices_[ch].started) < kInStepWindow;
    });
    if (in_step) {
      set_duck(ch, -80.0);
    } else if (loud.size() < static_cast<size_t>(kMaxLoudLoops)) {
      loud.push_back(ch);
      set_duck(ch, 0.0);
    } else {
      loud.push_back(ch);  // ducked, but still the one of its group
      set_duck(ch, kLoopDuckDb);
    }
  }
}

namespace {

int scaled_volume(double db, float scale) {
  // At 0 dB a scale of 0.5 gives 64 of the mixer's 128 steps. A sum above 0 dB ends at 128, since
  // the mixer cannot amplify.
  int v = static_cast<int>(std::lround(AudioDevice::db_to_linear(db) * scale * MIX_MAX_VOLUME));
  return std::clamp(v, 0, MIX_MAX_VOLUME);
}

// std::clamp would let NaN through, so it is replaced by full volume.
float clamp_unit(float v) { return std::isnan(v) ? 1.0f : std::clamp(v, 0.0f, 1.0f); }

}  // namespace

void AudioDevice::setMusicVolume(float v) {
  music_volume_ = clamp_unit(v);
  // The stored gain is applied again, so the new setting affects music that is already playing.
  apply_music_gain(music_gain_db_);
}

void AudioDevice::setEffectsVolume(float v) {
  effects_volume_ = clamp_unit(v);
  for (size_t i = 0; i < channel_gain_db_.size(); ++i) apply_channel_gain(static_cast<int>(i), channel_gain_db_[i]);
}

void AudioDevice::apply_music_gain(double db) {
  // Remembered even while closed, so a later volume change has the latest gain to work from.
  music_gain_db_ = db;
  if (open_) Mix_VolumeMusic(scaled_volume(db + master_db_ + kMusicBusDb + kHeadroomDb, music_volume_));
}

void AudioDevice::apply_channel_gain(int channel, double db) {
  if (channel < 0) return;
  // Channels not seen before start at 0 dB.
  if (static_cast<size_t>(channel) >= channel_gain_db_.size()) channel_gain_db_.resize(channel + 1, 0.0);
  channel_gain_db_[channel] = db;
  // The duck level is added here rather than stored in the gain, so lifting it restores the
  // caller's own level.
  double duck = static_cast<size_t>(channel) < voices_.size() ? voices_[channel].duck_db : 0.0;
  if (open_ && channel < Mix_AllocateChannels(-1))
    Mix_Volume(channel, scaled_volume(db + master_db_ + kEffectsBusDb + kHeadroomDb + duck, effects_volume_));
}

// -80 dB and below count as true silence, which is what the duck level of repeats relies on.
double AudioDevice::db_to_linear(double db) { return db <= -80.0 ? 0.0 : std::pow(10.0, db / 20.0); }

// Converts without the bus, master and user volumes: -20 dB is 0.1 * 128 = 12.8, rounded to 13.
int AudioDevice::mix_volume(double db) {
  double v = db_to_linear(db) * MIX_MAX_VOLUME;
  return std::clamp(static_cast<int>(std::lround(v)), 0, MIX_MAX_VOLUME);
}

}  // namespace zk
