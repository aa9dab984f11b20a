#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "global/global_struct.h"

namespace zk {

class GlobalUtil;
class Translation;

inline constexpr std::string_view kChoicesFilePath = "game_choices.json";

// How a bot seat plays: "classic" wanders at random (and is a hazard to everybody), "partner"
// plays for the team.
enum class BotSkill { CLASSIC, PARTNER };
// How a person's body answers the keys: "classic" eases slowly toward the target speed;
// "responsive" reaches it in a few frames and a fly press kicks upward.
enum class Handling { CLASSIC, RESPONSIVE };

std::string_view botSkillName(BotSkill skill);
std::optional<BotSkill> botSkillFromName(std::string_view name);
std::string_view handlingName(Handling handling);
std::optional<Handling> handlingFromName(std::string_view name);

// The play choices remembered from one game to the next, kept in "game_choices.json" beside the
// settings: each bot seat's skill, each seat's handling, and whether players burst each other's
// balloons. The defaults are the classic game.
class GlobalChoices {
 public:
  GlobalChoices(const std::string& data_dir, const GlobalUtil& util);

  std::array<BotSkill, kMaxMultiplayerNum> bot_skill{};
  std::array<Handling, kMaxMultiplayerNum> handling{};
  bool friendly_fire = true;

  BotSkill botSkill(PlayerType seat) const { return bot_skill[seatIndex(seat)]; }
  Handling seatHandling(PlayerType seat) const { return handling[seatIndex(seat)]; }

  // A missing file gives the defaults; a damaged one is moved aside and its readable values kept.
  void loadChoices();
  bool saveChoices() const;

  std::string filePath() const { return path_; }

  // The text key that tells how to steer with `handling`: "<key>_responsive" where the table has
  // it and the handling is responsive, else `key`.
  static std::string handlingKey(const std::string& key, Handling handling, const Translation* translation);

 private:
  static size_t seatIndex(PlayerType seat);
  std::string path_;
  const GlobalUtil& util_;
};

}  // namespace zk
