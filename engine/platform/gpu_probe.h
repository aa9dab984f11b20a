#pragma once

#include <string>
#include <string_view>

namespace zk {

// Asks which renderer draws OpenGL here (GL_RENDERER, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)"),
// from a child process: a software rasteriser that OpenGL may load is never mapped into the
// game. Start it before SDL's video starts in this process, and take its answer when needed.
class GlProbe {
 public:
  GlProbe() = default;
  ~GlProbe();
  GlProbe(const GlProbe&) = delete;
  GlProbe& operator=(const GlProbe&) = delete;

  // Starts the child; false if it cannot (then the answer is unknown).
  bool start();
  // The renderer's name, waiting at most `timeout_ms` for it; empty when unknown (no OpenGL,
  // no display, or no answer in time: the child is then ended).
  std::string answer(int timeout_ms);

 private:
  void end_child();
  [[maybe_unused]] int pid_ = -1;
  [[maybe_unused]] int fd_ = -1;
};

// Whether a GL_RENDERER string names a rasteriser that runs on the CPU.
bool software_gl_renderer(std::string_view gl_renderer);

}  // namespace zk
