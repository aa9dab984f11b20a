#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/signal.h"
#include "engine/input/input_event.h"

union SDL_Event;

namespace zk {

class SceneTree;
class GamepadDevices;

// Named input actions for the whole game instance, kept in the Context.
//
// Each action is held while any of its sources holds it: a bound key, gamepad button or stick
// direction, or code (bots, tests, demos, the network) through action_press / action_release.
// Devices change the raw state whenever their events arrive; the map samples it at each physics
// step and at each process step, so code reading it sees one stable state for the whole step.
// The two kinds of step keep their own "previous" sample: a press is just-pressed in exactly one
// physics step (the first of its frame) and in exactly one process step, however many physics
// steps a rendered frame runs. A press and release that both arrive between two samples still
// count: the action is just-pressed and held in the next sample and just-released in the one after.
//
// Gamepads: gamepad bindings name either any gamepad ("pad": "any") or the gamepad serving a
// seat ("pad": "seat1" ... "seat4"). Connected gamepads are numbered in the order they were
// plugged in. With three or more local seats the first gamepad serves seat 3 and the second seat
// 4 (or seat 2 while seat 4 is free); with one or two seats (and in network games, where every
// device steers seat 1) the first gamepad serves seat 1 and the second seat 2, alongside the
// keyboard. assign_gamepad overrides the rule for one seat.
class InputMap {
 public:
  static constexpr int kAnyPad = 0;  // Binding::pad value for any gamepad; 1..4 = that seat's
  static constexpr int kMaxSeats = 4;
  static constexpr double kDefaultDeadzone = 0.5;

  struct Binding {
    enum class Kind { kKey, kPadButton, kPadAxis, kMouseButton };
    Kind kind = Kind::kKey;
    int code = 0;       // SDL keycode, SDL_GameControllerButton, SDL_GameControllerAxis, mouse button
    int direction = 0;  // axes: -1 or +1
    int pad = kAnyPad;  // gamepad bindings: kAnyPad or a seat 1..4
    bool operator==(const Binding&) const = default;
  };

  InputMap();
  ~InputMap();
  InputMap(const InputMap&) = delete;
  InputMap& operator=(const InputMap&) = delete;

  // --- Bindings -----------------------------------------------------------------------------
  // Replaces every binding with the ones in a bindings file (asset/input/bindings.json). On a
  // missing or malformed file logs the reason and keeps what it had; a bad entry is logged and
  // skipped. Returns true when the whole file was read.
  bool load_bindings(const std::string& path);
  bool load_bindings_text(std::string_view json_text, std::string_view origin = "text");
  // The bindings in the file format, for saving a remapped set; with `only`, just those actions.
  std::string bindings_text() const;
  std::string bindings_text(const std::vector<std::string>& only) const;
  // Replaces the bindings of the actions a file of that format names, leaving the others. What
  // does not read is skipped and the rest applied: a bad entry drops only itself, an action outside
  // `allowed` (when given) or whose every entry is bad keeps its bindings. False, with the reasons
  // in `problems`, unless the whole text read; a text that is no bindings object changes nothing.
  bool merge_bindings_text(std::string_view json_text, const std::vector<std::string>& allowed,
                           std::vector<std::string>* problems = nullptr);
  // Binds `action` to `binding` in place of its bindings of that kind: a key replaces its keys, a
  // gamepad button its gamepad buttons (sticks stay).
  void rebind(std::string_view action, const Binding& binding);
  // The next key or gamepad button pressed goes to `done` instead of the actions and menus
  // (Escape gives nullopt: the player changed their mind). Pad buttons come with pad = kAnyPad.
  void capture_next(std::function<void(std::optional<Binding>)> done);
  void cancel_capture();
  bool capturing() const { return static_cast<bool>(capture_); }

  void add_action(std::string_view name, double deadzone = kDefaultDeadzone);
  bool has_action(std::string_view name) const;
  std::vector<std::string> action_names() const;
  void add_binding(std::string_view action, const Binding& binding);
  void clear_bindings(std::string_view action);
  const std::vector<Binding>& bindings(std::string_view action) const;
  // Short readable name of a binding ("J", "Left", "pad a", "pad leftx-"), for control hints.
  static std::string binding_label(const Binding& binding);

  // --- Reading ------------------------------------------------------------------------------
  bool is_action_pressed(std::string_view action) const;
  bool is_action_just_pressed(std::string_view action) const;
  bool is_action_just_released(std::string_view action) const;
  // 0..1: 1 for keys and buttons, how far a stick is pushed for axes.
  double get_action_strength(std::string_view action) const;
  // strength(positive) - strength(negative), -1..1.
  double get_axis(std::string_view negative, std::string_view positive) const;

  // --- Raw state from code ------------------------------------------------------------------
  // Holds the action from code until action_release; devices may hold it too.
  void action_press(std::string_view action, double strength = 1.0);
  void action_release(std::string_view action);
  // Releases everything that code holds (devices keep theirs).
  void release_all_code();
  // Forgets every device and code state, e.g. when the window loses focus.
  void release_all();

  // --- Devices ------------------------------------------------------------------------------
  // Feeds one device event. Gamepad hot-plug events update the joypad list.
  void handle_event(const InputEvent& event);
  // Translates an SDL event (keys, gamepads with hot-plug, mouse, text) and feeds it.
  void handle_sdl_event(const SDL_Event& event);
  // Opens SDL's game controller subsystem and the gamepads already connected, loading the
  // controller database "gamecontrollerdb.txt" from `db_dir` when present. False (with a log
  // line) if the subsystem cannot start; the game then runs on the keyboard.
  bool open_gamepads(const std::string& db_dir = {});
  // Maps window pixel positions of mouse events to field pixels (the window's to_logical).
  void set_mouse_mapper(std::function<Vec2(double, double)> mapper);

  // Connected gamepads' ids, in the order they were plugged in.
  const std::vector<int>& get_connected_joypads() const { return joypads_; }
  std::string joypad_name(int device) const;
  // Number of human seats on this device (1..4); picks which gamepad serves which seat.
  void set_local_seat_count(int seats);
  int local_seat_count() const { return local_seats_; }
  // Serves `seat` (1..4) with gamepad `device` whatever the rule; -1 gives it back to the rule.
  void assign_gamepad(int seat, int device);
  // The gamepad serving `seat` now, or -1.
  int gamepad_for_seat(int seat) const;

  void set_mouse_visible(bool visible);
  bool mouse_visible() const { return mouse_visible_; }
  Vec2 mouse_position() const { return mouse_position_; }

  // --- Frames -------------------------------------------------------------------------------
  // Samples at every physics and process step of `tree` (until detach or the tree goes away).
  void attach(SceneTree& tree);
  void detach();
  // Samples by hand (a loop without a tree, tests).
  void sample_physics();
  void sample_process();

  // Every device event, after the action state took it in (the focus manager, text fields).
  Signal<const InputEvent&> event_received;
  // At the start of every frame of the attached tree, before the first sample: scripted inputs
  // press and release their actions here.
  Signal<uint64_t> frame_begun;
  // After the process sample: menus read the state of this frame here.
  Signal<double> process_sampled;
  // A gamepad was plugged in (true) or out (false).
  Signal<int, bool> joypad_connection_changed;
  // The window gained (true) or lost (false) the keyboard focus.
  Signal<bool> window_focus_changed;

 private:
  struct Action {
    std::string name;
    std::vector<Binding> bindings;
    double deadzone = kDefaultDeadzone;
    double device_strength = 0.0;
    double code_strength = 0.0;
    bool raw = false;
    uint64_t presses = 0;  // raw false -> true edges so far
    struct View {
      bool held = false;
      bool just_pressed = false;
      bool just_released = false;
      double strength = 0.0;
      uint64_t presses_seen = 0;
    };
    View physics, process;
  };
  Action* action(std::string_view name);
  const Action* action(std::string_view name) const;
  const Action::View* view(std::string_view name) const;
  void set_raw(Action& a);
  void refresh_devices();
  double binding_strength(const Binding& b, double deadzone) const;
  void sample(bool physics);
  void begin_frame_if_needed();
  void recompute_seats();
  void pad_connected(int device);
  void pad_disconnected(int device);

  std::vector<std::unique_ptr<Action>> actions_;
  std::unordered_map<std::string, Action*> by_name_;
  // Readers name their actions every step, mostly through the same few constants and members:
  // a name seen at a place is remembered there (and checked by its letters before it is
  // trusted), so a step's reads seldom hash a string.
  struct Recent {
    const char* data = nullptr;
    std::string name;
    Action* action = nullptr;  // null: no such action while there were `actions` of them
    size_t actions = 0;
  };
  mutable std::array<Recent, 64> recent_{};
  // Counts changes of any action's raw state; a kind of step whose last sample changed nothing
  // and saw no change since has nothing to sample.
  uint64_t raw_changes_ = 0;
  std::array<uint64_t, 2> settled_at_{UINT64_MAX, UINT64_MAX};  // [process, physics]
  // Device state.
  std::vector<int> keys_down_;
  std::array<bool, 6> mouse_down_{};
  struct PadState {
    int device = -1;
    std::array<bool, 32> buttons{};
    std::array<double, 8> axes{};
  };
  std::vector<PadState> pads_;
  std::vector<int> joypads_;
  std::array<int, kMaxSeats> seat_pad_{-1, -1, -1, -1};
  std::array<int, kMaxSeats> seat_override_{-1, -1, -1, -1};
  int local_seats_ = 2;
  bool mouse_visible_ = true;
  Vec2 mouse_position_;
  std::function<Vec2(double, double)> mouse_mapper_;
  std::unique_ptr<GamepadDevices> devices_;
  std::function<void(std::optional<Binding>)> capture_;

  SceneTree* tree_ = nullptr;
  std::weak_ptr<SceneTree*> tree_alive_;
  std::vector<ScopedConnection> tree_connections_;
  uint64_t sampled_frame_ = UINT64_MAX;
};

}  // namespace zk
