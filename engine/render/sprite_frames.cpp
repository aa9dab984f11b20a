/*
 * Turns JSON text into a map of animations ordered by name, and shares the parsed result between
 * callers. Text is read through the asset locator, then parsed, and a successful result goes into
 * the cache as a constant object behind shared pointers. A bad optional field costs only that
 * field, a bad animation only itself, and an unusable document yields nothing. The cache serves
 * one locator at a time.
 */
#include "engine/render/sprite_frames.h"

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/render/asset_locator.h"

namespace zk {

std::optional<SpriteFrames> SpriteFrames::parse(std::string_view json_text,
                                                std::string_view source) {
  // The false turns exceptions off, so broken text comes back as a discarded value, which the next
  // test catches.
  nlohmann::json j = nlohmann::json::parse(json_text, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("animations") ||
      !j["animations"].is_object()) {
    log("SpriteFrames load, no \"animations\" object: {}", source);
    return std::nullopt;
  }
  SpriteFrames out;
  for (auto& [name, a] : j["animations"].items()) {
    if (!a.is_object() || !a.contains("frames") || !a["frames"].is_array()) {
      log("SpriteFrames load, animation without frames skipped: {} in {}", name, source);
      continue;
    }
    Animation anim;
    for (auto& f : a["frames"]) {
      if (f.is_string())
        anim.frames.push_back(f.get<std::string>());
      else
        log("SpriteFrames load, frame is not a path: {} in {}", name, source);
    }
    // Also reached when the array held no strings, so what the parser stores has at least one
    // frame.
    if (anim.frames.empty()) {
      log("SpriteFrames load, animation without frames skipped: {} in {}", name, source);
      continue;
    }
    // Fields left out or rejected keep the defaults already in anim: an fps of 0 leaves 8.0.
    if (auto it = a.find("fps"); it != a.end()) {
      if (it->is_number() && it->get<double>() > 0.0)
        anim.fps = it->get<double>();
      else
        log("SpriteFrames load, bad fps in {} of {}, using {}", name, source, anim.fps);
    }
    if (auto it = a.find("loop"); it != a.end() && it->is_boolean()) anim.loop = it->get<bool>();
    if (auto it = a.find("offset"); it != a.end()) {
      if (it->is_array() && it->size() == 2 && (*it)[0].is_number() && (*it)[1].is_number())
        anim.offset = {(*it)[0].get<double>(), (*it)[1].get<double>()};
      else
        log("SpriteFrames load, bad offset in {} of {}", name, source);
    }
    if (auto it = a.find("scale"); it != a.end()) {
      if (it->is_number() && it->get<double>() > 0.0)
        anim.scale = it->get<double>();
      else
        log("SpriteFrames load, bad scale in {} of {}", name, source);
    }
    out.add(name, std::move(anim));
  }
  return out;
}

std::optional<SpriteFrames> SpriteFrames::load(const AssetLocator& assets, std::string_view path) {
  auto text = assets.read_text(path);
  if (!text) return std::nullopt;
  return parse(*text, path);
}

std::shared_ptr<const SpriteFrames> SpriteFramesCache::load(const AssetLocator& assets,
                                                            const std::string& path) {
  if (assets_ != &assets) {
    // Entries are keyed by path alone, so those read through another locator must go first.
    // Sprites still holding them keep them alive through their shared pointers.
    loaded_.clear();
    assets_ = &assets;
  }
  if (auto it = loaded_.find(path); it != loaded_.end()) return it->second;
  auto frames = SpriteFrames::load(assets, path);
  if (!frames) return nullptr;
  auto shared = std::make_shared<const SpriteFrames>(std::move(*frames));
  loaded_.emplace(path, shared);
  return shared;
}

void SpriteFrames::add(std::string name, Animation animation) {
  animations_[std::move(name)] = std::move(animation);
}

// The pointer aims into the map, so it must not outlive this object.
const SpriteFrames::Animation* SpriteFrames::find(std::string_view name) const {
  auto it = animations_.find(name);
  return it == animations_.end() ? nullptr : &it->second;
}

std::vector<std::string> SpriteFrames::names() const {
  std::vector<std::string> out;
  for (auto& [n, a] : animations_) out.push_back(n);
  return out;
}

}  // namespace zk
