/*
 * Samples keyed tracks over time, writes the values into nodes or callbacks, and runs calls placed
 * at given times. play() resolves each track to a setter once, in track order; advance() then
 * moves the position, applies the tracks there and afterwards fires the calls it passed.
 * load_json() builds the same kind of animation from text. Listeners and calls may stop the player
 * or start something else in the middle of a step, so playing_ and current_ are tested again after
 * they have run.
 */
#include "engine/render/animation_player.h"

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/node2d.h"
#include "engine/render/asset_locator.h"
#include "engine/render/camera.h"
#include "engine/render/color_rect.h"
#include "engine/text/label.h"

namespace zk {

namespace {

Animation::Value mix(const Animation::Value& a, const Animation::Value& b, double t) {
  // Values of different types cannot be blended, so the earlier one holds until t reaches 1.
  if (a.index() != b.index()) return t < 1.0 ? a : b;
  if (auto* x = std::get_if<double>(&a)) return lerp(*x, std::get<double>(b), t);
  if (auto* x = std::get_if<Vec2>(&a)) return lerp(*x, std::get<Vec2>(b), t);
  if (auto* x = std::get_if<Color>(&a)) return lerp(*x, std::get<Color>(b), t);
  return t < 1.0 ? a : b;  // booleans switch at the next key
}

// These conversions let a track's value feed a setter of another type. A boolean counts as 1 or 0,
// while a vector or colour read as a number gives 0.
double as_double(const Animation::Value& v) {
  if (auto* d = std::get_if<double>(&v)) return *d;
  if (auto* b = std::get_if<bool>(&v)) return *b ? 1.0 : 0.0;
  return 0.0;
}
Vec2 as_vec2(const Animation::Value& v) {
  if (auto* p = std::get_if<Vec2>(&v)) return *p;
  double d = as_double(v);
  return {d, d};
}
Color as_color(const Animation::Value& v) {
  if (auto* c = std::get_if<Color>(&v)) return *c;
  // A single number fills the first three components and leaves the last at 1: 0.5 becomes {0.5,
  // 0.5, 0.5, 1}.
  double d = as_double(v);
  return {d, d, d, 1.0};
}
bool as_bool(const Animation::Value& v) {
  if (auto* b = std::get_if<bool>(&v)) return *b;
  return as_double(v) != 0.0;
}

std::optional<Trans> trans_from(const std::string& s) {
  if (s == "linear") return Trans::kLinear;
  if (s == "sine") return Trans::kSine;
  if (s == "quad") return Trans::kQuad;
  if (s == "cubic") return Trans::kCubic;
  if (s == "back") return Trans::kBack;
  return std::nullopt;
}
std::optional<Ease> ease_from(const std::string& s) {
  if (s == "in") return Ease::kIn;
  if (s == "out") return Ease::kOut;
  if (s == "in_out") return Ease::kInOut;
  return std::nullopt;
}

// The JSON shape alone picks the type: two numbers make a Vec2 and four a Color. An array of
// another length, or one holding anything but numbers, gives nullopt, and load_json() skips that
// key.
std::optional<Animation::Value> value_from(const nlohmann::json& v) {
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v.get<double>();
  if (v.is_array() && (v.size() == 2 || v.size() == 4)) {
    for (auto& e : v)
      if (!e.is_number()) return std::nullopt;
    if (v.size() == 2) return Vec2{v[0].get<double>(), v[1].get<double>()};
    return Color{v[0].get<double>(), v[1].get<double>(), v[2].get<double>(), v[3].get<double>()};
  }
  return std::nullopt;
}

}  // namespace

// --- Animation ----------------------------------------------------------------------------

Animation::Track& Animation::Track::key(double time, Value value, Trans trans, Ease ease) {
  Key k{time, std::move(value), trans, ease};
  // Keys stay sorted by time, as sample() needs for its binary search. A key with the same time as
  // others goes after them, so two keys at 1.0 s between other keys make a jump: the value runs
  // towards the first until 1.0 s, then continues from the second.
  auto it = std::upper_bound(keys_.begin(), keys_.end(), time,
                             [](double t, const Key& e) { return t < e.time; });
  keys_.insert(it, std::move(k));
  return *this;
}

std::optional<Animation::Value> Animation::Track::sample(double time) const {
  if (keys_.empty()) return std::nullopt;
  // A key at exactly k ticks of 1/60 s takes effect on that tick despite rounding.
  constexpr double kSlack = 1e-9;
  // Outside the keys the first or last value holds; nothing is extrapolated.
  if (time <= keys_.front().time) return keys_.front().value;
  if (time >= keys_.back().time - kSlack) return keys_.back().value;
  // The two returns above leave only times between the first and last key, so a later key exists
  // here and it has a predecessor.
  auto it = std::upper_bound(keys_.begin(), keys_.end(), time + kSlack,
                             [](double t, const Key& e) { return t < e.time; });
  const Key& b = *it;
  const Key& a = *(it - 1);
  double span = b.time - a.time;
  // With keys at 0 and 0.5 s, time 0.25 gives t = 0.5. The clamp is needed because the slack may
  // already have chosen a key that starts a hair after time, which makes the difference negative.
  double t = span > 0.0 ? std::clamp((time - a.time) / span, 0.0, 1.0) : 1.0;
  // The curve comes from the earlier key, so a key's trans and ease shape the stretch that follows
  // it; those of the last key have no effect.
  return mix(a.value, b.value, ease(t, a.trans, a.ease));
}

Animation::Track& Animation::property(std::string node_path, std::string property) {
  // Each track has its own allocation, so a reference returned here stays valid when tracks_
  // grows.
  auto t = std::make_unique<Track>();
  t->node_path = std::move(node_path);
  t->property = std::move(property);
  tracks_.push_back(std::move(t));
  return *tracks_.back();
}

Animation::Track& Animation::track_value(Setter setter) {
  auto t = std::make_unique<Track>();
  t->setter = std::move(setter);
  tracks_.push_back(std::move(t));
  return *tracks_.back();
}

Animation::Track& Animation::track(std::function<void(double)> setter) {
  return track_value([s = std::move(setter)](const Value& v) { s(as_double(v)); });
}
Animation::Track& Animation::track_vec2(std::function<void(Vec2)> setter) {
  return track_value([s = std::move(setter)](const Value& v) { s(as_vec2(v)); });
}
Animation::Track& Animation::track_color(std::function<void(Color)> setter) {
  return track_value([s = std::move(setter)](const Value& v) { s(as_color(v)); });
}
Animation::Track& Animation::track_bool(std::function<void(bool)> setter) {
  return track_value([s = std::move(setter)](const Value& v) { s(as_bool(v)); });
}

// Calls may be added in any time order, since fire_calls() sorts the ones that are due. A call
// holds either a function or a method name, and the name is looked up only when the call fires.
Animation& Animation::call(double time, std::function<void()> fn) {
  calls_.push_back({time, std::move(fn), {}});
  return *this;
}
Animation& Animation::call(double time, std::string method) {
  calls_.push_back({time, {}, std::move(method)});
  return *this;
}

// --- AnimationPlayer ----------------------------------------------------------------------

Animation& AnimationPlayer::add_animation(const std::string& name, double length, bool loop) {
  auto& slot = animations_[name];
  slot = std::make_unique<Animation>(length, loop);
  // Replacing an entry destroys the animation that had this name, and the cached pointer may point
  // to it. advance() looks the name up again when the cache is null.
  current_found_ = nullptr;
  return *slot;
}

bool AnimationPlayer::has_animation(std::string_view name) const {
  return animations_.find(name) != animations_.end();
}

Animation* AnimationPlayer::animation(std::string_view name) {
  auto it = animations_.find(name);
  return it == animations_.end() ? nullptr : it->second.get();
}

double AnimationPlayer::length(std::string_view name) const {
  auto it = animations_.find(name);
  return it == animations_.end() ? 0.0 : it->second->length();
}

void AnimationPlayer::register_method(const std::string& name, std::function<void()> fn) {
  methods_[name] = std::move(fn);
}

Node* AnimationPlayer::root() const {
  if (Node* r = root_.get()) return r;
  return parent();
}

// Turns a track into a function that writes its value, or an empty one when the node or property
// is not found, which apply() skips. The setter keeps a NodeRef and asks it for the node at each
// write, so it does nothing once the reference yields null.
Animation::Setter AnimationPlayer::resolve(const Animation::Track& track) {
  if (track.setter) return track.setter;
  Node* base = root();
  Node* n = base ? (track.node_path.empty() || track.node_path == "." ? base
                                                                      : base->find(track.node_path))
                 : nullptr;
  if (!n) {
    log("AnimationPlayer play, node not found: {} in {}", track.node_path, current_);
    return {};
  }
  NodeRef<Node> ref = n->ref();
  const std::string& p = track.property;
  if (p == "visible")
    return [ref](const Animation::Value& v) {
      if (Node* x = ref.get()) x->set_visible(as_bool(v));
    };
  // The type is checked here once, on the node the reference is made from, which is why the setter
  // can use a static_cast at each write.
  if (p == "shown_fraction" && dynamic_cast<Label*>(n)) {
    return [ref](const Animation::Value& v) {
      if (auto* x = static_cast<Label*>(ref.get())) x->set_shown_fraction(as_double(v));
    };
  }
  if (p == "zoom" && dynamic_cast<Camera*>(n)) {
    return [ref](const Animation::Value& v) {
      if (auto* x = static_cast<Camera*>(ref.get())) x->set_zoom(as_double(v));
    };
  }
  if ((p == "color" || p == "size") && dynamic_cast<ColorRect*>(n)) {
    bool color = p == "color";
    return [ref, color](const Animation::Value& v) {
      auto* x = static_cast<ColorRect*>(ref.get());
      if (!x) return;
      if (color)
        x->set_color(as_color(v));
      else
        x->set_size(as_vec2(v));
    };
  }
  if (dynamic_cast<Node2D*>(n)) {
    using F = void (*)(Node2D*, const Animation::Value&);
    // These lambdas capture nothing and so convert to plain function pointers. If f is still null
    // after the comparisons, the property is unknown.
    F f = nullptr;
    if (p == "position") f = [](Node2D* x, const Animation::Value& v) { x->set_position(as_vec2(v)); };
    // The other coordinate is read back at each write, so separate tracks can drive x and y.
    if (p == "position:x")
      f = [](Node2D* x, const Animation::Value& v) { x->set_position({as_double(v), x->position().y}); };
    if (p == "position:y")
      f = [](Node2D* x, const Animation::Value& v) { x->set_position({x->position().x, as_double(v)}); };
    if (p == "scale") f = [](Node2D* x, const Animation::Value& v) { x->set_scale(as_vec2(v)); };
    if (p == "rotation") f = [](Node2D* x, const Animation::Value& v) { x->set_rotation(as_double(v)); };
    if (p == "opacity") f = [](Node2D* x, const Animation::Value& v) { x->set_opacity(as_double(v)); };
    if (p == "modulate") f = [](Node2D* x, const Animation::Value& v) { x->set_modulate(as_color(v)); };
    if (p == "self_modulate")
      f = [](Node2D* x, const Animation::Value& v) { x->set_self_modulate(as_color(v)); };
    if (f)
      return [ref, f](const Animation::Value& v) {
        if (auto* x = static_cast<Node2D*>(ref.get())) f(x, v);
      };
  }
  log("AnimationPlayer play, unknown property: {} of {} in {}", p, track.node_path, current_);
  return {};
}

// Unlike AnimatedSprite::play(), this starts over even when the same animation is already playing.
// An unknown name leaves the current one running.
void AnimationPlayer::play(const std::string& name, bool backwards) {
  Animation* a = animation(name);
  if (!a) {
    log("AnimationPlayer play, unknown animation: {} on {}", name, this->name());
    return;
  }
  current_ = name;
  current_found_ = a;
  backwards_ = backwards;
  playing_ = true;
  position_ = backwards ? a->length() : 0.0;
  resolved_.clear();
  for (auto& t : a->tracks_) resolved_.push_back(resolve(*t));
  animation_started.emit(name);
  if (!playing_ || current_ != name) return;  // a listener started something else
  apply(*a, position_);
  // An empty interval with its start included fires just the calls placed exactly at the starting
  // position; advance() leaves that point out later, so they do not fire twice.
  fire_calls(*a, position_, position_, true);
  // An animation without length ends at once instead of at the next frame, even if it is marked as
  // looping.
  if (a->length() <= 0.0 && playing_ && current_ == name) advance(0.0);
}

// Moves the position and shows the values there, but fires no calls for the stretch jumped over.
void AnimationPlayer::seek(double time) {
  Animation* a = animation(current_);
  if (!a) return;
  position_ = std::clamp(time, 0.0, a->length());
  apply(*a, position_);
}

void AnimationPlayer::apply(Animation& a, double time) {
  // resolved_ matches the tracks by index as they were at play(); a track added since then has no
  // setter yet and is left out until the next play().
  for (size_t i = 0; i < a.tracks_.size() && i < resolved_.size(); ++i) {
    if (!resolved_[i]) continue;
    if (auto v = a.tracks_[i]->sample(time)) resolved_[i](*v);
  }
}

void AnimationPlayer::fire_calls(Animation& a, double from, double to, bool inclusive_from) {
  // Calls between from and to in the direction of play; `from` itself only when inclusive.
  std::vector<const Animation::Call*> due;
  for (auto& c : a.calls_) {
    bool hit = backwards_ ? (c.time <= from && c.time >= to && (inclusive_from || c.time < from))
                          : (c.time >= from && c.time <= to && (inclusive_from || c.time > from));
    if (hit) due.push_back(&c);
  }
  // The calls run in the order the playhead meets them. The sort is stable, so calls at the same
  // time keep the order they were added in, also when playing backwards.
  std::stable_sort(due.begin(), due.end(), [this](auto* x, auto* y) {
    return backwards_ ? x->time > y->time : x->time < y->time;
  });
  for (auto* c : due) {
    if (c->fn) {
      c->fn();
    } else if (auto it = methods_.find(c->method); it != methods_.end()) {
      it->second();
    } else {
      log("AnimationPlayer call, unknown method: {} in {}", c->method, current_);
    }
  }
}

void AnimationPlayer::advance(double delta) {
  if (!playing_) return;
  Animation* a = current_found_ ? current_found_ : animation(current_);
  if (!a) {
    playing_ = false;
    return;
  }
  current_found_ = a;
  double len = a->length();
  double step = delta * speed_scale_;
  double from = position_;
  double to = backwards_ ? from - step : from + step;
  // The slack makes an animation that lasts a whole number of ticks end on that tick despite
  // rounding.
  bool ended = backwards_ ? to <= 1e-9 : to >= len - 1e-9;
  if (ended && a->loop() && len > 0.0) {
    // Wrap around: finish this lap's calls, then start the next lap.
    double edge = backwards_ ? 0.0 : len;
    // With a length of 1.0, a step of 0.25 from 0.9 fires the calls after 0.9 up to and including
    // 1.0, moves to 0.15, then fires those from 0 to 0.15 with both ends included.
    fire_calls(*a, from, edge, false);
    double over = backwards_ ? -to : to - len;
    // A step longer than a whole lap keeps just the remainder; the laps skipped in between do not
    // fire their calls.
    over = std::fmod(over, len);
    position_ = backwards_ ? len - over : over;
    apply(*a, position_);
    fire_calls(*a, backwards_ ? len : 0.0, position_, true);
    return;
  }
  // The name is kept only for an ending: the calls may start another animation.
  std::string name;
  if (ended) name = current_;
  // The position lands exactly on the end, so the tracks show their final values and calls placed
  // there are still reached.
  position_ = ended ? (backwards_ ? 0.0 : len) : to;
  apply(*a, position_);
  // The calls at from were already fired by play() or by the step that arrived there.
  fire_calls(*a, from, position_, false);
  // A call may have stopped the player or switched to another animation; then this ending is not
  // announced. playing_ is cleared before the signal so that a listener can start the next
  // animation.
  if (ended && playing_ && current_ == name) {
    playing_ = false;
    animation_finished.emit(name);
  }
}

bool AnimationPlayer::load(const AssetLocator& assets, std::string_view path) {
  auto text = assets.read_text(path);
  if (!text) return false;
  return load_json(*text, path);
}

bool AnimationPlayer::load_json(std::string_view json_text, std::string_view source) {
  // The last argument turns exceptions off, so malformed text comes back as a discarded value.
  nlohmann::json j = nlohmann::json::parse(json_text, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("animations") ||
      !j["animations"].is_object()) {
    log("AnimationPlayer load, no \"animations\" object: {}", source);
    return false;
  }
  // A bad entry is logged and skipped while the rest still loads, so true means that the outer
  // structure was right, not that every entry was taken. A name that already exists is replaced,
  // and other animations stay.
  for (auto& [name, a] : j["animations"].items()) {
    if (!a.is_object() || !a.contains("length") || !a["length"].is_number()) {
      log("AnimationPlayer load, animation without a length skipped: {} in {}", name, source);
      continue;
    }
    bool loop = a.contains("loop") && a["loop"].is_boolean() && a["loop"].get<bool>();
    // A negative length becomes 0, which play() finishes immediately.
    Animation& anim = add_animation(name, std::max(0.0, a["length"].get<double>()), loop);
    if (auto it = a.find("tracks"); it != a.end() && it->is_array()) {
      for (auto& t : *it) {
        if (!t.is_object() || !t.contains("property") || !t["property"].is_string() ||
            !t.contains("keys") || !t["keys"].is_array()) {
          log("AnimationPlayer load, bad track skipped in {} of {}", name, source);
          continue;
        }
        // A track without a path drives the base node itself, which is what "." means to
        // resolve().
        std::string path = t.contains("path") && t["path"].is_string() ? t["path"].get<std::string>()
                                                                        : std::string(".");
        Animation::Track& track = anim.property(path, t["property"].get<std::string>());
        for (auto& k : t["keys"]) {
          auto value = k.is_object() && k.contains("value") ? value_from(k["value"]) : std::nullopt;
          if (!value || !k.contains("time") || !k["time"].is_number()) {
            log("AnimationPlayer load, bad key skipped in {} of {}", name, source);
            continue;
          }
          // A key that names no curve, or an unknown one, keeps these defaults.
          Trans tr = Trans::kLinear;
          Ease ea = Ease::kInOut;
          if (k.contains("trans") && k["trans"].is_string()) {
            if (auto x = trans_from(k["trans"].get<std::string>())) tr = *x;
            else log("AnimationPlayer load, unknown trans in {} of {}", name, source);
          }
          if (k.contains("ease") && k["ease"].is_string()) {
            if (auto x = ease_from(k["ease"].get<std::string>())) ea = *x;
            else log("AnimationPlayer load, unknown ease in {} of {}", name, source);
          }
          // The file may list keys in any order, because key() inserts them by time.
          track.key(k["time"].get<double>(), *value, tr, ea);
        }
      }
    }
    if (auto it = a.find("calls"); it != a.end() && it->is_array()) {
      for (auto& c : *it) {
        if (!c.is_object() || !c.contains("time") || !c["time"].is_number() ||
            !c.contains("method") || !c["method"].is_string()) {
          log("AnimationPlayer load, bad call skipped in {} of {}", name, source);
          continue;
        }
        // The method name is not checked here, so methods may be registered after loading, as long
        // as they are there when the call fires.
        anim.call(c["time"].get<double>(), c["method"].get<std::string>());
      }
    }
  }
  return true;
}

}  // namespace zk
