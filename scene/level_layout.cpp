/*
 * Turns a level's JSON text into a LevelLayout, and a LevelLayout into scene nodes. load reads the
 * text and hands it to parse, which checks one part after another and gives up at the first bad
 * one, so the caller gets a whole layout or nothing. build makes the pictures from the platforms
 * and the collision boxes from solidRects, and playabilityProblems tests the start places against
 * those same boxes. The field wraps sideways, so drawing, collision and the start-place checks all
 * use copies one view width to the left and right.
 */
#include "scene/level_layout.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/tween.h"
#include "engine/physics/area.h"
#include "engine/physics/static_body.h"
#include "engine/render/asset_locator.h"
#include "engine/render/canvas.h"
#include "engine/render/sprite.h"

namespace zk {

namespace {

using json = nlohmann::json;

// Where anything may be placed: the view and one view width around it (twins, off-screen starts).
constexpr Rect kPlaceBounds{-2560.0, -1440.0, 7680.0, 4320.0};
// The lowest gap between two stacked platforms that a player still flies through.
constexpr double kMinFlyGap = 150.0;
// The sideways distance between a thing and its wrap-around copy.
constexpr double kWrap = kViewSize.x;

// Each check returns false on failure and leaves its message in `problem`, so checks can be
// chained with && and parse has only to refuse.
struct Reader {
  std::string_view source;
  std::string problem;

  // Only the first message is kept, as it is the most exact one. For a first platform with "w": 4
  // the range message from number stays, although parse then calls fail again with the general
  // "needs a width and a height".
  bool fail(std::string what) {
    if (problem.empty()) problem = std::move(what);
    return false;
  }
  // Both limits are inclusive, and `out` is written only once the value has passed.
  bool number(const json& j, const char* key, double& out, double lo, double hi) {
    if (!j.is_number()) return fail(fmt::format("{}: not a number", key));
    double v = j.get<double>();
    if (!std::isfinite(v) || v < lo || v > hi)
      return fail(fmt::format("{}: {} outside [{}, {}]", key, v, lo, hi));
    out = v;
    return true;
  }
  // The size is checked before the elements are read, because indexing a const json array past its
  // end is undefined. With kPlaceBounds x may run from -2560 to 5120 and y from -1440 to 2880.
  bool point(const json& j, const std::string& key, Vec2& out) {
    if (!j.is_array() || j.size() != 2) return fail(key + ": not an [x, y] pair");
    return number(j[0], key.c_str(), out.x, kPlaceBounds.left(), kPlaceBounds.right()) &&
           number(j[1], key.c_str(), out.y, kPlaceBounds.top(), kPlaceBounds.bottom());
  }
  // Both keys are asked for first, because operator[] on a const json object must not be given a
  // missing key.
  bool xy(const json& j, const std::string& key, Vec2& out) {
    if (!j.is_object() || !j.contains("x") || !j.contains("y"))
      return fail(key + ": needs \"x\" and \"y\"");
    return number(j["x"], (key + ".x").c_str(), out.x, kPlaceBounds.left(),
                  kPlaceBounds.right()) &&
           number(j["y"], (key + ".y").c_str(), out.y, kPlaceBounds.top(), kPlaceBounds.bottom());
  }
  // A missing key is no error and leaves the list empty. A bad entry is named with its index,
  // counted from 0, as in "stone_places[2]".
  bool points(const json& j, const char* key, std::vector<Vec2>& out) {
    if (!j.contains(key)) return true;
    const json& list = j[key];
    if (!list.is_array()) return fail(fmt::format("{}: not a list", key));
    for (size_t i = 0; i < list.size(); ++i) {
      Vec2 p;
      if (!point(list[i], fmt::format("{}[{}]", key, i), p)) return false;
      out.push_back(p);
    }
    return true;
  }
  template <class E>
  bool enumeration(const json& j, const std::string& key, E& out) {
    if (!j.is_string()) return fail(key + ": not a name");
    auto e = enum_from_name<E>(j.get<std::string>());
    if (!e) return fail(fmt::format("{}: unknown \"{}\"", key, j.get<std::string>()));
    out = *e;
    return true;
  }
};

// The region is joined into picture paths, so slashes, dots and spaces are kept out of it. The
// cast is needed because std::isalnum is undefined for a negative char.
bool is_safe_name(const std::string& s) {
  if (s.empty() || s.size() > 64) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

// Neighbouring pieces overlap by this much on each side: at least a whole pixel of the smallest
// window (960 px wide, 0.375 of the field), so rounding never leaves a seam between them.
constexpr double kSeamOverlap = 3.0;

// The pictures of one platform, drawn with the region's pieces and again where its wrap-around
// copies show inside the view. A piece whose picture is missing is drawn as a plain box.
class PlatformPicture : public Node2D {
 public:
  PlatformPicture(Rect rect, LevelLayout::Style style, std::string region)
      : Node2D("Platform"), rect_(rect), style_(style), region_(std::move(region)) {}

  // A platform over an edge shows at both sides of the view. One at x = -100 with width 300 is
  // drawn there and again at 2460, while its copy at -2660 ends left of the view and is skipped.
  void draw(Canvas& canvas) override {
    for (double shift : {-kWrap, 0.0, kWrap}) {
      Rect r{rect_.x + shift, rect_.y, rect_.w, rect_.h};
      if (r.right() <= 0.0 || r.left() >= kWrap) continue;
      draw_one(canvas, r);
    }
  }

 private:
  // The outline comes last so that it lies over both the body and the top strip. The strip is
  // never higher than the box itself.
  void draw_block(Canvas& canvas, const Rect& r) {
    canvas.fill_rect(r, Color::rgb8(0x8a, 0x6a, 0x4a));
    canvas.fill_rect({r.x, r.y, r.w, std::min(18.0, r.h)}, Color::rgb8(0x6c, 0xb0, 0x4c));
    canvas.stroke_rect(r, Color::rgb8(0x3a, 0x28, 0x33), 5.0);
  }

  // A picture size of zero stands for a missing picture here, and checking it first also keeps the
  // divisions by the height below from dividing by zero.
  void draw_one(Canvas& canvas, const Rect& r) {
    if (style_ == LevelLayout::Style::kBlock) return draw_block(canvas, r);
    if (style_ == LevelLayout::Style::kGround) {
      std::string tile = "level/" + region_ + "/ground.svg";
      Vec2 size = canvas.picture_size(tile);
      if (size.x <= 0.0 || size.y <= 0.0) return draw_block(canvas, r);
      // Tiles keep their width at the floor's height; the last one is squeezed to fit.
      double tile_w = size.x * (r.h / size.y);
      // The count is rounded to at least one, and the width is then shared evenly by all the
      // tiles. A 400 x 200 picture on a 900 x 160 floor gives a tile width of 320, so 2.8 rounds
      // to 3 tiles of 300 each.
      int n = std::max(1, static_cast<int>(std::round(r.w / tile_w)));
      double w = r.w / n;
      for (int i = 0; i < n; ++i) canvas.picture(tile, {r.x + i * w - kSeamOverlap, r.y, w + 2 * kSeamOverlap, r.h}, Color{});
      return;
    }
    std::string left = "level/" + region_ + "/platform_left.svg";
    std::string middle = "level/" + region_ + "/platform_middle.svg";
    std::string right = "level/" + region_ + "/platform_right.svg";
    Vec2 ls = canvas.picture_size(left), ms = canvas.picture_size(middle);
    if (ls.y <= 0.0 || ms.y <= 0.0) return draw_block(canvas, r);
    // Both ends take their width from the left picture. The cap of a third of the platform leaves
    // at least the last third for the middle, so `inner` stays above zero on a narrow platform.
    double cap = std::min(ls.x * (r.h / ls.y), r.w / 3.0);
    // The end pieces reach inward by the overlap and the middle ones outward by as much, so they
    // cover each other at the joins.
    canvas.picture(left, {r.x, r.y, cap + kSeamOverlap, r.h}, Color{});
    canvas.picture(right, {r.right() - cap - kSeamOverlap, r.y, cap + kSeamOverlap, r.h}, Color{});
    double inner = r.w - 2.0 * cap;
    double mid_w = ms.x * (r.h / ms.y);
    int n = std::max(1, static_cast<int>(std::round(inner / mid_w)));
    double w = inner / n;
    for (int i = 0; i < n; ++i)
      canvas.picture(middle, {r.x + cap + i * w - kSeamOverlap, r.y, w + 2 * kSeamOverlap, r.h}, Color{});
  }

  Rect rect_;
  LevelLayout::Style style_;
  std::string region_;
};

}  // namespace

// The region is read before the backdrop because the default backdrop path is built from it.
// Unlisted keys are ignored, and the optional parts keep the struct's defaults when they are
// absent.
std::optional<LevelLayout> LevelLayout::parse(std::string_view json_text, std::string_view source) {
  Reader rd{source, {}};
  LevelLayout out;
  // Logs whatever message the reader holds, so a check has to have called fail before this is
  // used.
  auto refuse = [&]() -> std::optional<LevelLayout> {
    log("LevelLayout load failed, {}: {}", source, rd.problem);
    return std::nullopt;
  };
  // Measured before parsing, so an oversized text costs no parse. The limit is 1048576 bytes, and
  // a text of just that size still passes.
  if (json_text.size() > (1u << 20)) {
    rd.fail("file larger than 1 MiB");
    return refuse();
  }
  // The last argument turns exceptions off: malformed text comes back as a discarded value instead
  // of a throw.
  json j = json::parse(json_text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    rd.fail("not a JSON object");
    return refuse();
  }

  // contains is asked before operator[] here and below, because on this non-const object
  // operator[] would add the missing key as a null.
  if (j.contains("region")) {
    if (!j["region"].is_string() || !is_safe_name(j["region"].get<std::string>())) {
      rd.fail("region: not a folder name");
      return refuse();
    }
    out.region = j["region"].get<std::string>();
  }
  out.backdrop = "background/" + out.region + "/backdrop.svg";
  if (j.contains("backdrop")) {
    const json& b = j["backdrop"];
    // Two dots are refused anywhere in the path, even inside a file name such as "a..b.svg".
    if (!b.is_string() || b.get<std::string>().find("..") != std::string::npos) {
      rd.fail("backdrop: not a picture path");
      return refuse();
    }
    out.backdrop = b.get<std::string>();
  }

  if (!j.contains("platforms") || !j["platforms"].is_array() || j["platforms"].empty()) {
    rd.fail("platforms: missing or empty");
    return refuse();
  }
  for (size_t i = 0; i < j["platforms"].size(); ++i) {
    const json& p = j["platforms"][i];
    std::string key = fmt::format("platforms[{}]", i);
    Platform pl;
    Vec2 at;
    // xy also proves that the entry is an object, which the key lookups below rely on.
    if (!rd.xy(p, key, at)) return refuse();
    if (!p.contains("w") || !p.contains("h") ||
        !rd.number(p["w"], (key + ".w").c_str(), pl.rect.w, 8.0, 3.0 * kWrap) ||
        !rd.number(p["h"], (key + ".h").c_str(), pl.rect.h, 8.0, 1440.0)) {
      // This message is logged only when a key is missing, since a value out of range has already
      // left its own.
      rd.fail(key + ": needs a width and a height");
      return refuse();
    }
    pl.rect.x = at.x;
    pl.rect.y = at.y;
    std::string style = p.value("style", std::string("platform"));
    if (style == "ground")
      pl.style = Style::kGround;
    else if (style == "platform")
      pl.style = Style::kPlatform;
    else if (style == "block")
      pl.style = Style::kBlock;
    else {
      rd.fail(fmt::format("{}.style: unknown \"{}\"", key, style));
      return refuse();
    }
    out.platforms.push_back(pl);
  }

  // Exactly four, because bornPlace uses the player type as an index into this array without a
  // check.
  if (!j.contains("born_places") || !j["born_places"].is_array() || j["born_places"].size() != 4) {
    rd.fail("born_places: needs four [x, y] places");
    return refuse();
  }
  for (size_t i = 0; i < 4; ++i)
    if (!rd.point(j["born_places"][i], fmt::format("born_places[{}]", i), out.born_places[i]))
      return refuse();

  if (j.contains("monsters")) {
    if (!j["monsters"].is_array()) {
      rd.fail("monsters: not a list");
      return refuse();
    }
    for (size_t i = 0; i < j["monsters"].size(); ++i) {
      const json& m = j["monsters"][i];
      std::string key = fmt::format("monsters[{}]", i);
      MonsterPlace mp;
      // The position and the type are both required, and one bad monster refuses the whole layout.
      if (!rd.xy(m, key, mp.position)) return refuse();
      if (!m.contains("type") || !rd.enumeration(m["type"], key + ".type", mp.type))
        return refuse();
      out.monsters.push_back(mp);
    }
  }
  if (j.contains("guard")) {
    GuardPlace g;
    if (!rd.xy(j["guard"], "guard", g.position)) return refuse();
    if (!j["guard"].contains("type") || !rd.enumeration(j["guard"]["type"], "guard.type", g.type))
      return refuse();
    // Set only after both parts have passed, so a guard that is present always has a place and a
    // type from the data.
    out.guard = g;
  }
  if (j.contains("clue")) {
    Vec2 c;
    if (!rd.point(j["clue"], "clue", c)) return refuse();
    out.clue = c;
  }
  if (j.contains("boss")) {
    Vec2 b;
    if (!rd.point(j["boss"], "boss", b)) return refuse();
    out.boss = b;
  }
  if (j.contains("npcs")) {
    if (!j["npcs"].is_object()) {
      rd.fail("npcs: not an object");
      return refuse();
    }
    // The default nlohmann object keeps its keys sorted, so the characters come out by name and
    // not in the order of the text.
    for (auto it = j["npcs"].begin(); it != j["npcs"].end(); ++it) {
      if (!is_safe_name(it.key())) {
        rd.fail("npcs: bad name");
        return refuse();
      }
      NpcPlace n{it.key(), {}};
      if (!rd.point(it.value(), "npcs." + it.key(), n.position)) return refuse();
      out.npcs.push_back(n);
    }
  }
  if (!rd.points(j, "monster_places", out.monster_places) ||
      !rd.points(j, "stone_places", out.stone_places) ||
      !rd.points(j, "bubble_places", out.bubble_places))
    return refuse();
  if (j.contains("ice_cliffs")) {
    if (!j["ice_cliffs"].is_boolean()) {
      rd.fail("ice_cliffs: not true or false");
      return refuse();
    }
    out.ice_cliffs = j["ice_cliffs"].get<bool>();
  }
  return out;
}

// The path doubles as the source name in parse's log lines. Nothing is substituted on failure: the
// empty result leaves it to the caller to use fallback.
std::optional<LevelLayout> LevelLayout::load(const AssetLocator& assets, std::string_view path) {
  auto text = assets.read_text(path);
  if (!text) {
    log("LevelLayout load failed, {}: cannot read the file", path);
    return std::nullopt;
  }
  return parse(*text, path);
}

// The numbers meet the checks in playabilityProblems: a player body born at y = 1150 ends at 1212,
// which is 88 px above the floor's top at 1300.
LevelLayout LevelLayout::fallback() {
  LevelLayout l;
  l.region = "meadow";
  l.backdrop = "background/meadow/backdrop.svg";
  l.platforms.push_back({{0.0, 1300.0, kWrap, 160.0}, Style::kGround});
  l.born_places = {Vec2{500.0, 1150.0}, Vec2{1000.0, 1150.0}, Vec2{1560.0, 1150.0},
                   Vec2{2060.0, 1150.0}};
  return l;
}

// Names are compared exactly, and a character the stage does not list gives an empty result.
std::optional<Vec2> LevelLayout::npcPlace(std::string_view name) const {
  for (const auto& n : npcs)
    if (n.name == name) return n.position;
  return std::nullopt;
}

// The platforms come first, in their own order, and the cliffs after them. playabilityProblems
// numbers its stacked pairs by this order, so a change here changes what its messages point to.
std::vector<Rect> LevelLayout::solidRects() const {
  std::vector<Rect> out;
  for (const auto& p : platforms) out.push_back(p.rect);
  if (ice_cliffs) {
    // The cliff's picture starts at y = 680, so its solid part runs from 810 down to 1440. The
    // left one spans x from 0 to 260 and the right one, mirrored, from 2300 to 2560.
    double top = kViewSize.y - kIceCliffSize.y;
    out.push_back({kIceCliffSolid.x, top + kIceCliffSolid.y, kIceCliffSolid.w, kIceCliffSolid.h});
    out.push_back({kWrap - kIceCliffSolid.x - kIceCliffSolid.w, top + kIceCliffSolid.y,
                   kIceCliffSolid.w, kIceCliffSolid.h});
  }
  return out;
}

// Only reports: an empty list means that none of these checks found anything. Places and platforms
// are counted from 1 in the texts.
std::vector<std::string> LevelLayout::playabilityProblems() const {
  std::vector<std::string> problems;
  std::vector<Rect> solids;
  // The copies are included so that a body near one edge is also tested against a platform
  // reaching in from the other.
  for (const Rect& r : solidRects())
    for (double shift : {-kWrap, 0.0, kWrap}) solids.push_back({r.x + shift, r.y, r.w, r.h});
  // The body boxes are given around the actor's origin, so this moves one to its place. A player
  // at (500, 1150) fills x from 464 to 536 and y from 1100 to 1212.
  auto box_at = [](const Rect& box, Vec2 p) { return Rect{p.x + box.x, p.y + box.y, box.w, box.h}; };
  auto blocked = [&](const Rect& box) {
    for (const Rect& s : solids)
      if (s.intersects(box)) return true;
    return false;
  };
  for (size_t i = 0; i < born_places.size(); ++i) {
    Vec2 p = born_places[i];
    Rect body = box_at(kPlayerBox, p);
    if (blocked(body)) problems.push_back(fmt::format("born place {} lies inside a platform", i + 1));
    if (p.x < 0.0 || p.x >= kWrap || p.y < 0.0 || p.y >= kViewSize.y)
      problems.push_back(fmt::format("born place {} lies outside the view", i + 1));
    // Something to land on straight below, close enough that a new player is not dropped far.
    bool floor = false;
    // Only the point at p.x has to be over the floor, not the body's whole width. The drop is
    // measured from the feet and may be 0 up to just under 500 px.
    for (const Rect& s : solids)
      if (s.left() <= p.x && p.x < s.right() && s.top() >= body.bottom() &&
          s.top() - body.bottom() < 500.0)
        floor = true;
    if (!floor) problems.push_back(fmt::format("born place {} has no floor below it", i + 1));
  }
  for (size_t i = 0; i < monsters.size(); ++i)
    if (blocked(box_at(kMonsterBox, monsters[i].position)))
      problems.push_back(fmt::format("monster {} starts inside a platform", i + 1));
  for (size_t i = 0; i < monster_places.size(); ++i)
    if (blocked(box_at(kMonsterBox, monster_places[i])))
      problems.push_back(fmt::format("monster place {} lies inside a platform", i + 1));
  // The clue is tested with the player's box, and a stage without a clue skips this.
  if (clue && blocked(box_at(kPlayerBox, *clue))) problems.push_back("the clue lies inside a platform");
  // Stacked platforms leave room to fly between them.
  std::vector<Rect> own = solidRects();
  // Each pair is visited in both orders, but the gap is above zero only when `a` is the upper one,
  // so a pair is reported once. The copies are not used here.
  for (size_t a = 0; a < own.size(); ++a)
    for (size_t b = 0; b < own.size(); ++b) {
      if (a == b) continue;
      const Rect& up = own[a];
      const Rect& down = own[b];
      bool overlap_x = up.left() < down.right() && down.left() < up.right();
      double gap = down.top() - up.bottom();
      // A platform ending at y = 600 over one starting at 700 leaves 100 px and is reported.
      // Platforms that touch or overlap have no gap to fly through and are passed over.
      if (overlap_x && gap > 0.0 && gap < kMinFlyGap)
        problems.push_back(fmt::format("platforms {} and {} leave only {} px to fly between", a + 1,
                                       b + 1, gap));
    }
  return problems;
}

// The z indexes order the stage from back to front: backdrop at -100, platforms at -10, ice cliffs
// at -5. The node names are spelled out because other code can only find these nodes by them.
void LevelLayout::build(Node& level) const {
  auto* backdrop_node = level.add<Sprite>("Backdrop", backdrop);
  backdrop_node->set_centered(false);
  backdrop_node->set_z_index(-100);

  auto* stage = level.add<Node2D>("Stage");
  stage->set_z_index(-10);
  for (const auto& p : platforms) stage->add<PlatformPicture>(p.rect, p.style, region);

  auto* solid = level.add<StaticBody>("Solid");
  // The shapes are placed by their centre while the rectangles hold the top-left corner, hence the
  // half sizes.
  for (const Rect& r : solidRects())
    for (double shift : {-kWrap, 0.0, kWrap})
      solid->add_rect_shape({r.w, r.h}, {r.x + shift + r.w * 0.5, r.y + r.h * 0.5});
  // The sky has a lid just above the view: whoever flaps or floats up stays in play.
  constexpr double kLid = 120.0;
  // It is three views wide and centred on the middle one, so it covers x from -2560 to 5120 and
  // the wrap-around copies as well. Its lower edge lies exactly on y = 0.
  solid->add_rect_shape({3.0 * kWrap, kLid}, {kWrap * 0.5, -kLid * 0.5});

  // The cliffs' solid parts are already in "Solid" through solidRects. What follows adds only
  // their pictures and the slab's overlap area.
  if (!ice_cliffs) return;
  for (bool left : {true, false}) {
    auto* cliff = level.add<Node2D>(left ? "IceCliffLeft" : "IceCliffRight");
    cliff->set_z_index(-5);
    double top = kViewSize.y - kIceCliffSize.y;
    // The right cliff is the left one mirrored about the right edge.
    cliff->set_position({left ? 0.0 : kWrap, top});
    cliff->set_flip_h(!left);
    auto* full = cliff->add<Sprite>("Full", "level/" + region + "/ice_cliff_full.svg");
    full->set_centered(false);
    auto* base = cliff->add<Sprite>("Base", "level/" + region + "/ice_cliff_base.svg");
    base->set_centered(false);
    base->hide();
    auto* trap = cliff->add<Area>("Trap");
    // The area sits at the slab's centre, so its shape needs no offset of its own.
    trap->set_position(kIceCliffTrap.center());
    // All 32 bits are set, so the mask leaves out no collision layer.
    trap->set_collision_mask(0xffffffffu);
    trap->add_rect_shape(kIceCliffTrap.size());
    // The whole cliff's picture shows the slab; the slab's own picture shows once it breaks.
    auto* trap_sprite = trap->add<Sprite>("Sprite", "level/" + region + "/ice_cliff_trap.svg");
    trap_sprite->hide();
    cliff->add<Tween>("Tween");
  }
}

}  // namespace zk
