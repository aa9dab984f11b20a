#include "global/global_bindings.h"

#include <algorithm>
#include <cctype>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/input/actions.h"
#include "global/global_util.h"

namespace zk {

namespace {

using Binding = InputMap::Binding;

// Twenty actions of a few inputs each fill a few kilobytes.
constexpr GlobalUtil::JsonLimits kBindingsFileLimits{size_t{256} << 10, 8};

bool sameInput(const Binding& a, const Binding& b) {
  if (a.kind != b.kind || a.code != b.code) return false;
  if (a.kind == Binding::Kind::kKey || a.kind == Binding::Kind::kMouseButton) return true;
  // Gamepad inputs clash on the same pad; "any" pad meets every seat's.
  return a.pad == b.pad || a.pad == InputMap::kAnyPad || b.pad == InputMap::kAnyPad;
}

}  // namespace

GlobalBindings::GlobalBindings(const std::string& data_dir, const GlobalUtil& util, InputMap& input)
    : path_(files::join(files::user_data_dir(data_dir), kBindingsFilePath)), util_(util), input_(input) {}

const std::vector<std::string>& GlobalBindings::RemappableActions() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const auto& s : actions::kSeatActions)
      for (std::string_view a : {s.move_left, s.move_right, s.fly, s.throw_, s.borrow}) v.emplace_back(a);
    return v;
  }();
  return names;
}

std::string GlobalBindings::SeatAction(int seat, int row) {
  if (seat < 0 || seat > 3 || row < 0 || row > 4) return {};
  return RemappableActions()[static_cast<size_t>(seat * 5 + row)];
}

void GlobalBindings::loadBindings() {
  log("GlobalBindings loadBindings");
  defaults_.clear();
  for (const std::string& a : RemappableActions()) defaults_[a] = input_.bindings(a);
  auto file = GlobalUtil::ReadJsonFile(path_, kBindingsFileLimits);
  if (file.state == GlobalUtil::JsonFile::State::kMissing) {
    log("GlobalBindings loadBindings, no file: the game's bindings");
    return;
  }
  ReadIssues issues;
  if (file.state == GlobalUtil::JsonFile::State::kDamaged) {
    issues.push_back(file.problem);
  } else if (!input_.merge_bindings_text(GlobalUtil::DumpJson(file.json), RemappableActions(), &issues)) {
    if (issues.empty()) issues.push_back("unreadable bindings");
  }
  if (!issues.empty()) {
    // The bindings that read are kept (the rest stay the game's); the player's file is kept
    // beside for a look, and what was kept is written in its place.
    if (util_.SetAsideDamagedFile(path_, "GlobalBindings loadBindings", issues) &&
        file.state == GlobalUtil::JsonFile::State::kRead)
      saveBindings();
    return;
  }
  size_t named = file.json.contains("actions") ? file.json["actions"].size() : 0;
  log("GlobalBindings loadBindings success, actions: {}", named);
}

bool GlobalBindings::saveBindings() {
  log("GlobalBindings saveBindings");
  auto doc = ordered_json::parse(input_.bindings_text(RemappableActions()), nullptr, false);
  if (doc.is_discarded()) return false;
  doc.erase("deadzone");  // the game's, not the player's
  return GlobalUtil::WriteJsonFile(path_, doc, "GlobalBindings saveBindings");
}

bool GlobalBindings::rebind(std::string_view action, Binding binding) {
  const auto& all = RemappableActions();
  auto it = std::find(all.begin(), all.end(), action);
  if (it == all.end()) return false;
  if (binding.kind == Binding::Kind::kPadButton || binding.kind == Binding::Kind::kPadAxis)
    binding.pad = static_cast<int>((it - all.begin()) / 5) + 1;  // the pad serving this seat
  log("GlobalBindings rebind, {}: {}", action, InputMap::binding_label(binding));
  input_.rebind(action, binding);
  return saveBindings();
}

bool GlobalBindings::resetBindings() {
  log("GlobalBindings resetBindings");
  for (const auto& [name, list] : defaults_) {
    input_.clear_bindings(name);
    for (const Binding& b : list) input_.add_binding(name, b);
  }
  return saveBindings();
}

std::vector<std::string> GlobalBindings::conflicts() const {
  std::vector<std::string> out;
  const auto& all = RemappableActions();
  for (const std::string& a : all) {
    bool clash = false;
    for (const std::string& other : all) {
      if (other == a || clash) continue;
      for (const Binding& x : input_.bindings(a)) {
        if (x.kind == Binding::Kind::kPadAxis) continue;
        for (const Binding& y : input_.bindings(other))
          if (sameInput(x, y)) clash = true;
      }
    }
    if (clash) out.push_back(a);
  }
  return out;
}

bool GlobalBindings::inConflict(std::string_view action) const {
  auto list = conflicts();
  return std::find(list.begin(), list.end(), action) != list.end();
}

std::string GlobalBindings::PadFace(const Binding& b) {
  std::string label = InputMap::binding_label(b);  // "pad dpleft"
  std::string name = label.substr(label.find(' ') + 1);
  if (name == "dpleft") return "←";
  if (name == "dpright") return "→";
  if (name == "dpup") return "↑";
  if (name == "dpdown") return "↓";
  if (name == "rightshoulder") return "RB";
  if (name == "leftshoulder") return "LB";
  if (name == "righttrigger") return "RT";
  if (name == "lefttrigger") return "LT";
  for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return name;
}

std::string GlobalBindings::keyLabel(std::string_view action) const {
  for (const Binding& b : input_.bindings(action))
    if (b.kind == Binding::Kind::kKey) return InputMap::binding_label(b);
  return {};
}

std::string GlobalBindings::padLabel(std::string_view action) const {
  for (const Binding& b : input_.bindings(action))
    if (b.kind == Binding::Kind::kPadButton) return PadFace(b);
  return {};
}

}  // namespace zk
