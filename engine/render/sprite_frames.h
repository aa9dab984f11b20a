#pragma once

#include <map>
#include <memory>
#include <unordered_map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace zk {

class AssetLocator;

// Named animations of SVG frames, loaded from a ".frames.json" file under asset/:
//   {"animations": {"bear_idle": {"fps": 8, "loop": true,
//                                 "frames": ["actor/bear/idle_0.svg", "actor/bear/idle_1.svg"],
//                                 "offset": [0, -10], "scale": 0.5}, ...}}
// Frame paths are relative to asset/; "offset" and "scale" are optional.
class SpriteFrames {
 public:
  struct Animation {
    std::vector<std::string> frames;
    double fps = 8.0;
    bool loop = true;
    Vec2 offset;
    double scale = 1.0;
  };

  // Parses the JSON text; a malformed file or entry is logged (with `source` in the line) and
  // skipped, never fatal. Returns nullopt only if the text is not a JSON object with "animations".
  static std::optional<SpriteFrames> parse(std::string_view json_text, std::string_view source);
  // Reads and parses an asset such as "actor/bear.frames.json".
  static std::optional<SpriteFrames> load(const AssetLocator& assets, std::string_view path);

  void add(std::string name, Animation animation);
  const Animation* find(std::string_view name) const;
  bool has(std::string_view name) const { return find(name) != nullptr; }
  std::vector<std::string> names() const;
  bool empty() const { return animations_.empty(); }

 private:
  std::map<std::string, Animation, std::less<>> animations_;
};

// Frames files read once per game: every sprite that loads one (a monster born, a player back in
// play) shares the parsed animations. Kept in the game's Context; failed loads are not kept, so
// each one is logged.
class SpriteFramesCache {
 public:
  std::shared_ptr<const SpriteFrames> load(const AssetLocator& assets, const std::string& path);

 private:
  const AssetLocator* assets_ = nullptr;  // what the entries were read through
  std::unordered_map<std::string, std::shared_ptr<const SpriteFrames>> loaded_;
};

}  // namespace zk
