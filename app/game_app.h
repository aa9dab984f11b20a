#pragma once

#include <chrono>
#include <memory>

#include "app/command_line.h"

namespace zk {

class Context;
class Node;
class RecordOut;
class Renderer;
class SceneTree;
class Window;

// Builds one game instance (context, tree, window) from the command line and runs its loop.
//
// Headless runs draw nothing unless --screenshot asks for the last frame; then a hidden window
// with the software renderer draws that one frame (byte-identical across video drivers).
// Windowed runs draw every frame and present it letterboxed.
class GameApp {
 public:
  explicit GameApp(CommandLine options);
  ~GameApp();

  // Runs until the window closes or the frame limit is reached; returns the exit code.
  int run();

  SceneTree& tree() { return *tree_; }
  Context& context() { return *context_; }

 private:
  // Looks for the game's assets and starts the context with them; false if there are none.
  bool find_assets();
  void boot();
  void connect_input();
  std::unique_ptr<Node> make_first_scene();
  int run_headless();
  int run_windowed();
  // One frame of the windowed loop (the browser calls it each frame); false when the loop ends.
  bool window_frame();
  // --bench render: draws --frames frames of the scene in a real window and prints the draw and
  // present times per frame and the peak resident memory.
  int run_render_bench();
  int run_sim_bench();
  // Opens the sound device left closed at start-up and restarts the music asked for meanwhile.
  void open_audio_late();
  // Logs, once, the first frame presented with the home screen uncovered (its pictures are
  // rasterised when the scene is first drawn, before that frame is shown).
  void note_home_shown();
  // Opens the window and the renderer and offers them through the context.
  bool open_window(bool hidden_software);
  void close_window();
  bool save_screenshot();

  CommandLine options_;
  std::unique_ptr<Context> context_;
  std::unique_ptr<SceneTree> tree_;
  std::unique_ptr<Window> window_;
  bool window_failed_ = false;
  bool no_display_ = false;  // started without --headless where there is no display
  std::unique_ptr<Renderer> renderer_;
  std::chrono::steady_clock::time_point started_;
  bool home_shown_ = false;
  std::chrono::steady_clock::time_point last_frame_;  // the windowed loop's clock
  double accumulator_ = 0.0;
  bool first_frame_logged_ = false;
  RecordOut* record_out_ = nullptr;  // --record-out
};

}  // namespace zk
