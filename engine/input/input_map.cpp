#include "engine/input/input_map.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/gamepad_devices.h"

namespace zk {

namespace {

const std::vector<InputMap::Binding> kNoBindings;

std::string pad_selector_name(int pad) { return pad == InputMap::kAnyPad ? "any" : fmt::format("seat{}", pad); }

// "any" or "seat1".."seat4"; -1 when invalid.
int parse_pad_selector(const std::string& s) {
  if (s == "any") return InputMap::kAnyPad;
  if (s.size() == 5 && s.rfind("seat", 0) == 0 && s[4] >= '1' && s[4] <= '4') return s[4] - '0';
  return -1;
}

// The "actions" object of a bindings file; false when any entry is bad (it is skipped).
bool parse_actions(const nlohmann::json& actions,
                   std::vector<std::pair<std::string, std::vector<InputMap::Binding>>>& out,
                   std::vector<std::string>& problems) {
  using Binding = InputMap::Binding;
  bool whole = true;
  for (auto& [name, list] : actions.items()) {
    std::vector<Binding> bindings;
    if (!list.is_array()) {
      problems.push_back(fmt::format("action {} is not a list, skipped", name));
      whole = false;
      continue;
    }
    for (auto& item : list) {
      Binding b;
      bool ok = item.is_object();
      if (ok && item.contains("key") && item["key"].is_string()) {
        b.kind = Binding::Kind::kKey;
        b.code = SDL_GetKeyFromName(item["key"].get<std::string>().c_str());
        ok = b.code != SDLK_UNKNOWN;
      } else if (ok && item.contains("button") && item["button"].is_string()) {
        b.kind = Binding::Kind::kPadButton;
        b.code = SDL_GameControllerGetButtonFromString(item["button"].get<std::string>().c_str());
        ok = b.code != SDL_CONTROLLER_BUTTON_INVALID;
      } else if (ok && item.contains("axis") && item["axis"].is_string()) {
        b.kind = Binding::Kind::kPadAxis;
        b.code = SDL_GameControllerGetAxisFromString(item["axis"].get<std::string>().c_str());
        b.direction = item.contains("dir") && item["dir"].is_number() && item["dir"].get<double>() < 0 ? -1 : 1;
        ok = b.code != SDL_CONTROLLER_AXIS_INVALID;
      } else if (ok && item.contains("mouse") && item["mouse"].is_number_integer()) {
        b.kind = Binding::Kind::kMouseButton;
        b.code = item["mouse"].get<int>();
        ok = b.code >= 1 && b.code <= 5;
      } else {
        ok = false;
      }
      if (ok && (b.kind == Binding::Kind::kPadButton || b.kind == Binding::Kind::kPadAxis)) {
        std::string pad = item.contains("pad") && item["pad"].is_string() ? item["pad"].get<std::string>() : "any";
        b.pad = parse_pad_selector(pad);
        ok = b.pad >= 0;
      }
      if (!ok) {
        std::string shown = item.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        if (shown.size() > 80) shown = shown.substr(0, 77) + "...";
        problems.push_back(fmt::format("bad binding of {} skipped: {}", name, shown));
        whole = false;
        continue;
      }
      bindings.push_back(b);
    }
    out.emplace_back(name, std::move(bindings));
  }
  return whole;
}

}  // namespace

InputMap::InputMap() = default;

InputMap::~InputMap() { detach(); }

// --- Bindings ----------------------------------------------------------------------------------

bool InputMap::load_bindings(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    log("InputMap load_bindings, cannot read: {}", path);
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return load_bindings_text(ss.str(), path);
}

bool InputMap::load_bindings_text(std::string_view json_text, std::string_view origin) {
  nlohmann::json doc = nlohmann::json::parse(json_text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("actions") || !doc["actions"].is_object()) {
    log("InputMap load_bindings, malformed, keeping the current bindings: {}", origin);
    return false;
  }
  double deadzone = kDefaultDeadzone;
  if (doc.contains("deadzone") && doc["deadzone"].is_number())
    deadzone = std::clamp(doc["deadzone"].get<double>(), 0.05, 0.95);

  std::vector<std::pair<std::string, std::vector<Binding>>> parsed;
  std::vector<std::string> problems;
  bool whole = parse_actions(doc["actions"], parsed, problems);
  for (const std::string& p : problems) log("InputMap load_bindings, {}", p);
  for (auto& a : actions_) a->bindings.clear();
  for (auto& [name, bindings] : parsed) {
    add_action(name, deadzone);
    Action* a = action(name);
    a->deadzone = deadzone;
    a->bindings = std::move(bindings);
  }
  refresh_devices();
  log("InputMap load_bindings, actions: {}, from: {}", parsed.size(), origin);
  return whole;
}

bool InputMap::merge_bindings_text(std::string_view json_text, const std::vector<std::string>& allowed,
                                   std::vector<std::string>* problems) {
  std::vector<std::string> found;
  nlohmann::json doc = nlohmann::json::parse(json_text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("actions") || !doc["actions"].is_object()) {
    if (problems) problems->push_back("not a bindings object");
    return false;
  }
  std::vector<std::pair<std::string, std::vector<Binding>>> parsed;
  bool whole = parse_actions(doc["actions"], parsed, found);
  for (auto& [name, bindings] : parsed) {
    if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), name) == allowed.end()) {
      found.push_back(fmt::format("action {} cannot be bound here", name));
      whole = false;
    }
  }
  if (problems) problems->insert(problems->end(), found.begin(), found.end());
  const nlohmann::json& listed = doc["actions"];
  for (auto& [name, bindings] : parsed) {
    if (!allowed.empty() && std::find(allowed.begin(), allowed.end(), name) == allowed.end()) continue;
    // A list whose every entry was bad names nothing to bind: the action keeps what it has.
    if (bindings.empty() && !listed[name].empty()) continue;
    add_action(name);
    action(name)->bindings = std::move(bindings);
  }
  refresh_devices();
  return whole;
}

std::string InputMap::bindings_text() const { return bindings_text({}); }

std::string InputMap::bindings_text(const std::vector<std::string>& only) const {
  nlohmann::json doc;
  doc["version"] = 1;
  doc["deadzone"] = actions_.empty() ? kDefaultDeadzone : actions_.front()->deadzone;
  nlohmann::json acts = nlohmann::json::object();
  for (auto& a : actions_) {
    if (!only.empty() && std::find(only.begin(), only.end(), a->name) == only.end()) continue;
    nlohmann::json list = nlohmann::json::array();
    for (auto& b : a->bindings) {
      nlohmann::json item;
      switch (b.kind) {
        case Binding::Kind::kKey: item["key"] = SDL_GetKeyName(b.code); break;
        case Binding::Kind::kPadButton:
          item["pad"] = pad_selector_name(b.pad);
          item["button"] = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(b.code));
          break;
        case Binding::Kind::kPadAxis:
          item["pad"] = pad_selector_name(b.pad);
          item["axis"] = SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(b.code));
          item["dir"] = b.direction;
          break;
        case Binding::Kind::kMouseButton: item["mouse"] = b.code; break;
      }
      list.push_back(item);
    }
    acts[a->name] = list;
  }
  doc["actions"] = acts;
  return doc.dump(2);
}

void InputMap::add_action(std::string_view name, double deadzone) {
  if (has_action(name)) return;
  auto a = std::make_unique<Action>();
  a->name = std::string(name);
  a->deadzone = deadzone;
  by_name_[a->name] = a.get();
  actions_.push_back(std::move(a));
  ++raw_changes_;
}

bool InputMap::has_action(std::string_view name) const { return action(name) != nullptr; }

std::vector<std::string> InputMap::action_names() const {
  std::vector<std::string> names;
  for (auto& a : actions_) names.push_back(a->name);
  return names;
}

void InputMap::add_binding(std::string_view name, const Binding& binding) {
  add_action(name);
  Action* a = action(name);
  if (std::find(a->bindings.begin(), a->bindings.end(), binding) == a->bindings.end())
    a->bindings.push_back(binding);
  refresh_devices();
}

void InputMap::rebind(std::string_view name, const Binding& binding) {
  add_action(name);
  Action* a = action(name);
  std::erase_if(a->bindings, [&](const Binding& b) { return b.kind == binding.kind; });
  a->bindings.push_back(binding);
  refresh_devices();
}

void InputMap::capture_next(std::function<void(std::optional<Binding>)> done) { capture_ = std::move(done); }

void InputMap::cancel_capture() { capture_ = nullptr; }

void InputMap::clear_bindings(std::string_view name) {
  if (Action* a = action(name)) {
    a->bindings.clear();
    refresh_devices();
  }
}

const std::vector<InputMap::Binding>& InputMap::bindings(std::string_view name) const {
  const Action* a = action(name);
  return a ? a->bindings : kNoBindings;
}

std::string InputMap::binding_label(const Binding& b) {
  switch (b.kind) {
    case Binding::Kind::kKey: return SDL_GetKeyName(b.code);
    case Binding::Kind::kPadButton: {
      const char* s = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(b.code));
      return fmt::format("pad {}", s ? s : "?");
    }
    case Binding::Kind::kPadAxis: {
      const char* s = SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(b.code));
      return fmt::format("pad {}{}", s ? s : "?", b.direction < 0 ? "-" : "+");
    }
    case Binding::Kind::kMouseButton: return fmt::format("mouse {}", b.code);
  }
  return {};
}

InputMap::Action* InputMap::action(std::string_view name) {
  return const_cast<Action*>(std::as_const(*this).action(name));
}

const InputMap::Action* InputMap::action(std::string_view name) const {
  const auto at = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(name.data()));
  static_assert(sizeof(recent_) / sizeof(Recent) == 64);
  Recent& r = recent_[((at ^ name.size()) * 0x9E3779B97F4A7C15ull) >> 58];
  // The letters are compared too: the same place may hold another name by now. A name that
  // named no action is trusted only while no action has been added.
  if (r.data == name.data() && r.name == name && (r.action || r.actions == actions_.size()))
    return r.action;
  auto it = by_name_.find(std::string(name));
  Action* found = it == by_name_.end() ? nullptr : it->second;
  r.data = name.data();
  r.name.assign(name);
  r.action = found;
  r.actions = actions_.size();
  return found;
}

// --- Reading -----------------------------------------------------------------------------------

const InputMap::Action::View* InputMap::view(std::string_view name) const {
  const Action* a = action(name);
  if (!a) return nullptr;
  bool physics = false;
  if (tree_ && !tree_alive_.expired()) physics = tree_->in_physics_step();
  return physics ? &a->physics : &a->process;
}

bool InputMap::is_action_pressed(std::string_view name) const {
  auto* v = view(name);
  return v && v->held;
}

bool InputMap::is_action_just_pressed(std::string_view name) const {
  auto* v = view(name);
  return v && v->just_pressed;
}

bool InputMap::is_action_just_released(std::string_view name) const {
  auto* v = view(name);
  return v && v->just_released;
}

double InputMap::get_action_strength(std::string_view name) const {
  auto* v = view(name);
  return v ? v->strength : 0.0;
}

double InputMap::get_axis(std::string_view negative, std::string_view positive) const {
  return get_action_strength(positive) - get_action_strength(negative);
}

// --- Raw state ---------------------------------------------------------------------------------

void InputMap::set_raw(Action& a) {
  bool raw = std::max(a.device_strength, a.code_strength) > 0.0;
  if (raw && !a.raw) ++a.presses;
  a.raw = raw;
  ++raw_changes_;
}

void InputMap::action_press(std::string_view name, double strength) {
  add_action(name);
  Action* a = action(name);
  a->code_strength = std::clamp(strength, 0.0, 1.0) > 0.0 ? std::clamp(strength, 0.0, 1.0) : 1.0;
  set_raw(*a);
}

void InputMap::action_release(std::string_view name) {
  if (Action* a = action(name)) {
    a->code_strength = 0.0;
    set_raw(*a);
  }
}

void InputMap::release_all_code() {
  for (auto& a : actions_) {
    a->code_strength = 0.0;
    set_raw(*a);
  }
}

void InputMap::release_all() {
  keys_down_.clear();
  mouse_down_.fill(false);
  for (auto& p : pads_) {
    p.buttons.fill(false);
    p.axes.fill(0.0);
  }
  for (auto& a : actions_) a->code_strength = 0.0;
  refresh_devices();
}

double InputMap::binding_strength(const Binding& b, double deadzone) const {
  switch (b.kind) {
    case Binding::Kind::kKey:
      return std::find(keys_down_.begin(), keys_down_.end(), b.code) != keys_down_.end() ? 1.0 : 0.0;
    case Binding::Kind::kMouseButton:
      return b.code >= 0 && b.code < static_cast<int>(mouse_down_.size()) && mouse_down_[b.code] ? 1.0 : 0.0;
    case Binding::Kind::kPadButton:
    case Binding::Kind::kPadAxis: {
      int want = b.pad == kAnyPad ? -1 : seat_pad_[b.pad - 1];
      if (b.pad != kAnyPad && want < 0) return 0.0;
      double best = 0.0;
      for (auto& p : pads_) {
        if (want >= 0 && p.device != want) continue;
        if (b.kind == Binding::Kind::kPadButton) {
          if (b.code >= 0 && b.code < static_cast<int>(p.buttons.size()) && p.buttons[b.code]) best = 1.0;
        } else if (b.code >= 0 && b.code < static_cast<int>(p.axes.size())) {
          double v = p.axes[b.code] * b.direction;
          if (v >= deadzone) best = std::max(best, std::min(v, 1.0));
        }
      }
      return best;
    }
  }
  return 0.0;
}

void InputMap::refresh_devices() {
  for (auto& a : actions_) {
    double s = 0.0;
    for (auto& b : a->bindings) s = std::max(s, binding_strength(b, a->deadzone));
    a->device_strength = s;
    set_raw(*a);
  }
}

// --- Devices -----------------------------------------------------------------------------------

void InputMap::handle_event(const InputEvent& e) {
  if (capture_ && e.pressed && !e.repeat &&
      (e.type == InputEvent::Type::kKey || e.type == InputEvent::Type::kPadButton)) {
    std::optional<Binding> got;
    if (e.type == InputEvent::Type::kKey && e.code != SDLK_ESCAPE) got = Binding{Binding::Kind::kKey, e.code, 0, kAnyPad};
    if (e.type == InputEvent::Type::kPadButton) got = Binding{Binding::Kind::kPadButton, e.code, 0, kAnyPad};
    auto done = std::move(capture_);
    capture_ = nullptr;
    done(got);  // the press itself reaches neither the actions nor the menus
    return;
  }
  InputEvent ev = e;
  switch (e.type) {
    case InputEvent::Type::kKey:
      if (e.pressed) {
        if (std::find(keys_down_.begin(), keys_down_.end(), e.code) == keys_down_.end())
          keys_down_.push_back(e.code);
      } else {
        std::erase(keys_down_, e.code);
      }
      break;
    case InputEvent::Type::kPadButton:
    case InputEvent::Type::kPadAxis: {
      auto it = std::find_if(pads_.begin(), pads_.end(), [&](auto& p) { return p.device == e.device; });
      if (it == pads_.end()) {
        pad_connected(e.device);  // a pad we did not hear about (events can race the added event)
        it = std::find_if(pads_.begin(), pads_.end(), [&](auto& p) { return p.device == e.device; });
      }
      if (e.type == InputEvent::Type::kPadButton) {
        if (e.code >= 0 && e.code < static_cast<int>(it->buttons.size())) it->buttons[e.code] = e.pressed;
      } else if (e.code >= 0 && e.code < static_cast<int>(it->axes.size())) {
        it->axes[e.code] = std::clamp(e.value, -1.0, 1.0);
      }
      break;
    }
    case InputEvent::Type::kPadAdded: pad_connected(e.device); break;
    case InputEvent::Type::kPadRemoved: pad_disconnected(e.device); break;
    case InputEvent::Type::kMouseMotion: mouse_position_ = e.position; break;
    case InputEvent::Type::kMouseButton:
      mouse_position_ = e.position;
      if (e.code >= 0 && e.code < static_cast<int>(mouse_down_.size())) mouse_down_[e.code] = e.pressed;
      break;
    case InputEvent::Type::kMouseWheel: ev.position = mouse_position_; break;
    case InputEvent::Type::kText: break;
    case InputEvent::Type::kWindowFocus:
      if (!e.pressed) release_all();  // keys let go in another window would otherwise stay held
      break;
  }
  refresh_devices();
  event_received.emit(ev);
  if (e.type == InputEvent::Type::kWindowFocus) window_focus_changed.emit(e.pressed);
}

void InputMap::handle_sdl_event(const SDL_Event& e) {
  if (e.type == SDL_WINDOWEVENT) {
    if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
      handle_event(InputEvent::window_focus(e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED));
    return;
  }
  if (!devices_) devices_ = std::make_unique<GamepadDevices>();
  std::optional<InputEvent> ev = devices_->translate(e);
  if (!ev) return;
  if (ev->type == InputEvent::Type::kMouseMotion || ev->type == InputEvent::Type::kMouseButton) {
    if (mouse_mapper_) ev->position = mouse_mapper_(ev->position.x, ev->position.y);
  }
  handle_event(*ev);
}

bool InputMap::open_gamepads(const std::string& db_dir) {
  if (!devices_) devices_ = std::make_unique<GamepadDevices>();
  if (!devices_->open(db_dir)) return false;
  for (int id : devices_->connected()) pad_connected(id);
  return true;
}

void InputMap::set_mouse_mapper(std::function<Vec2(double, double)> mapper) { mouse_mapper_ = std::move(mapper); }

std::string InputMap::joypad_name(int device) const {
  std::string n = devices_ ? devices_->name(device) : std::string{};
  return n.empty() ? fmt::format("gamepad {}", device) : n;
}

void InputMap::pad_connected(int device) {
  if (std::find(joypads_.begin(), joypads_.end(), device) != joypads_.end()) return;
  joypads_.push_back(device);
  pads_.push_back(PadState{device, {}, {}});
  log("InputMap joypad connected, id: {}, name: {}, count: {}", device, joypad_name(device), joypads_.size());
  recompute_seats();
  joypad_connection_changed.emit(device, true);
}

void InputMap::pad_disconnected(int device) {
  if (std::find(joypads_.begin(), joypads_.end(), device) == joypads_.end()) return;
  std::erase(joypads_, device);
  std::erase_if(pads_, [&](auto& p) { return p.device == device; });
  for (int& o : seat_override_)
    if (o == device) o = -1;
  log("InputMap joypad disconnected, id: {}, count: {}", device, joypads_.size());
  recompute_seats();
  refresh_devices();
  joypad_connection_changed.emit(device, false);
}

void InputMap::set_local_seat_count(int seats) {
  local_seats_ = std::clamp(seats, 1, kMaxSeats);
  recompute_seats();
}

void InputMap::assign_gamepad(int seat, int device) {
  if (seat < 1 || seat > kMaxSeats) return;
  seat_override_[seat - 1] = device;
  recompute_seats();
}

int InputMap::gamepad_for_seat(int seat) const {
  if (seat < 1 || seat > kMaxSeats) return -1;
  return seat_pad_[seat - 1];
}

void InputMap::recompute_seats() {
  seat_pad_.fill(-1);
  // Pads not claimed by an override, in plug-in order.
  std::vector<int> free;
  for (int id : joypads_)
    if (std::find(seat_override_.begin(), seat_override_.end(), id) == seat_override_.end()) free.push_back(id);
  auto pad = [&](size_t i) { return i < free.size() ? free[i] : -1; };
  if (local_seats_ >= 3) {
    seat_pad_[2] = pad(0);
    if (local_seats_ >= 4)
      seat_pad_[3] = pad(1);
    else
      seat_pad_[1] = pad(1);
  } else {
    seat_pad_[0] = pad(0);
    seat_pad_[1] = pad(1);
  }
  for (int s = 0; s < kMaxSeats; ++s) {
    int o = seat_override_[s];
    if (o >= 0 && std::find(joypads_.begin(), joypads_.end(), o) != joypads_.end()) {
      for (int& p : seat_pad_)
        if (p == o) p = -1;
      seat_pad_[s] = o;
    }
  }
  refresh_devices();
}

void InputMap::set_mouse_visible(bool visible) {
  mouse_visible_ = visible;
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

// --- Frames ------------------------------------------------------------------------------------

void InputMap::attach(SceneTree& tree) {
  detach();
  tree_ = &tree;
  tree_alive_ = tree.alive_token();
  tree_connections_.emplace_back(tree.physics_step_started.connect([this](double) {
    begin_frame_if_needed();
    sample(true);
  }));
  tree_connections_.emplace_back(tree.process_step_started.connect([this](double delta) {
    begin_frame_if_needed();
    sample(false);
    process_sampled.emit(delta);
  }));
}

void InputMap::detach() {
  tree_connections_.clear();
  tree_ = nullptr;
  tree_alive_.reset();
}

void InputMap::begin_frame_if_needed() {
  uint64_t frame = tree_->frame_count();
  if (frame == sampled_frame_) return;
  sampled_frame_ = frame;
  frame_begun.emit(frame);
}

void InputMap::sample_physics() { sample(true); }
void InputMap::sample_process() { sample(false); }

void InputMap::sample(bool physics) {
  // A sample is a function of the raw state and the last sample: once it gives back what it was
  // given, it does so until the raw state changes.
  uint64_t& settled = settled_at_[physics ? 1 : 0];
  if (settled == raw_changes_) return;
  bool changed = false;
  for (auto& ap : actions_) {
    Action& a = *ap;
    Action::View& v = physics ? a.physics : a.process;
    const Action::View before = v;
    bool fresh = a.presses > v.presses_seen;
    v.presses_seen = a.presses;
    bool held = a.raw || fresh;  // a tap between two samples is held for one sample
    v.just_pressed = fresh;
    v.just_released = v.held && !held;
    v.held = held;
    v.strength = a.raw ? std::max(a.device_strength, a.code_strength) : (held ? 1.0 : 0.0);
    changed = changed || v.held != before.held || v.just_pressed != before.just_pressed ||
              v.just_released != before.just_released || v.strength != before.strength ||
              v.presses_seen != before.presses_seen;
  }
  settled = changed ? UINT64_MAX : raw_changes_;
}

}  // namespace zk
