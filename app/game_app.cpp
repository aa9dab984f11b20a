/*
 * Builds one game from the command line and drives it through a windowed loop, a headless loop or
 * a benchmark. run() chooses the mode; the assets are found first because that creates the
 * context, and boot() then adds the clock, the scene tree, the window and the first scene. The
 * loops advance the tree and, where there is a window, have the renderer draw and present it.
 * Window and renderer are owned here and lent to the rest through raw pointers in the context, so
 * they must be withdrawn there before they are freed. Failures come back as non-zero exit codes.
 */
#include "app/game_app.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "app/game_boot.h"
#include "app/place_trace.h"
#include "app/record_out.h"
#include "app/sim_bench.h"
#include "engine/audio/music_player.h"
#include "engine/input/input_map.h"
#include "engine/physics/physics_debug_draw.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/core/clock.h"
#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/node2d.h"
#include "engine/core/scene_tree.h"
#include "engine/platform/window.h"
#include "engine/render/asset_locator.h"
#include "engine/render/canvas.h"
#include "engine/render/presentation.h"
#include "engine/render/renderer.h"
#include "scene/dev_arena.h"
#include "scene/dev_scenes.h"
#include "scene/dev_story.h"
#include "scene/home.h"
#include "global/scene_transition.h"

namespace zk {

// started_ is the zero point of the "ms after start" figures in the log, so time spent before this
// constructor is not in them.
GameApp::GameApp(CommandLine options)
    : options_(std::move(options)), started_(std::chrono::steady_clock::now()) {}

// The order matters and differs from the members' own order of destruction, which would free the
// renderer and window before the tree. The tree was built on a reference to the context, so it
// goes first; close_window() still needs the context to clear its entries; the context goes last.
GameApp::~GameApp() {
  tree_.reset();
  close_window();
  context_.reset();
}

namespace {

// "1920x1080" -> 1920, 1080; false if it is not two positive numbers.
bool parse_window_size(const std::string& text, int& w, int& h) {
  int a = 0, b = 0;
  char x = 0;
  // All three conversions must succeed: "1920x" yields two and fails. w and h are written on
  // success alone, so callers can preset defaults and keep them when the text is bad.
  if (std::sscanf(text.c_str(), "%d%c%d", &a, &x, &b) != 3 || (x != 'x' && x != 'X') || a <= 0 ||
      b <= 0 || a > 16384 || b > 16384)
    return false;
  w = a;
  h = b;
  return true;
}

// Peak and current resident memory of this process in MB, from /proc (0 when unknown).
double proc_status_mb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  // The colon makes the match cover the whole field name, not a longer name that starts the same.
  // atof skips the blanks after it and stops at the unit; the figure is in kB, so 204800 gives 200
  // MB. Where /proc is missing the stream fails to open and the loop does not run.
  std::string key = std::string(field) + ":";
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + key.size()) / 1024.0;
  return 0.0;
}

// The middle and the slow end of a list of times in milliseconds; both are 0 for an empty list.
struct Spread {
  double median = 0.0;
  double p95 = 0.0;
};

// Takes the list by value, so sorting leaves the caller's frame order intact. The index is q times
// the size, rounded down and held inside the list: with 10 times the median is element 5 and p95
// is element 9. The two middle values of an even list are not averaged.
Spread spread(std::vector<double> ms) {
  if (ms.empty()) return {};
  std::sort(ms.begin(), ms.end());
  auto at = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<size_t>(q * ms.size()))]; };
  return {at(0.5), at(0.95)};
}

}  // namespace

// Serves both the live window and, with hidden_software, the invisible one that draws a headless
// screenshot. On failure window_ is null again and the context is unchanged; boot() or
// run_headless() decides what that means.
bool GameApp::open_window(bool hidden_software) {
  window_ = std::make_unique<Window>();
  Window::Options wo;
  wo.fullscreen = options_.fullscreen && !hidden_software;
  wo.hidden = hidden_software;
  wo.software = hidden_software;
  // With vsync on, present would wait for the display and a benchmark would measure that wait.
  wo.vsync = !hidden_software && options_.bench.empty();
  if (!options_.window_size.empty() && !parse_window_size(options_.window_size, wo.width, wo.height))
    log("GameApp window, bad size ignored: {}", options_.window_size);
  if (!window_->open(wo)) {
    // Has to be read before the reset below frees the window that knows the answer.
    no_display_ = window_->no_display();
    window_.reset();
    return false;
  }
  // The renderer draws through the window's SDL renderer, so the window must be opened first and
  // outlive it.
  renderer_ = std::make_unique<Renderer>(window_->sdl_renderer(), *context_);
  context_->provide<Window>(window_.get());
  context_->provide<Renderer>(renderer_.get());
  // The same renderer is offered under a second type; close_window() has to clear both entries.
  context_->provide<FrameCapture>(renderer_.get());
  return true;
}

// Feeds the window's events to the input map and converts mouse positions to the game's logical
// coordinates. Does nothing when either is absent, as in a headless run. The lambdas hold raw
// pointers: the mapper may run only while the window lives, the event handler only while the input
// map does.
void GameApp::connect_input() {
  auto* input = context_->find<InputMap>();
  if (!input || !window_) return;
  Window* w = window_.get();
  input->set_mouse_mapper([w](double x, double y) {
    return w->to_logical(static_cast<int>(x), static_cast<int>(y));
  });
  window_->event.connect([input](const SDL_Event& e) { input->handle_sdl_event(e); });
}

// The context's pointers are cleared before their objects are freed, so a lookup in between finds
// null and not a dead object. The renderer goes before the window it draws through. Works with no
// window open and with no context, which is the state after find_assets() fails.
void GameApp::close_window() {
  if (context_) {
    context_->provide<FrameCapture>(nullptr);
    context_->provide<Renderer>(nullptr);
    context_->provide<Window>(nullptr);
  }
  renderer_.reset();
  window_.reset();
}

// Returns true when no screenshot was asked for, so callers can turn the result straight into an
// exit code. A missing renderer counts as a failed save.
bool GameApp::save_screenshot() {
  if (options_.screenshot.empty()) return true;
  if (!renderer_ || !renderer_->save_png(options_.screenshot, 0, 0)) {
    log("GameApp screenshot, failed: {}", options_.screenshot);
    return false;
  }
  log("GameApp screenshot, saved: {}", options_.screenshot);
  return true;
}

// The context is created only once the assets are valid, and the locator moves into it; boot()
// then adds to this same context.
bool GameApp::find_assets() {
  AssetLocator assets = AssetLocator::discover(compiled_asset_dir());
  if (!assets.valid()) return false;  // discover() said where it looked, in one line
  context_ = std::make_unique<Context>();
  context_->emplace<AssetLocator>(std::move(assets));
  return true;
}

// Sets up the game in a fixed order: presentation and audio capture, then clock and tree, then the
// window, then the singletons and first scene, and last the optional helper nodes. Options that
// change the mode must be settled before this call, because the clock, the seed and the window are
// chosen from them here.
void GameApp::boot() {
  if (!context_) context_ = std::make_unique<Context>();
  install_presentation(*context_, compiled_asset_dir(), options_.language);
  if (!options_.audio_out.empty()) context_->emplace<AudioDevice>().set_capture_file(options_.audio_out);
  std::unique_ptr<Clock> clock;
  // A benchmark steps simulated time too, so every run shows the same frames.
  if (options_.headless || options_.bench == "render")
    clock = std::make_unique<SimulatedClock>(wall_unix_seconds());
  else
    clock = std::make_unique<RealClock>();
  // Without --seed a benchmark uses 1, so runs can be compared. It is written back to options_,
  // which is also handed to GameBoot and SimBench.
  if (!options_.bench.empty() && !options_.seed) options_.seed = 1;
  // An ordinary run without --seed takes the steady clock's tick count; the seed is logged below,
  // so it can be passed to --seed later.
  uint64_t seed = options_.seed ? *options_.seed
                                : static_cast<uint64_t>(
                                      std::chrono::steady_clock::now().time_since_epoch().count());
  tree_ = std::make_unique<SceneTree>(*context_, std::move(clock), seed);
  log("GameApp boot, seed: {}, headless: {}", seed, options_.headless);
  // A live game opens its window first, so the settings can apply full screen at start-up.
  if (!options_.headless && !open_window(false)) window_failed_ = true;
  if (no_display_) return;  // nothing to show the game on: run() says so and ends
  // The game's singletons and its first scene; a developer scene when --scene names one.
  // A window opens the sound device after its first frame is shown, so it never delays it.
  // (A device rendering to a file opens at once: it keeps in step with the game from the start.)
  if (!GameBoot::boot(*tree_, *context_, options_, !options_.headless && options_.audio_out.empty()))
    tree_->change_scene(make_first_scene());
  connect_input();
  if (options_.debug_shapes) tree_->add_persistent_node<PhysicsDebugDraw>();
  // The tree owns the node and record_out_ merely points to it, so run() must call finish() before
  // the tree is destroyed.
  if (!options_.record_out.empty()) record_out_ = tree_->add_persistent_node<RecordOut>(options_.record_out);
  if (!options_.trace_places.empty()) tree_->add_persistent_node<PlaceTrace>(options_.trace_places);
}

// Called when GameBoot::boot() returns false. An unknown name is logged and, like an empty one,
// gives an empty node, so the tree still gets a scene to run.
std::unique_ptr<Node> GameApp::make_first_scene() {
  const std::string& s = options_.scene;
  if (s == "render_test") return make_render_test_scene();
  if (s == "ui_test") return make_ui_test_scene();
  if (s == "gallery") return make_gallery_scene();
  if (s == "arena") {
    ArenaLevel::Options arena;
    // Seats as a local lobby fills them: bots keep theirs when both ask for more.
    if (options_.bots) arena.bots = std::clamp(*options_.bots, 0, kMaxMultiplayerNum);
    // Bots were limited first, so people get the seats that remain. With four seats, 3 bots and 3
    // people become 3 bots and 1 person. The arena's default number of people is cut the same way
    // when --players is not given.
    if (options_.players)
      arena.humans = std::clamp(*options_.players, 0, kMaxMultiplayerNum - arena.bots);
    else
      arena.humans = std::min(arena.humans, kMaxMultiplayerNum - arena.bots);
    if (options_.monsters) arena.monsters = *options_.monsters;
    return make_arena_scene(arena);
  }
  if (s == "story") return make_story_scene();
  if (s == "sandbox") {
    DevSceneOptions dev;
    if (options_.bots) dev.bots = *options_.bots;
    return make_sandbox_scene(dev);
  }
  if (!s.empty()) log("GameApp boot, unknown scene: {}", s);
  return std::make_unique<Node2D>("EmptyScene");
}

// Picks the mode and returns the process's exit code. The simulation benchmark branches off first
// because it changes the options before doing its own find_assets() and boot().
int GameApp::run() {
  if (options_.bench == "sim") return run_sim_bench();
  if (!options_.bench.empty() && options_.bench != "render" && options_.bench != "startup") {
    log("GameApp bench, unknown mode: {}", options_.bench);
    return 2;
  }
  // The render and startup benchmarks need a real window, so they override --headless. This must
  // come before boot(), which chooses the clock and opens the window by that flag.
  if (!options_.bench.empty()) options_.headless = false;
  if (!find_assets()) return 2;
  boot();
  if (options_.bench == "render") return run_render_bench();
  int code = options_.headless ? run_headless() : run_windowed();
  // Done after the loop has ended and while the tree, which owns the node, still exists.
  if (record_out_) record_out_->finish();
  return code;
}

// Fills in defaults only for what the command line left open, apart from headless, which is
// forced. All of it has to be set before boot() reads the options.
int GameApp::run_sim_bench() {
  // Four bots, no cut-scenes, headless: the simulation alone.
  options_.headless = true;
  if (!options_.players) options_.players = 0;
  if (!options_.bots) options_.bots = 4;
  if (!options_.cutscene) options_.cutscene = false;
  if (options_.scene.empty()) options_.scene = "level3_3";
  if (!find_assets()) return 2;
  boot();
  SimBench bench(*tree_, *context_, options_);
  // Log lines stay off standard output during the measured run and are switched on again before
  // the result is printed.
  Log::set_stdout_enabled(false);
  // At 60 steps a second the default of 36000 frames is ten minutes of game time.
  bench.run(options_.frames.value_or(36000));
  Log::set_stdout_enabled(true);
  bench.print();
  // A run that counted no play frames measured nothing, and the exit code says so.
  return bench.play_frames() > 0 ? 0 : 1;
}

// Called after each present, so the time logged is when the screen could be seen. While a scene
// transition runs the home screen still counts as covered, and the next frame tries again.
// home_shown_ makes later calls return at once and also ends --bench startup.
void GameApp::note_home_shown() {
  if (home_shown_ || !dynamic_cast<Home*>(tree_->current_scene())) return;
  const auto* transition = context_->find<SceneTransition>();
  if (transition && transition->is_running()) return;
  home_shown_ = true;
  log("GameApp home shown, {:.1f} ms after start",
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_).count());
}

// Steps the tree a fixed number of frames, 600 by default, as fast as it can unless a network game
// needs the wall clock's pace.
int GameApp::run_headless() {
  int64_t frames = options_.frames.value_or(600);
  // The devices of a network game share one clock, the wall's: their frames keep its pace.
  bool paced = options_.host || !options_.join.empty();
  auto next = std::chrono::steady_clock::now();
  const auto frame_time = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(SceneTree::kPhysicsDelta));
  for (int64_t i = 0; i < frames; ++i) {
    tree_->step();
    if (paced) {
      // The deadline moves by one frame length from the previous deadline, not from the present
      // time, so small delays do not add up. After a slow step the deadline may already be past;
      // sleep_until then returns at once and the loop catches up.
      next += frame_time;
      std::this_thread::sleep_until(next);
    }
  }
  int code = 0;
  if (!options_.screenshot.empty()) {
    // Only now is anything drawn: the frame after the last step.
    if (open_window(true)) {
      // Set directly, because fit_output(), which the windowed loops call, is not used here.
      renderer_->set_render_scale(1.0);
      renderer_->draw_tree(*tree_);
    }
    // If the hidden window could not be opened there is no renderer, so save_screenshot() reports
    // the failure and the exit code becomes 1.
    code = save_screenshot() ? 0 : 1;
  }
  log("GameApp quit, frames: {}", tree_->frame_count());
  return code;
}

// Called from window_frame() after the frame is presented, so opening a slow sound device does not
// hold up the first picture. Returns at once when the device is already open or none is
// registered.
void GameApp::open_audio_late() {
  auto* audio = context_->find<AudioDevice>();
  if (!audio || audio->is_open()) return;
  const auto start = std::chrono::steady_clock::now();
  audio->open(false);
  const auto opened = std::chrono::steady_clock::now();
  // What started playing while the device was closed starts again now that it can be heard.
  if (auto* music = context_->find<MusicPlayer>(); music && audio->is_open() && music->is_playing())
    music->play(music->track(), music->looping());
  log("GameApp audio opened in {:.1f} ms, music started in {:.1f} ms",
      std::chrono::duration<double, std::milli>(opened - start).count(),
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - opened).count());
}

// Runs the game in its window until it closes or window_frame() asks to stop. Exit code 2 means
// there is no display at all, 1 that the window or the screenshot failed.
int GameApp::run_windowed() {
  if (no_display_) {
    std::fputs("zephyrkin: no display found (set DISPLAY or WAYLAND_DISPLAY, or run with --headless)\n", stderr);
    return 2;
  }
  if (window_failed_ || !window_) return 1;
  // A screenshot is taken after the loop, so without a frame limit it would wait for someone to
  // close the window.
  if (!options_.screenshot.empty() && !options_.frames) options_.frames = 600;
  log("GameApp window ready, {:.1f} ms after start",
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_).count());
  // Reset right before the loop, so the time spent loading does not count as the first frame's
  // length.
  last_frame_ = std::chrono::steady_clock::now();
#ifdef __EMSCRIPTEN__
  // The browser calls each frame; this returns to it and the page keeps running.
  emscripten_set_main_loop_arg([](void* app) { static_cast<GameApp*>(app)->window_frame(); }, this, 0, 1);
#endif
  while (window_->pump_events()) {
    if (!window_frame()) break;
  }
  // The window and renderer are still open here, which the picture needs.
  int code = save_screenshot() ? 0 : 1;
  log("GameApp quit, frames: {}", tree_->frame_count());
  return code;
}

bool GameApp::window_frame() {
#ifdef __EMSCRIPTEN__
  // In the browser no outer loop collects events, so it happens here; elsewhere run_windowed()
  // does it before each call.
  if (!window_->pump_events()) return false;
#endif
  using clock = std::chrono::steady_clock;
  auto now = clock::now();
  double dt = std::chrono::duration<double>(now - last_frame_).count();
  last_frame_ = now;
  dt = std::min(dt, 0.25);  // a stall (debugger, drag) must not make the game race
  // Turns uneven frame times into whole physics steps and carries the rest over. With 1/60 s steps
  // on a 144 Hz display each frame adds about 0.42 of a step, so the first two frames run none and
  // the third runs one, leaving about 0.25.
  accumulator_ += dt;
  int steps = 0;
  while (accumulator_ >= SceneTree::kPhysicsDelta && steps < 5) {
    accumulator_ -= SceneTree::kPhysicsDelta;
    ++steps;
  }
  // At the limit the remaining time is dropped. After a stall of 0.25 s, 15 steps are due but 5
  // run; keeping the other 10 would load the next frames too, so the game slows down instead.
  if (steps == 5) accumulator_ = 0.0;
  // Called even when steps is 0, with the real frame time.
  tree_->frame(dt, steps);
  Rect shown = window_->shown_area();
  // Done every frame, because the window's shown area can change between frames.
  renderer_->fit_output(static_cast<int>(shown.w), static_cast<int>(shown.h), static_cast<int>(shown.x),
                        static_cast<int>(shown.y));
  auto draw_start = clock::now();
  renderer_->draw_tree(*tree_);
  renderer_->present();
  // The time is taken after present, so it includes getting the first picture to the window.
  if (!first_frame_logged_) {
    first_frame_logged_ = true;
    auto done = clock::now();
    log("GameApp first frame, {:.1f} ms after start, drawn in {:.1f} ms, {} pictures rasterised",
        std::chrono::duration<double, std::milli>(done - started_).count(),
        std::chrono::duration<double, std::milli>(done - draw_start).count(),
        renderer_->stats().pictures_rasterised);
  }
  note_home_shown();
  open_audio_late();
  // The startup benchmark has its figure once the home screen is shown, so it stops before pacing
  // the frame.
  if (home_shown_ && options_.bench == "startup") return false;
  window_->pace_frame();
  if (options_.frames && static_cast<int64_t>(tree_->frame_count()) >= *options_.frames) return false;
  return true;
}

// Times update, draw and present separately for each frame, then checks that the frame kept
// between partial redraws matches one drawn from scratch. Each frame is exactly one step, whatever
// time it took, so the same seed gives comparable work on slow and fast machines.
int GameApp::run_render_bench() {
  if (window_failed_ || !window_) return 1;
  using clock = std::chrono::steady_clock;
  auto ms = [](clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  // The scene fades in and settles first; then every frame is one 1/60 s step, drawn and timed.
  const int warm_up = 180;
  // At least one frame is timed, even for --frames 0. The warm-up comes on top: 600 frames mean
  // 780 passes through the loop.
  const int64_t frames = std::max<int64_t>(1, options_.frames.value_or(600));
  // The window the command line asks for, whatever the settings applied at start-up.
  int want_w = 1920, want_h = 1080;
  // A malformed size leaves 1920x1080 in place.
  if (!options_.window_size.empty()) parse_window_size(options_.window_size, want_w, want_h);
  window_->set_fullscreen(options_.fullscreen);
  if (!options_.fullscreen) window_->set_windowed_size(want_w, want_h);
  std::vector<double> update, draw, present;
  size_t regions = 0, full = 0;
  double share = 0.0;
  // The renderer's counters are running totals, so the report needs their values from the end of
  // the warm-up to subtract.
  uint64_t rasterised_before = 0, text_before = 0, ahead_before = 0, rasterised_last = 0;
  size_t rasterising_frames = 0;  // timed frames that rasterised a picture themselves
  for (int64_t i = 0; i < warm_up + frames; ++i) {
    // Closing the window ends the run early; the report then covers the frames timed so far,
    // possibly none.
    if (!window_->pump_events()) break;
    auto t0 = clock::now();
    tree_->step();
    Rect shown = window_->shown_area();
    renderer_->fit_output(static_cast<int>(shown.w), static_cast<int>(shown.h), static_cast<int>(shown.x),
                          static_cast<int>(shown.y));
    // Fitting the output counts as update time, so t1 to t2 is drawing alone and t2 to t3
    // presenting alone.
    auto t1 = clock::now();
    renderer_->draw_tree(*tree_);
    auto t2 = clock::now();
    renderer_->present();
    auto t3 = clock::now();
    // Each warm-up frame overwrites the baselines, so they end up holding the totals of the last
    // one before timing starts.
    if (i < warm_up) {
      rasterised_before = rasterised_last = renderer_->stats().pictures_rasterised;
      text_before = renderer_->stats().text_lines_rendered;
      ahead_before = renderer_->stats().pictures_made_ahead;
      continue;
    }
    // Adds 1 when the total moved since the previous frame, which counts frames that rasterised
    // something, not pictures.
    rasterising_frames += renderer_->stats().pictures_rasterised != rasterised_last;
    rasterised_last = renderer_->stats().pictures_rasterised;
    regions += renderer_->stats().regions_drawn;
    full += renderer_->stats().full_redraw ? 1 : 0;
    share += renderer_->stats().drawn_share;
    update.push_back(ms(t1 - t0));
    draw.push_back(ms(t2 - t1));
    present.push_back(ms(t3 - t2));
  }
  // Read before the check below, whose whole redraw could add to these totals.
  uint64_t rasterised = renderer_->stats().pictures_rasterised;
  uint64_t texts = renderer_->stats().text_lines_rendered;
  // Memory before the screenshot and the check below, which hold frames of their own.
  double peak_mb = proc_status_mb("VmHWM"), rss_mb = proc_status_mb("VmRSS");
  // The window's own frame as last drawn, kept from frame to frame (not a fresh screenshot).
  if (!options_.screenshot.empty()) {
    int fw = 0, fh = 0;
    std::vector<uint8_t> px = renderer_->read_shown_frame(fw, fh);
    if (px.empty() || !write_png_scaled(px.data(), fw, fh, options_.screenshot, 0, 0))
      log("GameApp screenshot, failed: {}", options_.screenshot);
  }
  // The kept frame must be the frame drawn whole, and what the window shows (where the frame
  // fills it) must be the frame: compare them.
  size_t differing = 0, window_differing = 0;
  {
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    // Has to be copied before invalidate() below makes the renderer draw the frame anew.
    std::vector<uint8_t> kept = renderer_->read_shown_frame(w1, h1);
    {
      int ww = 0, wh = 0;
      std::vector<uint8_t> shown = renderer_->read_window(ww, wh);
      // Compared only at equal size, since a letterboxed or scaled window has no byte-for-byte
      // counterpart. Every fourth byte of a pixel is left out, so only the first three count.
      if (ww == w1 && wh == h1)
        for (size_t i = 0; i < kept.size() && i < shown.size(); ++i)
          window_differing += (i % 4 != 3) && kept[i] != shown[i];
    }
    // Forces a complete redraw. The tree has not stepped since the last frame, so any difference
    // comes from how the frame was drawn and not from the game moving on.
    renderer_->invalidate();
    renderer_->draw_tree(*tree_);
    std::vector<uint8_t> whole = renderer_->read_shown_frame(w2, h2);
    // Frames of different size start from the larger byte count, so they cannot pass as equal even
    // if the shared part matches.
    if (kept.size() != whole.size()) differing = std::max(kept.size(), whole.size());
    for (size_t i = 0; i < kept.size() && i < whole.size(); ++i) differing += kept[i] != whole[i];
  }
  // Draw and present are added frame by frame before taking the spread, because the median of the
  // sums is in general not the sum of the two medians.
  std::vector<double> total(draw.size());
  for (size_t i = 0; i < draw.size(); ++i) total[i] = draw[i] + present[i];
  int w = 0, h = 0;
  window_->drawable_size(w, h);
  // Zeroed first, so if SDL cannot fill it the name stays null and the report prints "default".
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(window_->sdl_renderer(), &info);
  const char* driver = info.name;
  Spread u = spread(update), d = spread(draw), p = spread(present), t = spread(total);
  std::printf(
      "bench render: scene %s, %dx%d, driver %s, %zu frames\n"
      "  update   median %6.2f ms  p95 %6.2f ms\n"
      "  draw     median %6.2f ms  p95 %6.2f ms\n"
      "  present  median %6.2f ms  p95 %6.2f ms\n"
      "  frame    median %6.2f ms  p95 %6.2f ms  (draw + present)\n"
      "  regions  %.1f per frame covering %.0f%% of it, %zu frames drawn whole, %zu nodes kept drawn\n"
      "  memory   peak RSS %.1f MB, RSS now %.1f MB, textures %.1f MB\n"
      "  rasters  %llu pictures and %llu text lines rasterised in the timed frames (in %zu of them),"
      " %llu pictures made ahead by workers\n"
      "  check    kept frame differs from the frame drawn whole in %zu bytes, the window from"
      " the frame in %zu\n",
      options_.scene.empty() ? "home" : options_.scene.c_str(), w, h, driver ? driver : "default",
      total.size(), u.median, u.p95, d.median, d.p95, p.median, p.p95, t.median, t.p95,
      total.empty() ? 0.0 : static_cast<double>(regions) / static_cast<double>(total.size()),
      total.empty() ? 0.0 : 100.0 * share / static_cast<double>(total.size()), full,
      renderer_->stats().base_items,
      peak_mb, rss_mb, static_cast<double>(renderer_->texture_bytes()) / (1024.0 * 1024.0),
      static_cast<unsigned long long>(rasterised - rasterised_before),
      static_cast<unsigned long long>(texts - text_before), rasterising_frames,
      static_cast<unsigned long long>(renderer_->stats().pictures_made_ahead - ahead_before), differing,
      window_differing);
  std::fflush(stdout);
  log("GameApp quit, frames: {}", tree_->frame_count());
  return 0;
}

}  // namespace zk
