#pragma once

#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/easing.h"
#include "engine/core/math.h"
#include "engine/core/node.h"
#include "engine/core/signal.h"

namespace zk {

class AssetLocator;

// A timed animation: tracks of keyframes over properties, and method-call keys.
//
//   auto& a = player->add_animation("change_scene", 0.5);
//   a.property("ColorRectMask", "opacity").key(0.0, 0.0).key(0.5, 1.0, Trans::kSine);
//   a.track([cam](double z) { cam->set_zoom(z); }).key(0.0, 1.0).key(0.5, 2.0);
//   a.call(0.25, [] { ... });
//
// Between two keys a track eases with the curve of the earlier key; before the first key it holds
// the first value, after the last the last. Boolean tracks (visibility) switch at their keys.
// Property tracks name a node by path from the player's root (its parent unless set) and one of:
// "position", "position:x", "position:y", "scale", "rotation", "opacity", "modulate",
// "self_modulate", "visible" (any Node), "shown_fraction" (Label), "zoom" (Camera),
// "color", "size" (ColorRect).
class Animation {
 public:
  using Value = std::variant<double, Vec2, Color, bool>;
  struct Key {
    double time = 0.0;
    Value value;
    Trans trans = Trans::kLinear;
    Ease ease = Ease::kInOut;
  };
  using Setter = std::function<void(const Value&)>;

  class Track {
   public:
    Track& key(double time, Value value, Trans trans = Trans::kLinear, Ease ease = Ease::kInOut);
    const std::vector<Key>& keys() const { return keys_; }
    // The value at `time` (nullopt if there are no keys).
    std::optional<Value> sample(double time) const;

   private:
    friend class Animation;
    friend class AnimationPlayer;
    std::vector<Key> keys_;
    Setter setter;               // a direct setter, or
    std::string node_path;       // a node property resolved against the player's root
    std::string property;
  };

  explicit Animation(double length = 1.0, bool loop = false) : length_(length), loop_(loop) {}

  double length() const { return length_; }
  void set_length(double l) { length_ = l; }
  bool loop() const { return loop_; }
  void set_loop(bool l) { loop_ = l; }

  Track& property(std::string node_path, std::string property);
  Track& track(std::function<void(double)> setter);
  Track& track_vec2(std::function<void(Vec2)> setter);
  Track& track_color(std::function<void(Color)> setter);
  Track& track_bool(std::function<void(bool)> setter);
  Track& track_value(Setter setter);
  // A call at `time`: a function, or a method registered on the player by name.
  Animation& call(double time, std::function<void()> fn);
  Animation& call(double time, std::string method);

  const std::vector<std::unique_ptr<Track>>& tracks() const { return tracks_; }

 private:
  friend class AnimationPlayer;
  struct Call {
    double time;
    std::function<void()> fn;
    std::string method;
  };
  std::vector<std::unique_ptr<Track>> tracks_;
  std::vector<Call> calls_;
  double length_;
  bool loop_;
};

// Plays named Animations, forwards or backwards, advancing in _process (so it stops while its
// branch is paused unless its pause mode says otherwise).
class AnimationPlayer : public Node {
 public:
  explicit AnimationPlayer(std::string name = "AnimationPlayer") : Node(std::move(name)) {}

  Animation& add_animation(const std::string& name, double length, bool loop = false);
  bool has_animation(std::string_view name) const;
  Animation* animation(std::string_view name);
  // Length in seconds, 0 for an unknown name.
  double length(std::string_view name) const;

  // Adds the animations of a JSON text:
  //   {"animations": {"change_scene": {"length": 0.5, "loop": false, "tracks": [
  //       {"path": "ColorRectMask", "property": "opacity",
  //        "keys": [{"time": 0, "value": 0}, {"time": 0.5, "value": 1, "trans": "sine",
  //                  "ease": "in_out"}]}],
  //     "calls": [{"time": 0.5, "method": "on_covered"}]}}}
  // Values are numbers, [x, y] pairs, [r, g, b, a] colours or true/false. Bad entries are logged and
  // skipped; returns false if the text is unusable.
  bool load_json(std::string_view json_text, std::string_view source);
  bool load(const AssetLocator& assets, std::string_view path);
  // Methods that "calls" entries and call(time, "name") keys refer to.
  void register_method(const std::string& name, std::function<void()> fn);

  // The node that property paths start from (the player's parent by default).
  void set_root(Node* root) { root_ = root ? root->ref() : NodeRef<Node>{}; }
  Node* root() const;

  // Starts `name` from its start (its end when backwards) and applies that pose at once.
  // An unknown name is logged and ignored.
  void play(const std::string& name, bool backwards = false);
  void play_backwards(const std::string& name) { play(name, true); }
  // Stops where it is, without emitting animation_finished.
  void stop() { playing_ = false; }
  bool is_playing() const { return playing_; }
  bool is_playing_backwards() const { return playing_ && backwards_; }
  const std::string& current_animation() const { return current_; }
  double position() const { return position_; }
  // Jumps to `time` in the current animation and applies the pose (calls are not made).
  void seek(double time);
  double speed_scale() const { return speed_scale_; }
  void set_speed_scale(double s) { speed_scale_ = s; }

  void advance(double delta);

  Signal<const std::string&> animation_started;
  Signal<const std::string&> animation_finished;

  // `co_await player->finished()`: resumes when the playing animation ends (at once if none).
  struct FinishedAwaiter {
    AnimationPlayer* player;
    Connection conn;
    bool await_ready() const noexcept { return !player->playing_; }
    void await_suspend(std::coroutine_handle<> h) {
      conn = player->animation_finished.connect_once([h](const std::string&) { h.resume(); });
    }
    void await_resume() noexcept {}
    ~FinishedAwaiter() { conn.disconnect(); }
  };
  FinishedAwaiter finished() { return FinishedAwaiter{this, {}}; }

 protected:
  void _process(double delta) override {
    if (playing_) advance(delta);
  }

 private:
  void apply(Animation& a, double time);
  void fire_calls(Animation& a, double from, double to, bool inclusive_from);
  Animation::Setter resolve(const Animation::Track& track);

  std::map<std::string, std::unique_ptr<Animation>, std::less<>> animations_;
  std::map<std::string, std::function<void()>, std::less<>> methods_;
  NodeRef<Node> root_;
  std::vector<Animation::Setter> resolved_;  // the current animation's track setters
  std::string current_;
  // current_'s animation as looked up (null: look it up again); dropped when animations change.
  Animation* current_found_ = nullptr;
  double position_ = 0.0;
  double speed_scale_ = 1.0;
  bool playing_ = false;
  bool backwards_ = false;
};

}  // namespace zk
