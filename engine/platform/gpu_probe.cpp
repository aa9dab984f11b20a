/*
 * Learns the name of the OpenGL renderer in a forked child, so the parent creates no window or
 * context for it. The child writes the name and a newline into a pipe; the parent reads up to that
 * newline or a deadline, then reaps the child. Call start before answer: each successful start
 * yields one answer, since answering ends the child. Outside Linux, start fails and the answer is
 * empty.
 */
#include "engine/platform/gpu_probe.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <string>

#if defined(__linux__)
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace zk {

namespace {

#if defined(__linux__)
// In the child: a hidden OpenGL window, its context, and the renderer's name down the pipe.
[[noreturn]] void probe_child(int fd) {
  std::string name;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
    SDL_Window* w = SDL_CreateWindow("probe", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (w) {
      if (SDL_GLContext ctx = SDL_GL_CreateContext(w)) {
        using GetString = const unsigned char* (*)(unsigned int);
        constexpr unsigned int kGlRenderer = 0x1F01;
        auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
        if (const unsigned char* s = get ? get(kGlRenderer) : nullptr)
          name = reinterpret_cast<const char*>(s);
        (void)ctx;
      }
    }
  }
  name.push_back('\n');
  ssize_t ignored = write(fd, name.data(), name.size());
  (void)ignored;
  _exit(0);  // at once: no clean-up, and none of the parent's exit handlers
}
#endif

}  // namespace

GlProbe::~GlProbe() { end_child(); }

bool GlProbe::start() {
#if defined(__linux__)
  // A probe still running is kept, so a repeated call forks nothing.
  if (pid_ > 0) return true;
  int fds[2];
  if (pipe(fds) != 0) return false;
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (pid == 0) {
    close(fds[0]);
    probe_child(fds[1]);
  }
  // While the parent held this write end, a child that died would never show as end of file, and
  // answer would sit out its whole timeout.
  close(fds[1]);
  pid_ = pid;
  fd_ = fds[0];
  return true;
#else
  return false;
#endif
}

std::string GlProbe::answer(int timeout_ms) {
  std::string out;
#if defined(__linux__)
  if (pid_ <= 0) return out;
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::array<char, 256> buf{};
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      out.clear();  // a part of an answer is no answer
      break;
    }
    pollfd p{fd_, POLLIN, 0};
    // A timeout or an interrupted wait goes round again, where the time left is worked out afresh,
    // so the deadline does not stretch.
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    ssize_t n = read(fd_, buf.data(), buf.size());
    if (n <= 0) {
      out.clear();  // the child ended without answering
      break;
    }
    out.append(buf.data(), static_cast<size_t>(n));
    if (!out.empty() && out.back() == '\n') {
      out.pop_back();
      break;
    }
  }
  end_child();
#else
  (void)timeout_ms;
#endif
  return out;
}

void GlProbe::end_child() {
#if defined(__linux__)
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (pid_ > 0) {
    int status = 0;
    // Done answering it ends by itself; one that hangs is ended here.
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      // The kill alone would leave a zombie; the blocking wait after it collects the child.
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
  }
  pid_ = -1;
#endif
}

// Matches by substring after lower-casing, so "llvmpipe (LLVM)" counts. An empty name, as from a
// failed probe, gives false.
bool software_gl_renderer(std::string_view gl_renderer) {
  std::string s(gl_renderer);
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "gdi generic",
                           "swiftshader", "lavapipe"})
    if (s.find(name) != std::string::npos) return true;
  return false;
}

}  // namespace zk
