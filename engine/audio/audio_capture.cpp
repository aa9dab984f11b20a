/*
 * Takes over the audio device the mixer opens and pulls the mixer's callback on demand, collecting
 * its output as 16-bit samples. Arming makes the SDL_OpenAudioDevice defined here keep the mixer's
 * callback and give the real device silence. advance() then turns elapsed game time into frames,
 * and save_wav() writes what was gathered. All of it shares one static State, so save before
 * reset(), which drops the samples.
 */
#include "engine/audio/audio_capture.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/files.h"

namespace zk {

namespace {

// One taken-over device at a time: the process has one mixer.
struct State {
  bool armed = false;
  SDL_AudioDeviceID device = 0;
  SDL_AudioCallback mix = nullptr;  // the mixer's callback, pulled by advance()
  void* mix_data = nullptr;
  int rate = 0;
  int channels = 0;
  // Largest number of frames asked of the callback at once; replaced by the device's buffer size
  // on take-over.
  int max_frames = 1024;
  double pending = 0.0;  // frames of game time not mixed yet
  uint64_t mixed = 0;
  std::vector<int16_t> samples;
  std::vector<Uint8> buffer;
};

State& state() {
  static State s;
  return s;
}

[[maybe_unused]] void SDLCALL silence(void*, Uint8* stream, int len) { std::memset(stream, 0, static_cast<size_t>(len)); }

using OpenFn = SDL_AudioDeviceID (*)(const char*, int, const SDL_AudioSpec*, SDL_AudioSpec*, int);

#ifndef __EMSCRIPTEN__
// RTLD_NEXT skips the definition in this program and finds SDL's own; a plain lookup could return
// the replacement and recurse.
OpenFn sdl_open() {
  static OpenFn fn = reinterpret_cast<OpenFn>(dlsym(RTLD_NEXT, "SDL_OpenAudioDevice"));
  return fn;
}
#endif

// Low byte first, as WAV requires, whatever the host's byte order.
void put16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xff));
  out.push_back(static_cast<char>(v >> 8));
}

void put32(std::string& out, uint32_t v) {
  put16(out, static_cast<uint16_t>(v & 0xffff));
  put16(out, static_cast<uint16_t>(v >> 16));
}

}  // namespace

void AudioCapture::arm(bool on) { state().armed = on; }
bool AudioCapture::active() { return state().device != 0 && state().mix; }
int AudioCapture::sample_rate() { return state().rate; }
int AudioCapture::channels() { return state().channels; }
uint64_t AudioCapture::frames_mixed() { return state().mixed; }
const std::vector<int16_t>& AudioCapture::samples() { return state().samples; }

void AudioCapture::advance(double seconds) {
  State& s = state();
  if (!active() || seconds <= 0.0) return;
  s.pending += seconds * s.rate;
  // Only whole frames can be mixed. At 44100 Hz, 1/64 s is 689.0625 frames: 689 are mixed now and
  // 0.0625 waits in pending, so rounding does not drift over a session.
  auto frames = static_cast<uint64_t>(std::floor(s.pending));
  s.pending -= static_cast<double>(frames);
  const size_t frame_bytes = sizeof(int16_t) * static_cast<size_t>(s.channels);
  while (frames > 0) {
    // The callback gets no more than the device's buffer size at a time: 689 frames with a
    // 256-frame buffer become 256, 256 and 177.
    int n = static_cast<int>(std::min<uint64_t>(frames, static_cast<uint64_t>(s.max_frames)));
    s.buffer.assign(static_cast<size_t>(n) * frame_bytes, 0);
    // Keeps the device's own callback, and code that takes the same lock, out while the mixer runs
    // on this thread.
    SDL_LockAudioDevice(s.device);
    s.mix(s.mix_data, s.buffer.data(), static_cast<int>(s.buffer.size()));
    SDL_UnlockAudioDevice(s.device);
    size_t old = s.samples.size();
    s.samples.resize(old + static_cast<size_t>(n) * static_cast<size_t>(s.channels));
    std::memcpy(s.samples.data() + old, s.buffer.data(), s.buffer.size());
    s.mixed += static_cast<uint64_t>(n);
    frames -= static_cast<uint64_t>(n);
  }
}

// Rate and channel count stay along with the samples, so the recording can still be saved with the
// right header.
void AudioCapture::release() {
  State& s = state();
  s.device = 0;
  s.mix = nullptr;
  s.mix_data = nullptr;
  s.pending = 0.0;
}

void AudioCapture::reset() {
  release();
  state().samples.clear();
  state().mixed = 0;
}

std::string encode_wav(const std::vector<int16_t>& samples, int sample_rate, int channels) {
  const auto data_bytes = static_cast<uint32_t>(samples.size() * sizeof(int16_t));
  // Bytes per frame: 2 channels give 4, and at 44100 Hz a byte rate of 176400.
  const auto block = static_cast<uint16_t>(channels * 2);
  std::string out;
  out.reserve(44 + data_bytes);
  out += "RIFF";
  // The RIFF size leaves out its own 8 leading bytes of the 44-byte header, hence 36.
  put32(out, 36 + data_bytes);
  out += "WAVEfmt ";
  put32(out, 16);
  put16(out, 1);  // PCM
  put16(out, static_cast<uint16_t>(channels));
  put32(out, static_cast<uint32_t>(sample_rate));
  put32(out, static_cast<uint32_t>(sample_rate) * block);
  put16(out, block);
  put16(out, 16);
  out += "data";
  put32(out, data_bytes);
  for (int16_t v : samples) put16(out, static_cast<uint16_t>(v));
  return out;
}

bool AudioCapture::save_wav(const std::string& path, std::string* error) {
  const State& s = state();
  // The fallback rate and channel count give a valid header when no device was ever taken over.
  return files::write_file_atomic(path, encode_wav(s.samples, s.rate > 0 ? s.rate : 44100,
                                                   s.channels > 0 ? s.channels : 2),
                                  error);
}

}  // namespace zk

#ifndef __EMSCRIPTEN__  // a page links SDL statically: no taking over its device there (no --audio-out)
// The mixer opens its device through this. Armed, the device gets a silent callback and the
// mixer's own is kept for AudioCapture::advance(); the device must deliver 16-bit samples.
extern "C" SDL_AudioDeviceID SDL_OpenAudioDevice(const char* device, int iscapture, const SDL_AudioSpec* desired,
                                                 SDL_AudioSpec* obtained, int allowed_changes) {
  using namespace zk;
  OpenFn real = sdl_open();
  if (!real) {
    SDL_SetError("SDL_OpenAudioDevice not found");
    return 0;
  }
  State& s = state();
  // Recording devices and openings without a callback go straight through, since there is nothing
  // to pull from them.
  if (!s.armed || iscapture || !desired || !desired->callback) return real(device, iscapture, desired, obtained, allowed_changes);
  SDL_AudioSpec want = *desired;
  want.callback = silence;
  want.userdata = nullptr;
  want.format = AUDIO_S16SYS;
  SDL_AudioSpec got{};
  // The samples are stored as int16_t, so SDL must convert rather than hand back another format.
  int allowed = allowed_changes & ~SDL_AUDIO_ALLOW_FORMAT_CHANGE;
  SDL_AudioDeviceID id = real(device, iscapture, &want, &got, allowed);
  // A failed opening leaves the state untouched and still armed.
  if (id == 0) return 0;
  s.device = id;
  s.mix = desired->callback;
  s.mix_data = desired->userdata;
  s.rate = got.freq;
  s.channels = got.channels;
  s.max_frames = std::max<int>(64, got.samples);
  s.pending = 0.0;
  s.mixed = 0;
  s.samples.clear();
  // One arming covers one device; later openings go through as usual.
  s.armed = false;
  if (obtained) {
    *obtained = got;
    obtained->callback = desired->callback;
    obtained->userdata = desired->userdata;
  }
  return id;
}
#endif
