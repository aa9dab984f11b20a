#pragma once

#include <nlohmann/json.hpp>

#include <optional>

#include "engine/core/math.h"

namespace zk {

// Vectors in actor snapshots travel as {"x": ..., "y": ...}.
inline void put_vec(nlohmann::ordered_json& j, Vec2 v) {
  j["x"] = v.x;
  j["y"] = v.y;
}

// The vector of a received snapshot field; nothing when it is not an object of two numbers.
inline std::optional<Vec2> json_vec(const nlohmann::ordered_json& j) {
  if (!j.is_object()) return std::nullopt;
  auto x = j.find("x");
  auto y = j.find("y");
  if (x == j.end() || y == j.end() || !x->is_number() || !y->is_number()) return std::nullopt;
  return Vec2{x->get<double>(), y->get<double>()};
}

}  // namespace zk
