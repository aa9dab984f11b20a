#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zk::test {

// Rendered sound as the tests read it back: interleaved 16-bit samples.
struct Pcm {
  int rate = 0;
  int channels = 0;
  std::vector<int16_t> samples;

  size_t frames() const { return channels ? samples.size() / static_cast<size_t>(channels) : 0; }
  double seconds() const { return rate ? static_cast<double>(frames()) / rate : 0.0; }
  // The first channel from `t0` for `len` seconds, as -1..1.
  std::vector<double> mono(double t0, double len) const {
    std::vector<double> out;
    auto a = static_cast<size_t>(std::max(0.0, t0) * rate);
    auto b = std::min(frames(), static_cast<size_t>(std::max(0.0, t0 + len) * rate));
    for (size_t f = a; f < b; ++f) out.push_back(samples[f * static_cast<size_t>(channels)] / 32768.0);
    return out;
  }
  size_t clipped() const {
    return static_cast<size_t>(std::count_if(samples.begin(), samples.end(),
                                             [](int16_t v) { return v == INT16_MAX || v == INT16_MIN; }));
  }
  int peak() const {
    int p = 0;
    for (int16_t v : samples) p = std::max(p, std::abs(static_cast<int>(v)));
    return p;
  }
};

inline double rms(const std::vector<double>& x) {
  double s = 0.0;
  for (double v : x) s += v * v;
  return x.empty() ? 0.0 : std::sqrt(s / static_cast<double>(x.size()));
}

inline double to_db(double x) { return x > 0.0 ? 20.0 * std::log10(x) : -200.0; }

// Reads a 16-bit PCM WAV file (the chunks "fmt " and "data"; others are skipped).
inline Pcm read_wav(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Pcm pcm;
  auto u16 = [&](size_t at) { return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8)); };
  auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | (static_cast<uint32_t>(u16(at + 2)) << 16)); };
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return pcm;
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    uint32_t size = u32(at + 4);
    if (bytes.compare(at, 4, "fmt ") == 0 && size >= 16 && u16(at + 8 + 14) == 16) {
      pcm.channels = u16(at + 8 + 2);
      pcm.rate = static_cast<int>(u32(at + 8 + 4));
    } else if (bytes.compare(at, 4, "data") == 0) {
      size_t n = std::min<size_t>(size, bytes.size() - at - 8) / 2;
      pcm.samples.resize(n);
      for (size_t i = 0; i < n; ++i) pcm.samples[i] = static_cast<int16_t>(u16(at + 8 + 2 * i));
      break;
    }
    at += 8 + size + (size & 1);
  }
  return pcm;
}

// A mono 16-bit WAV of a sine at `amplitude` (of full scale) with short fades at both ends.
inline void write_tone(const std::filesystem::path& path, double hz, double seconds, double amplitude, int rate = 44100) {
  std::vector<int16_t> s(static_cast<size_t>(seconds * rate));
  const size_t fade = static_cast<size_t>(0.005 * rate);
  for (size_t i = 0; i < s.size(); ++i) {
    double env = std::min({1.0, static_cast<double>(i) / fade, static_cast<double>(s.size() - 1 - i) / fade});
    s[i] = static_cast<int16_t>(std::lround(32767.0 * amplitude * env * std::sin(2.0 * M_PI * hz * i / rate)));
  }
  std::ofstream o(path, std::ios::binary);
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) o.put(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  uint32_t data = static_cast<uint32_t>(s.size() * 2);
  o.write("RIFF", 4);
  put(36 + data, 4);
  o.write("WAVEfmt ", 8);
  put(16, 4);
  put(1, 2);
  put(1, 2);
  put(static_cast<uint32_t>(rate), 4);
  put(static_cast<uint32_t>(rate) * 2, 4);
  put(2, 2);
  put(16, 2);
  o.write("data", 4);
  put(data, 4);
  for (int16_t v : s) put(static_cast<uint16_t>(v), 2);
}

// How strongly `source` sounds in `mix`: the best least-squares amplitude of the source in the
// mix over lags 0..max_lag samples (the mixer starts a sound up to a block after it was asked),
// and the share of the mix's energy it explains there (0..1).
struct Presence {
  double amplitude = 0.0;
  double explained = 0.0;
  size_t lag = 0;
};

inline Presence presence(const std::vector<double>& mix, const std::vector<double>& source, size_t max_lag) {
  Presence best;
  double ss = 0.0;
  for (double v : source) ss += v * v;
  if (ss <= 0.0) return best;
  for (size_t lag = 0; lag <= max_lag && lag + source.size() <= mix.size(); ++lag) {
    double xs = 0.0, xx = 0.0;
    for (size_t i = 0; i < source.size(); ++i) {
      xs += mix[lag + i] * source[i];
      xx += mix[lag + i] * mix[lag + i];
    }
    double a = xs / ss;
    double explained = xx > 0.0 ? (a * xs) / xx : 0.0;
    if (explained > best.explained) best = Presence{a, explained, lag};
  }
  return best;
}

}  // namespace zk::test
