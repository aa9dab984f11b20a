/*
 * Finds words on a screen that are cut, covered, crowded or outside their plate, working from
 * geometry and not from pixels. The constructor flattens the visible tree into items with
 * accumulated transform, colour and z, then lets each node draw into a canvas that records
 * rectangles. The records are ranked in paint order, and texts hidden by something painted later
 * are set aside. The queries read this snapshot, but it keeps node pointers, so the tree must
 * still be alive when they run.
 */
#include "tests/tour/layout_check.h"

#include <SDL2/SDL_ttf.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <regex>

#include "engine/core/context.h"
#include "engine/core/node2d.h"
#include "engine/core/scene_tree.h"
#include "engine/render/asset_locator.h"
#include "engine/render/camera.h"
#include "engine/render/canvas.h"
#include "engine/render/sprite.h"
#include "engine/text/font_library.h"
#include "engine/text/label.h"
#include "engine/text/utf8.h"
#include "engine/ui/base_button.h"
#include "engine/ui/control.h"

namespace zk::test {

namespace {

// A rectangle with neither width nor height counts as nothing, so bounds can be gathered from a
// default Rect without being stretched to the origin.
Rect unite(const Rect& a, const Rect& b) {
  if (a.w <= 0 && a.h <= 0) return b;
  if (b.w <= 0 && b.h <= 0) return a;
  double l = std::min(a.x, b.x), t = std::min(a.y, b.y);
  return {l, t, std::max(a.right(), b.right()) - l, std::max(a.bottom(), b.bottom()) - t};
}

// Rectangles that merely touch give an empty result, because an edge shared at r == l is not an
// overlap.
Rect intersect(const Rect& a, const Rect& b) {
  double l = std::max(a.x, b.x), t = std::max(a.y, b.y);
  double r = std::min(a.right(), b.right()), btm = std::min(a.bottom(), b.bottom());
  if (r <= l || btm <= t) return {};
  return {l, t, r - l, btm - t};
}

// Climbs from the node and joins the names in reverse. The root has no parent and so is left out
// of the path.
std::string path_of(const Node* n) {
  std::vector<std::string> parts;
  for (; n && n->parent(); n = n->parent()) parts.push_back(n->name());
  std::string out;
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) out += (out.empty() ? "" : "/") + *it;
  return out;
}

// What one node drew, in field pixels.
struct Drawn {
  // This list and the three after it run in parallel, one entry for each recorded text; the
  // constructor reads them with the same index.
  std::vector<std::pair<Rect, Canvas::TextStyle>> text_boxes;
  std::vector<Rect> inks;
  std::vector<double> outlines;
  std::vector<std::string> strings;
  Rect own;                  // the bounds of its fills and pictures
  std::vector<Rect> solid;   // opaque fills (they hide what lies below)
  std::optional<Rect> clip;  // a clip left pushed for its descendants
  bool veil = false;         // a shade over the whole screen: what lies below is background
};

// Stands in for the real canvas during a node's draw and writes into the Drawn given to begin(),
// which has to come before any drawing call and whose target must stay in place until the next
// one.
class RecordingCanvas : public Canvas {
 public:
  RecordingCanvas(FontLibrary* fonts, const AssetLocator* assets) : fonts_(fonts), assets_(assets) {}

  void begin(const Transform2D& xf, const Color& modulate, Drawn* out) {
    xf_ = xf;
    alpha_ = modulate.a;
    out_ = out;
    // Clips do not carry over from one node to the next here; those meant for descendants are
    // handed down through the items.
    clips_.clear();
  }
  // The top of the stack is already cut by the clips below it, so it alone describes what the node
  // left pushed.
  std::optional<Rect> left_clip() const {
    if (clips_.empty()) return std::nullopt;
    return clips_.back();
  }

  // Maps all four corners and takes their bounds, so a turned rectangle gives the upright box
  // around it.
  Rect to_field(const Rect& r) const {
    Vec2 c[4] = {xf_.apply({r.x, r.y}), xf_.apply({r.right(), r.y}), xf_.apply({r.right(), r.bottom()}),
                 xf_.apply({r.x, r.bottom()})};
    double l = c[0].x, t = c[0].y, rr = c[0].x, b = c[0].y;
    for (auto& v : c) {
      l = std::min(l, v.x);
      t = std::min(t, v.y);
      rr = std::max(rr, v.x);
      b = std::max(b, v.y);
    }
    return {l, t, rr - l, b - t};
  }

  void fill(const Rect& local, const Color& c) {
    if (local.w <= 0 || local.h <= 0) return;
    Rect f = to_field(local);
    out_->own = unite(out_->own, f);
    double a = c.a * alpha_;
    // A shade needs less opacity than a cover. A fill of alpha 0.5 under a modulate of 0.8 has
    // 0.4: over the whole screen it is a veil, while a smaller one hides nothing.
    if (a >= 0.3 && f.x <= 1 && f.y <= 1 && f.right() >= Control::kFieldWidth - 1 &&
        f.bottom() >= Control::kFieldHeight - 1)
      out_->veil = true;
    else if (a >= 0.6)
      out_->solid.push_back(f);
  }

  void fill_rect(const Rect& r, const Color& c) override { fill(r, c); }
  // Strokes, circles and lines neither widen a node's own bounds nor hide what lies below.
  void stroke_rect(const Rect&, const Color&, double) override {}
  void fill_circle(Vec2, double, const Color&) override {}
  void line(Vec2, Vec2, const Color&, double) override {}
  // Uses the polygon's bounds, so a slanted shape counts as its full rectangle, both as plate and
  // as cover.
  void fill_polygon(const Vec2* p, int count, const Color& c) override {
    if (count < 3) return;
    double l = p[0].x, t = p[0].y, r = p[0].x, b = p[0].y;
    for (int i = 1; i < count; ++i) {
      l = std::min(l, p[i].x);
      t = std::min(t, p[i].y);
      r = std::max(r, p[i].x);
      b = std::max(b, p[i].y);
    }
    fill({l, t, r - l, b - t}, c);
  }
  // A picture can serve as a plate but is never taken as opaque, so text under it is not treated
  // as hidden.
  void picture(std::string_view, const Rect& dest, const Color&) override {
    if (dest.w > 0 && dest.h > 0) out_->own = unite(out_->own, to_field(dest));
  }
  // Reads the size from the first 600 bytes of an SVG, where width must come before height. A file
  // that cannot be read or matched gets the default size, and that answer is cached too.
  Vec2 picture_size(std::string_view path) override {
    std::string key(path);
    if (auto it = sizes_.find(key); it != sizes_.end()) return it->second;
    Vec2 s;
    if (auto text = assets_ ? assets_->read_text(path) : std::nullopt) {
      static const std::regex kSize(R"re(<svg[^>]*?width="([0-9.]+)"[^>]*?height="([0-9.]+)")re");
      std::smatch m;
      std::string head = text->substr(0, 600);
      if (std::regex_search(head, m, kSize)) s = {std::stod(m[1]), std::stod(m[2])};
    }
    return sizes_[key] = s;
  }
  Vec2 text(std::string_view utf8, const Rect& box, const TextStyle& style) override {
    if (utf8.empty() || !fonts_ || !fonts_->ready() || alpha_ <= 0.02) return {};
    int wrap = style.wrap && box.w > 0 ? static_cast<int>(box.w) : 0;
    auto lines = fonts_->layout(utf8, style.size, wrap);
    double line_h = fonts_->line_height(style.size);
    TTF_Font* font = fonts_->font(style.size);
    // Without a font to ask, four fifths of the line height stands for the ascent.
    double ascent = font ? TTF_FontAscent(font) : line_h * 0.8;
    double widest = 0.0;
    for (auto& l : lines) widest = std::max(widest, static_cast<double>(l.width));
    double total = line_h * static_cast<double>(lines.size());
    double y = box.y;
    // Two lines of 30 in a box 100 high move down by 20 when centred and by 40 when set to the
    // bottom. Text taller than its box gets a negative shift and sticks out.
    if (box.h > 0 && style.valign == 1) y += (box.h - total) * 0.5;
    if (box.h > 0 && style.valign == 2) y += box.h - total;
    double o = style.outline.a > 0 ? style.outline_width : 0;
    Rect ink;
    for (auto& l : lines) {
      double x = box.x, area = box.w > 0 ? box.w : widest;
      if (style.align == 1) x += (area - l.width) * 0.5;
      if (style.align == 2) x += area - l.width;
      // The letters' own height, from the glyphs' outlines about the baseline.
      int top = 0, bottom = 0;
      bool any = false;
      for (uint32_t cp : utf8::decode(l.text)) {
        int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
        // Glyphs without height, such as spaces, and those the font cannot measure leave the ink
        // bounds alone.
        if (!font || TTF_GlyphMetrics32(font, cp, &minx, &maxx, &miny, &maxy, &advance) != 0 || maxy <= miny) continue;
        // The first glyph sets both limits instead of being compared with zero, otherwise a line
        // of dashes would appear to reach down to the baseline.
        top = any ? std::max(top, maxy) : maxy;
        bottom = any ? std::min(bottom, miny) : miny;
        any = true;
      }
      double baseline = y + ascent;
      // Glyph heights count upwards from the baseline while y grows downwards. With the baseline
      // at 50, top 20, bottom -5 and an outline of 2, the ink starts at 28 and is 29 high.
      if (any && l.width > 0)
        ink = unite(ink, {x - o, baseline - top - o, l.width + 2 * o, static_cast<double>(top - bottom) + 2 * o});
      y += line_h;
    }
    // A box without a width or height takes the size of the text, so the width check has something
    // real to compare with.
    Rect laid = box;
    if (laid.w <= 0) laid.w = widest;
    if (laid.h <= 0) laid.h = total;
    out_->text_boxes.push_back({to_field(laid), style});
    out_->inks.push_back(to_field(ink));
    // The outline is scaled like the text, by the horizontal factor of the transform, since the
    // checks work in field pixels.
    out_->outlines.push_back(o * std::abs(xf_.a));
    out_->strings.emplace_back(utf8);
    return {widest, total};
  }
  Vec2 measure_text(std::string_view utf8, const TextStyle& style, double wrap_width) override {
    if (!fonts_ || !fonts_->ready()) return {};
    auto lines = fonts_->layout(utf8, style.size, static_cast<int>(wrap_width));
    double w = 0;
    for (auto& l : lines) w = std::max(w, static_cast<double>(l.width));
    return {w, fonts_->line_height(style.size) * static_cast<double>(lines.size())};
  }
  void push_clip(const Rect& r) override {
    Rect f = to_field(r);
    // Each clip is cut by the one around it when pushed, so popping brings the outer clip back
    // unchanged.
    clips_.push_back(clips_.empty() ? f : intersect(clips_.back(), f));
  }
  void pop_clip() override {
    if (!clips_.empty()) clips_.pop_back();
  }

 private:
  // May be null, in which case text is neither recorded nor measured.
  FontLibrary* fonts_;
  const AssetLocator* assets_;
  Transform2D xf_;
  double alpha_ = 1.0;
  Drawn* out_ = nullptr;
  std::vector<Rect> clips_;
  std::map<std::string, Vec2> sizes_;
};

struct Item {
  Node2D* node;
  int layer;
  int z;
  size_t seq;
  int parent;  // index into the items, -1 for none
  Transform2D xf;
  Color modulate;
  std::optional<Rect> clip;  // inherited from an ancestor's draw
};

// Adds a node before its children, so a parent's index is always smaller than its child's; the
// drawing loop and the plate search depend on that. Plain nodes add no item but still pass
// transform, colour and layer on.
void collect(Node* n, const Transform2D& xf, const Color& mod, int z, int layer, int parent,
             std::vector<Item>& items) {
  if (!n->visible()) return;
  Transform2D t = xf;
  Color c = mod;
  int gz = z;
  if (auto* cl = dynamic_cast<CanvasLayer*>(n)) layer = cl->layer();
  if (auto* n2 = dynamic_cast<Node2D*>(n)) {
    t = xf * n2->transform();
    c = mod * n2->modulate();
    // Under a parent at z 2, a child with index 3 lands at 5 when relative and at 3 when not.
    gz = n2->z_as_relative() ? z + n2->z_index() : n2->z_index();
    // Dropping a nearly transparent node drops its descendants too, as they inherit its alpha.
    if (c.a <= 0.02) return;
    items.push_back({n2, layer, gz, items.size(), parent, t, c, std::nullopt});
    parent = static_cast<int>(items.size() - 1);
  }
  for (auto& child : n->children()) collect(child.get(), t, c, gz, layer, parent, items);
}

// Maps two opposite corners only, which fits transforms that move, scale or mirror, but not turned
// ones.
Rect canvas_rect(const Transform2D& xf, Vec2 size) {
  Vec2 o = xf.apply({0, 0}), e = xf.apply({size.x, size.y});
  return {std::min(o.x, e.x), std::min(o.y, e.y), std::abs(e.x - o.x), std::abs(e.y - o.y)};
}

// Starts at the parent, so a node is not its own ancestor, and callers test for the same node
// separately.
bool is_ancestor(const Node* a, const Node* of) {
  for (const Node* p = of ? of->parent() : nullptr; p; p = p->parent())
    if (p == a) return true;
  return false;
}

// Plates and frames wear the game's outline (5 to 8 px) inside their edge; letters keep clear of
// it, with more room at the sides, where a line that fills the plate reads as running into it.
constexpr double kBorderX = 16.0;
constexpr double kBorderY = 8.0;

constexpr double kBadgeGap = 8.0;

// Small rectangles can come out with negative sizes: a plate 30 wide inset by 16 a side has width
// -2, and no letters fit inside it.
Rect inset(const Rect& r, double x, double y) { return {r.x + x, r.y + y, r.w - 2 * x, r.h - 2 * y}; }

}  // namespace

// Rounds to whole pixels, so rectangles that differ by a fraction can print alike.
std::string describe(const Rect& r) {
  return fmt::format("{{{:.0f}, {:.0f}, {:.0f} x {:.0f}}}", r.x, r.y, r.w, r.h);
}

// The shared area must exceed the slack in both directions, so a long but thin contact does not
// count.
bool LayoutCheck::overlaps(const Rect& a, const Rect& b, double slack) {
  Rect i = intersect(a, b);
  return i.w > slack && i.h > slack;
}

bool LayoutCheck::inside(const Rect& inner, const Rect& outer, double slack) {
  return inner.x >= outer.x - slack && inner.y >= outer.y - slack && inner.right() <= outer.right() + slack &&
         inner.bottom() <= outer.bottom() + slack;
}

LayoutCheck::LayoutCheck(SceneTree& tree, Context& context) {
  std::vector<Item> items;
  collect(tree.root(), Transform2D{}, Color{}, 0, 0, -1, items);
  std::vector<size_t> order(items.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Equal layer and z keep the order of the tree, which is why the sort has to be stable: later
  // siblings end up on top.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return items[a].layer != items[b].layer ? items[a].layer < items[b].layer : items[a].z < items[b].z;
  });
  RecordingCanvas canvas(context.find<FontLibrary>(), context.find<AssetLocator>());
  // Sized in full before drawing, because the canvas keeps a pointer to one element while a node
  // draws.
  std::vector<Drawn> drawn(items.size());
  // Parents draw before their children in the tree's order, so clips pass down by index.
  for (size_t i = 0; i < items.size(); ++i) {
    Item& it = items[i];
    if (it.parent >= 0) {
      const Item& p = items[static_cast<size_t>(it.parent)];
      std::optional<Rect> from = drawn[static_cast<size_t>(it.parent)].clip;
      // A child is limited both by the clip its parent inherited and by the one its parent left
      // pushed; with only one of them, that one applies.
      it.clip = from ? (p.clip ? intersect(*p.clip, *from) : *from) : p.clip;
    }
    canvas.begin(it.xf, it.modulate, &drawn[i]);
    it.node->draw(canvas);
    drawn[i].clip = canvas.left_clip();
  }

  // Larger ranks are painted later. All texts, covers and marks of a node share its rank.
  size_t rank = 0;
  for (size_t i : order) {
    const Item& it = items[i];
    Drawn& d = drawn[i];
    ++rank;
    for (size_t k = 0; k < d.inks.size(); ++k) {
      Text t;
      t.node = it.node;
      t.order = rank;
      t.box = d.text_boxes[k].first;
      t.ink = d.inks[k];
      t.outline = d.outlines[k];
      if (it.clip) {
        Rect shown = intersect(t.ink, *it.clip);
        if (shown.w <= 0) continue;  // scrolled out of its list
        // The box shrinks with the visible ink, otherwise a half-scrolled line would be reported
        // for the list's cut.
        if (!(shown == t.ink)) t.box = shown;  // part of a scrolling list: the list cuts it
        t.ink = shown;
      }
      t.where = fmt::format("{} '{}'", path_of(it.node), d.strings[k]);
      // The plate: what this node drew itself, else the nearest ancestor that drew something, or
      // an ancestor's "Plate" / "Picture" / "Frame" child.
      if (auto* c = dynamic_cast<const Control*>(it.node))
        t.plate = canvas_rect(it.xf, c->size());
      else if (d.own.w > 0)
        t.plate = d.own;
      // Climbs until a plate is found. An ancestor that drew text itself does not qualify, and
      // then its named children are tried; one of those must overlap the text's box and not be an
      // ancestor of the text.
      for (int p = it.parent; t.plate.w <= 0 && p >= 0; p = items[static_cast<size_t>(p)].parent) {
        const Drawn& pd = drawn[static_cast<size_t>(p)];
        if (pd.own.w > 0 && pd.inks.empty()) {
          t.plate = pd.own;
          break;
        }
        // Children are stored after their parent, so the search can begin just behind it.
        for (size_t j = static_cast<size_t>(p) + 1; j < items.size(); ++j) {
          if (items[j].parent != p) continue;
          const std::string& name = items[j].node->name();
          if ((name == "Plate" || name == "Picture" || name == "Frame") && drawn[j].own.w > 0 &&
              drawn[j].inks.empty() && !is_ancestor(it.node, items[j].node) &&
              overlaps(drawn[j].own, t.box, 0.0)) {
            t.plate = drawn[j].own;
            break;
          }
        }
      }
      all_.push_back(std::move(t));
    }
    const std::string& name = it.node->name();
    bool badge = name.size() >= 5 && (name.ends_with("Badge") || name == "CurrentMark" || name == "HostMark");
    if (badge && d.own.w > 0) marks_.push_back({d.own, it.node, rank, false});
    if (auto* b = dynamic_cast<const BaseButton*>(it.node))
      buttons_.push_back({canvas_rect(it.xf, b->size()), it.node, rank, false});
    // Solid pieces are joined, so a node that covers the screen with two half-screen fills counts
    // as a veil although neither does alone.
    Rect solid_bounds;
    for (const Rect& s : d.solid) {
      covers_.push_back({s, it.node, rank, false});
      solid_bounds = unite(solid_bounds, s);
    }
    if (solid_bounds.x <= 1 && solid_bounds.y <= 1 && solid_bounds.right() >= Control::kFieldWidth - 1 &&
        solid_bounds.bottom() >= Control::kFieldHeight - 1)
      d.veil = true;
    if (d.veil) covers_.push_back({{0, 0, Control::kFieldWidth, Control::kFieldHeight}, it.node, rank, true});
  }
  // A text is set aside when a later veil, or one later cover holding all its ink, lies over it.
  // Covers by its own node or its ancestors are ignored, and a partly covered text stays in front
  // to be reported as cut.
  for (const Text& t : all_) {
    bool behind = false;
    for (const Cover& c : covers_) {
      if (c.order <= t.order || c.node == t.node || is_ancestor(c.node, t.node)) continue;
      if (c.full_screen_shade || inside(t.ink, c.rect, 0.0)) {
        behind = true;
        break;
      }
    }
    if (!behind) front_.push_back(t);
  }
}

// Compares the end of the path, before the quoted words, and returns the match painted first.
// "Title" would also match "SubTitle", so a longer suffix is more exact. The pointer is good as
// long as this object lives.
const LayoutCheck::Text* LayoutCheck::find(const std::string& suffix) const {
  for (const Text& t : front_) {
    std::string path = t.where.substr(0, t.where.find(" '"));
    if (path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
      return &t;
  }
  return nullptr;
}

// Returns one message per finding, and an empty list when nothing is found. A text wider than its
// box is not also tested against its plate.
std::vector<std::string> LayoutCheck::faults() const {
  std::vector<std::string> out;
  for (const Text& t : front_) {
    // A line wider than the box it was laid out in runs into its neighbours (the letters' own
    // height may pass a tight box: boxes do not cut, plates and borders do).
    if (t.ink.x < t.box.x - t.outline - 2.0 || t.ink.right() > t.box.right() + t.outline + 2.0)
      out.push_back(fmt::format("{}: letters {} wider than their box {}", t.where, describe(t.ink), describe(t.box)));
    else if (t.plate.w > 0 && !inside(t.ink, inset(t.plate, kBorderX, kBorderY), 0.0))
      out.push_back(fmt::format("{}: letters {} leave their plate {}", t.where, describe(t.ink), describe(t.plate)));
  }
  // Starts the second index after the first, so each pair is reported once and no text is compared
  // with itself.
  for (size_t i = 0; i < front_.size(); ++i)
    for (size_t j = i + 1; j < front_.size(); ++j)
      if (overlaps(front_[i].ink, front_[j].ink))
        out.push_back(fmt::format("{} and {} overlap: {} and {}", front_[i].where, front_[j].where,
                                  describe(front_[i].ink), describe(front_[j].ink)));
  for (const Text& t : front_)
    for (const Cover& c : covers_) {
      if (c.full_screen_shade || c.order <= t.order || c.node == t.node || is_ancestor(c.node, t.node) ||
          is_ancestor(t.node, c.node))
        continue;
      // Up to 4 px of contact in either direction is tolerated.
      if (overlaps(t.ink, c.rect, 4.0) && !inside(t.ink, c.rect, 0.0))
        out.push_back(fmt::format("{}: cut by {} drawn over {}", t.where, path_of(c.node), describe(intersect(t.ink, c.rect))));
    }
  // A badge keeps clear of the buttons beside it and of other words.
  for (const Cover& m : marks_) {
    for (const Cover& b : buttons_) {
      if (is_ancestor(m.node, b.node) || is_ancestor(b.node, m.node)) continue;
      // A badge ending at x 100 is widened to 108: a button starting at 105 is too close, one
      // starting at 108 only touches and passes.
      Rect around{m.rect.x - kBadgeGap, m.rect.y - kBadgeGap, m.rect.w + 2 * kBadgeGap, m.rect.h + 2 * kBadgeGap};
      if (overlaps(around, b.rect, 0.0))
        out.push_back(fmt::format("{} {} is closer than {:.0f} px to {} {}", path_of(m.node), describe(m.rect), kBadgeGap,
                                  path_of(b.node), describe(b.rect)));
    }
    for (const Text& t : front_)
      if (t.node != m.node && !is_ancestor(m.node, t.node) && !is_ancestor(t.node, m.node) && overlaps(m.rect, t.ink))
        out.push_back(fmt::format("{} {} covers {}", path_of(m.node), describe(m.rect), t.where));
  }
  return out;
}

}  // namespace zk::test
