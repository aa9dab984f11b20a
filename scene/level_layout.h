#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "global/global_struct.h"

namespace zk {

class AssetLocator;
class Node;
class StaticBody;

// A playable scene's stage as data (asset/level/<scene>.json): the backdrop, the solid ground and
// platforms drawn in the region's art, and the places where players, monsters, the guard, the
// clue, the story characters and the boss's helpers start.
//
//   {"region": "sea_island",
//    "platforms": [{"x": 0, "y": 1300, "w": 900, "h": 160, "style": "ground"}, ...],
//    "born_places": [[400, 1150], [800, 1150], [1760, 1150], [2160, 1150]],
//    "monsters": [{"type": "CRAB", "x": 700, "y": 500}, ...],
//    "guard": {"type": "SHARK", "x": 1280, "y": 1360}, "clue": [1280, 600],
//    "npcs": {"BearNPC": [-300, 350], "FoxNPC": [-100, 300]},
//    "boss": [1280, 560], "monster_places": [[x, y], ...], "stone_places": [...],
//    "bubble_places": [...], "ice_cliffs": true}
//
// Positions are in field pixels (2560 x 1440, y down). Platforms are boxes by their top-left
// corner. The field wraps around, so the solid geometry is built three times: in the view and one
// view width to each side, where the actors' twins move.
struct LevelLayout {
  enum class Style { kGround, kPlatform, kBlock };
  struct Platform {
    Rect rect;
    Style style = Style::kPlatform;
  };
  struct MonsterPlace {
    MonsterType type = MonsterType::CRAB;
    Vec2 position;
  };
  struct GuardPlace {
    GuardType type = GuardType::SHARK;
    Vec2 position;
  };
  struct NpcPlace {
    std::string name;  // "BearNPC", "FoxNPC", "PigNPC"
    Vec2 position;
  };

  // Where the ice cliffs of the snow region stand: the left one against the left edge, the right
  // one mirrored against the right edge, their feet on the bottom of the field.
  static constexpr Vec2 kIceCliffSize{460.0, 760.0};
  // The cliff's solid part within its picture (the slab beyond it is an overlap area).
  static constexpr Rect kIceCliffSolid{0.0, 130.0, 260.0, 630.0};
  // The breaking slab within the picture.
  static constexpr Rect kIceCliffTrap{250.0, 110.0, 200.0, 70.0};

  std::string region = "meadow";
  std::string backdrop;  // picture under asset/; default background/<region>/backdrop.svg
  std::vector<Platform> platforms;
  std::array<Vec2, 4> born_places{};
  std::vector<MonsterPlace> monsters;
  std::optional<GuardPlace> guard;
  std::optional<Vec2> clue;
  std::vector<NpcPlace> npcs;
  std::optional<Vec2> boss;
  std::vector<Vec2> monster_places;
  std::vector<Vec2> stone_places;
  std::vector<Vec2> bubble_places;
  bool ice_cliffs = false;

  // Reads a layout; a malformed one is refused with a log line naming the source and the key.
  static std::optional<LevelLayout> parse(std::string_view json_text, std::string_view source);
  static std::optional<LevelLayout> load(const AssetLocator& assets, std::string_view path);
  // The stage a level plays on when its own file cannot be used: one floor and four born places.
  static LevelLayout fallback();

  // The born place of a player type.
  Vec2 bornPlace(PlayerType type) const { return born_places[static_cast<size_t>(to_int(type))]; }
  std::optional<Vec2> npcPlace(std::string_view name) const;

  // Every solid box of the stage in the view (platforms and the ice cliffs' solid parts).
  std::vector<Rect> solidRects() const;
  // What would make the stage play badly: a start place inside something solid, a born place
  // with nothing to land on below it, a gap between stacked platforms too low to fly through.
  std::vector<std::string> playabilityProblems() const;

  // Adds the stage to `level`: "Backdrop", "Stage" (the pictures), "Solid" (a StaticBody with one
  // box per solid part and its two wrap-around copies) and, with ice cliffs, "IceCliffLeft" and
  // "IceCliffRight" (each with "Full", "Base", "Trap" holding "Sprite", and a "Tween").
  void build(Node& level) const;

  // The size of a player body and of a monster body around their origin, for the checks.
  static constexpr Rect kPlayerBox{-36.0, -50.0, 72.0, 112.0};
  static constexpr Rect kMonsterBox{-45.0, -31.0, 90.0, 66.0};
};

}  // namespace zk
