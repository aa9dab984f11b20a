/*
 * Holds each seat's bot skill and handling plus the friendly fire switch, and stores the seat
 * choices by name in a JSON file. Loading starts from the classic defaults and lays over them each
 * value that reads well, so one bad entry costs only itself. Problems gather in one issue list; if
 * it is not empty, the file is set aside and the merged choices are saved. The name functions work
 * in pairs: a name that one writes must be known to the other.
 */
#include "global/global_choices.h"

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/text/translation.h"
#include "global/global_util.h"

namespace zk {

// Any value but PARTNER is written as "classic", so a new skill needs its own case here and in
// botSkillFromName.
std::string_view botSkillName(BotSkill skill) { return skill == BotSkill::PARTNER ? "partner" : "classic"; }

// The match is exact: "Partner" gives nullopt, and the seat then keeps its default.
std::optional<BotSkill> botSkillFromName(std::string_view name) {
  if (name == "classic") return BotSkill::CLASSIC;
  if (name == "partner") return BotSkill::PARTNER;
  return std::nullopt;
}

std::string_view handlingName(Handling handling) {
  return handling == Handling::RESPONSIVE ? "responsive" : "classic";
}

std::optional<Handling> handlingFromName(std::string_view name) {
  if (name == "classic") return Handling::CLASSIC;
  if (name == "responsive") return Handling::RESPONSIVE;
  return std::nullopt;
}

GlobalChoices::GlobalChoices(const std::string& data_dir, const GlobalUtil& util)
    : path_(files::join(files::user_data_dir(data_dir), kChoicesFilePath)), util_(util) {}

// An out-of-range seat falls back to seat 0, so the array access in botSkill and seatHandling
// stays in bounds.
size_t GlobalChoices::seatIndex(PlayerType seat) {
  int i = to_int(seat);
  return static_cast<size_t>(i < 0 || i >= kMaxMultiplayerNum ? 0 : i);
}

namespace {

// Reads a list of four names into `out`; each name that is not known keeps its default.
template <class E, class From>
void read_seats(const ordered_json& j, const char* key, std::array<E, kMaxMultiplayerNum>& out, From from,
                ReadIssues& issues) {
  if (!j.contains(key)) return;  // a file from before the key keeps the defaults
  const ordered_json& list = j[key];
  // Positions stand for seats, so a list of the wrong length is refused whole.
  if (!list.is_array() || list.size() != out.size()) {
    issues.push_back(fmt::format("\"{}\" is not a list of {} names", key, out.size()));
    return;
  }
  for (size_t i = 0; i < out.size(); ++i) {
    // A non-string entry is treated like an unknown name, since get<std::string> would throw on
    // it.
    auto v = list[i].is_string() ? from(list[i].get<std::string>()) : std::nullopt;
    if (v)
      out[i] = *v;
    else
      issues.push_back(fmt::format("\"{}\"[{}] is not a known choice", key, i));
  }
}

template <class E, class Name>
ordered_json seat_names(const std::array<E, kMaxMultiplayerNum>& seats, Name name) {
  ordered_json list = ordered_json::array();
  for (E e : seats) list.push_back(std::string(name(e)));
  return list;
}

}  // namespace

std::string GlobalChoices::handlingKey(const std::string& key, Handling handling, const Translation* translation) {
  // Without a table the variant cannot be looked up, so the plain key is used.
  if (handling != Handling::RESPONSIVE || !translation) return key;
  std::string responsive = key + "_responsive";
  return translation->has(responsive) ? responsive : key;
}

void GlobalChoices::loadChoices() {
  log("GlobalChoices loadChoices");
  // The reset comes first because the readers below touch only what they can read; otherwise a
  // second load would keep old values.
  bot_skill.fill(BotSkill::CLASSIC);
  handling.fill(Handling::CLASSIC);
  friendly_fire = true;
  // A missing file matches neither branch below: the defaults stand and nothing is written.
  auto file = GlobalUtil::ReadJsonFile(path_);
  ReadIssues issues;
  if (file.state == GlobalUtil::JsonFile::State::kDamaged) {
    issues.push_back(file.problem);
  } else if (file.state == GlobalUtil::JsonFile::State::kRead) {
    const ordered_json& j = file.json;
    if (!j.is_object()) {
      issues.push_back("not an object");
    } else {
      read_seats(j, "bot_skill", bot_skill, botSkillFromName, issues);
      read_seats(j, "handling", handling, handlingFromName, issues);
      if (j.contains("friendly_fire")) {
        if (j["friendly_fire"].is_boolean())
          friendly_fire = j["friendly_fire"].get<bool>();
        else
          issues.push_back("\"friendly_fire\" is not true or false");
      }
    }
  }
  // Saving waits until the set-aside reports success; otherwise the file at this path is not
  // overwritten here.
  if (!issues.empty() && util_.SetAsideDamagedFile(path_, "GlobalChoices loadChoices", issues)) saveChoices();
  log("GlobalChoices loadChoices, friendly_fire: {}", friendly_fire);
}

bool GlobalChoices::saveChoices() const {
  ordered_json j{{"bot_skill", seat_names(bot_skill, botSkillName)},
                 {"handling", seat_names(handling, handlingName)},
                 {"friendly_fire", friendly_fire}};
  return GlobalUtil::WriteJsonFile(path_, j, "GlobalChoices saveChoices");
}

}  // namespace zk
