#include "engine/audio/audio_device.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/core/log.h"

namespace zk {

namespace {

constexpr int kFrequency = 44100;
constexpr int kChannels = 2;
constexpr int kChunkSize = 1024;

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
  for (int guard = 0; guard < 64; ++guard) {
    unsigned char ch[8];
    if (!in.read(reinterpret_cast<char*>(ch), 8)) return 0.0;
    uint32_t size = le32(ch + 4);
    if (std::memcmp(ch, "fmt ", 4) == 0) {
      unsigned char fmt[16];
      if (size < 16 || !in.read(reinterpret_cast<char*>(fmt), 16)) return 0.0;
      byte_rate = le32(fmt + 8);
      in.seekg(size - 16 + (size & 1), std::ios::cur);
    } else if (std::memcmp(ch, "data", 4) == 0) {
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

bool AudioDevice::open(bool headless) {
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
    std::string saved = prev ? prev : "";
    if (name) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, name, SDL_HINT_OVERRIDE);
    bool inited = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (name) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, prev ? saved.c_str() : nullptr, SDL_HINT_OVERRIDE);
    if (!inited) return false;
    if (Mix_OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, kChannels, kChunkSize) != 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    subsystem_ = 1;
    return true;
  };
  bool ok = try_open(driver.empty() ? nullptr : driver.c_str());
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
  Mix_AllocateChannels(static_cast<int>(std::max<size_t>(channels_.size(), 16)));
  const char* drv = SDL_GetCurrentAudioDriver();
  if (fallback)
    log("AudioDevice open, no sound device ({}): running on the dummy driver", first_error);
  else
    log("AudioDevice open, driver: {}", drv ? drv : "?");
  return true;
}

void AudioDevice::close() {
  if (!open_) return;
  Mix_HaltChannel(-1);
  Mix_HaltMusic();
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
}

std::string AudioDevice::resolve(const std::string& path) const {
  if (path.empty() || path.front() == '/' || asset_dir_.empty()) return path;
  return (std::filesystem::path(asset_dir_) / path).string();
}

Mix_Chunk* AudioDevice::chunk(const std::string& path) {
  if (!open_) return nullptr;
  auto it = chunks_.find(path);
  if (it != chunks_.end()) return it->second;
  Mix_Chunk* c = Mix_LoadWAV(resolve(path).c_str());
  if (!c) log("AudioDevice load sound, failed: {}: {}", path, Mix_GetError());
  chunks_[path] = c;
  return c;
}

Mix_Music* AudioDevice::music(const std::string& path) {
  if (!open_) return nullptr;
  auto it = musics_.find(path);
  if (it != musics_.end()) return it->second;
  Mix_Music* m = Mix_LoadMUS(resolve(path).c_str());
  if (!m) log("AudioDevice load music, failed: {}: {}", path, Mix_GetError());
  musics_[path] = m;
  return m;
}

double AudioDevice::sound_length(const std::string& path) {
  auto it = lengths_.find(path);
  if (it != lengths_.end()) return it->second;
  double len = 0.0;
  if (open_) {
    if (Mix_Chunk* c = chunk(path)) {
      int freq = 0, channels = 0;
      Uint16 format = 0;
      Mix_QuerySpec(&freq, &format, &channels);
      int bytes = (SDL_AUDIO_BITSIZE(format) / 8) * channels;
      if (freq > 0 && bytes > 0) len = static_cast<double>(c->alen) / (freq * bytes);
    }
  } else {
    len = wav_length(resolve(path));
  }
  lengths_[path] = len;
  return len;
}

int AudioDevice::acquire_channel() {
  for (size_t i = 0; i < channels_.size(); ++i)
    if (!channels_[i]) {
      channels_[i] = true;
      return static_cast<int>(i);
    }
  channels_.push_back(true);
  int n = static_cast<int>(channels_.size());
  if (open_ && Mix_AllocateChannels(-1) < n) Mix_AllocateChannels(std::max(n, Mix_AllocateChannels(-1) * 2));
  return n - 1;
}

void AudioDevice::release_channel(int channel) {
  if (channel < 0 || channel >= static_cast<int>(channels_.size())) return;
  if (open_) Mix_HaltChannel(channel);
  channels_[channel] = false;
}

namespace {

int scaled_volume(double db, float scale) {
  int v = static_cast<int>(std::lround(AudioDevice::db_to_linear(db) * scale * MIX_MAX_VOLUME));
  return std::clamp(v, 0, MIX_MAX_VOLUME);
}

float clamp_unit(float v) { return std::isnan(v) ? 1.0f : std::clamp(v, 0.0f, 1.0f); }

}  // namespace

void AudioDevice::setMusicVolume(float v) {
  music_volume_ = clamp_unit(v);
  apply_music_gain(music_gain_db_);
}

void AudioDevice::setEffectsVolume(float v) {
  effects_volume_ = clamp_unit(v);
  for (size_t i = 0; i < channel_gain_db_.size(); ++i) apply_channel_gain(static_cast<int>(i), channel_gain_db_[i]);
}

void AudioDevice::apply_music_gain(double db) {
  music_gain_db_ = db;
  if (open_) Mix_VolumeMusic(scaled_volume(db + master_db_, music_volume_));
}

void AudioDevice::apply_channel_gain(int channel, double db) {
  if (channel < 0) return;
  if (static_cast<size_t>(channel) >= channel_gain_db_.size()) channel_gain_db_.resize(channel + 1, 0.0);
  channel_gain_db_[channel] = db;
  if (open_ && channel < Mix_AllocateChannels(-1)) Mix_Volume(channel, scaled_volume(db + master_db_, effects_volume_));
}

double AudioDevice::db_to_linear(double db) { return db <= -80.0 ? 0.0 : std::pow(10.0, db / 20.0); }

int AudioDevice::mix_volume(double db) {
  double v = db_to_linear(db) * MIX_MAX_VOLUME;
  return std::clamp(static_cast<int>(std::lround(v)), 0, MIX_MAX_VOLUME);
}

}  // namespace zk
