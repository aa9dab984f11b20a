#pragma once

#include <string>
#include <string_view>

#include "engine/core/math.h"

namespace zk {

// What a node's draw() may do. Coordinates are the node's local ones: the renderer has already
// applied the node's global transform (position, rotation, scale, mirroring) and opacity.
// Implemented by the SDL renderer; tests may implement it to record calls.
class Canvas {
 public:
  virtual ~Canvas() = default;

  virtual void fill_rect(const Rect& r, const Color& c) = 0;
  virtual void stroke_rect(const Rect& r, const Color& c, double width) = 0;
  virtual void fill_circle(Vec2 center, double radius, const Color& c) = 0;
  virtual void line(Vec2 a, Vec2 b, const Color& c, double width) = 0;
  // Draws an SVG picture (a path under asset/, e.g. "actor/bear_idle_0.svg") with its top-left at
  // `dest.x, dest.y` scaled to `dest.w x dest.h` (0 = the picture's own size), tinted by `tint`.
  virtual void picture(std::string_view asset_path, const Rect& dest, const Color& tint) = 0;
  // Natural size of a picture in field pixels ({0,0} if missing).
  virtual Vec2 picture_size(std::string_view asset_path) = 0;

  struct TextStyle {
    int size = 40;
    Color color;
    // 0 = left, 1 = centre, 2 = right, within `box.w` (when box.w > 0).
    int align = 0;
    bool wrap = false;
    Color outline{0, 0, 0, 0};  // outline colour; alpha 0 = none
    int outline_width = 0;
    // Characters shown from the start (-1 = all); the hidden rest still takes its place.
    int visible_characters = -1;
    // 0 = top, 1 = centre, 2 = bottom, within `box.h` (when box.h > 0).
    int valign = 0;
  };
  // Draws UTF-8 text in the box; returns the size it took.
  virtual Vec2 text(std::string_view utf8, const Rect& box, const TextStyle& style) = 0;
  virtual Vec2 measure_text(std::string_view utf8, const TextStyle& style, double wrap_width) = 0;

  // Draws a picture mirrored horizontally and/or vertically within `dest`.
  virtual void picture_flipped(std::string_view asset_path, const Rect& dest, const Color& tint,
                               bool flip_x, bool flip_y) {
    (void)flip_x;
    (void)flip_y;
    picture(asset_path, dest, tint);
  }
  // Draws the part `source` (in the picture's own pixels) of a picture into `dest`.
  virtual void picture_region(std::string_view asset_path, const Rect& source, const Rect& dest,
                              const Color& tint) {
    (void)source;
    picture(asset_path, dest, tint);
  }
  virtual void fill_polygon(const Vec2* points, int count, const Color& c) {
    for (int i = 1; i + 1 < count; ++i) fill_triangle(points[0], points[i], points[i + 1], c);
  }
  virtual void fill_triangle(Vec2 a, Vec2 b, Vec2 c, const Color& color) {
    (void)a;
    (void)b;
    (void)c;
    (void)color;
  }

  // Cuts what is drawn next to `local_rect` (axis-aligned in the frame: a rotated node clips to
  // the rectangle's bounds). Nested clips intersect. A clip still pushed when draw() returns
  // also cuts the node's descendants drawn after it (not those put below it by a lower layer or
  // z-index), and is popped after them; a descendant cannot pop its ancestors' clips.
  virtual void push_clip(const Rect& local_rect) { (void)local_rect; }
  virtual void pop_clip() {}
  // Draws a PNG file from outside asset/ (e.g. a saved game's snapshot) into `dest`, tinted.
  // Only for files the game itself names. False when the file cannot be shown.
  virtual bool image_file(const std::string& absolute_png_path, const Rect& dest, const Color& tint) {
    (void)absolute_png_path;
    (void)dest;
    (void)tint;
    return false;
  }
};

// Captures the frame as shown and writes it, scaled, as a PNG. Provided through the context by the
// renderer; absent in a headless run that draws nothing.
class FrameCapture {
 public:
  virtual ~FrameCapture() = default;
  // Writes the last composed frame scaled to width x height (0 = full size); false on failure.
  virtual bool save_png(const std::string& path, int width, int height) = 0;
};

}  // namespace zk
