#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zk {

// Renders the mixer's output into memory in step with the game's clock instead of a sound card's,
// for `--audio-out`: a session's sound can be recorded anywhere, as fast as the game runs, with
// its simulated time. While armed, the next audio device the mixer opens is taken over: SDL's own
// audio thread is handed silence and the mixer is pulled here, so exactly as many frames are
// mixed as game time has passed. Unarmed, audio devices open as usual.
class AudioCapture {
 public:
  // Arms or disarms the take-over of the next device opened.
  static void arm(bool on);
  // Whether a device is taken over now.
  static bool active();
  static int sample_rate();
  static int channels();

  // Mixes up to `seconds` of game time past the last call (whole frames; the remainder carries).
  static void advance(double seconds);
  // Frames mixed since the device opened.
  static uint64_t frames_mixed();
  // The recording so far, interleaved 16-bit.
  static const std::vector<int16_t>& samples();
  // The recording as a 16-bit PCM WAV file, written atomically.
  static bool save_wav(const std::string& path, std::string* error = nullptr);
  // Forgets the taken-over device (called when it closes); keeps the recording.
  static void release();
  // Drops the recording too.
  static void reset();
};

// A WAV file of interleaved 16-bit samples, as bytes.
std::string encode_wav(const std::vector<int16_t>& samples, int sample_rate, int channels);

}  // namespace zk
