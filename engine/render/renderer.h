#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/canvas.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Rect;

namespace zk {

class AssetLocator;
class Context;
class FontLibrary;
class Node;
class Node2D;
class SceneTree;

// Draws the scene tree with SDL2 into a frame of the 2560 x 1440 field (times the render scale),
// then presents it letterboxed into the window. Nodes draw in order of layer (CanvasLayer), then
// z-index, then tree order; invisible branches are skipped. SVG pictures are rasterised at the
// size they are shown and cached; text through SDL2_ttf, cached per line and style.
//
// The frame is kept from one draw to the next: what every node draws is recorded first, and only
// the parts of the frame where a node's drawing, place or order changed are drawn again (from the
// clear colour up, cut to those parts). Pictures and text lines are kept within a memory budget,
// least recently shown first out, and a new scene frees what only the old one showed.
//
// Also the game's FrameCapture: save_png writes the last frame as drawn at scale 1 (so
// screenshots do not depend on the window), scaled with bilinear filtering.
class Renderer : public Canvas, public FrameCapture {
 public:
  static constexpr int kFieldWidth = 2560;
  static constexpr int kFieldHeight = 1440;

  // Uses the context's AssetLocator and FontLibrary (created in the context if absent).
  Renderer(SDL_Renderer* sdl, Context& context);
  ~Renderer() override;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Pixels of the frame per field pixel; pictures and text are rasterised for it. 1 = a
  // 2560 x 1440 frame. Changing it re-rasterises what is shown next.
  void set_render_scale(double scale);
  double render_scale() const { return scale_; }
  // Picks the render scale for a window whose drawable area is w x h pixels. The frame is shown
  // in that area, at (x, y) of the renderer's output: a window may show only part of what SDL
  // takes for its output (a full-screen request nobody carried out).
  void fit_output(int w, int h, int x = 0, int y = 0);
  // Where the frame goes in a w x h output: centred, aspect kept, whole pixels.
  static Rect letterbox_rect(int w, int h);
  void set_clear_color(Color c) { clear_ = c; }

  // Emits the tree's pre_draw, then draws its nodes into the frame.
  void draw_tree(SceneTree& tree);
  // Draws the nodes under `root` into the frame (no pre_draw).
  void draw_nodes(Node* root);
  // Copies the frame letterboxed into the renderer's output and presents it.
  void present();

  // Rasterises these pictures now (in parallel) so the first frame showing them does not wait.
  void preload(const std::vector<std::string>& asset_paths);
  // Waits for the pictures the workers are making ahead and takes them in.
  void finish_ahead();
  // Draws the next frame whole (after the renderer lost its targets' contents).
  void invalidate();
  // Bytes held by cached pictures and text lines.
  size_t texture_bytes() const;

  // The frame (at scale 1) as 8-bit RGBA rows, top row first. Empty on failure.
  std::vector<uint8_t> read_frame(int& width, int& height);
  bool save_png(const std::string& path, int width, int height) override;
  // The window's frame as it was last drawn, at its own scale.
  std::vector<uint8_t> read_shown_frame(int& width, int& height);
  // What the window shows now (the renderer's output, bars included).
  std::vector<uint8_t> read_window(int& width, int& height);

  // Whether pictures keep premultiplied alpha (a custom blend mode) or are un-premultiplied
  // on the CPU (the software renderer).
  bool premultiplied_blend() const { return premultiplied_; }

  struct Stats {
    uint64_t pictures_rasterised = 0;
    uint64_t text_lines_rendered = 0;
    uint64_t pictures_made_ahead = 0;  // turned rasters made by the workers, taken in
    uint64_t draw_calls = 0;  // in the last frame
    size_t regions_drawn = 0;  // parts of the last frame drawn again
    bool full_redraw = false;  // whether the last frame was drawn whole
    double drawn_share = 0.0;  // of the last frame's pixels
    size_t base_items = 0;     // leading nodes drawn from the kept backdrop
  };
  const Stats& stats() const { return stats_; }

  // --- Canvas ---------------------------------------------------------------------------
  void fill_rect(const Rect& r, const Color& c) override;
  void stroke_rect(const Rect& r, const Color& c, double width) override;
  void fill_circle(Vec2 center, double radius, const Color& c) override;
  void line(Vec2 a, Vec2 b, const Color& c, double width) override;
  void picture(std::string_view asset_path, const Rect& dest, const Color& tint) override;
  Vec2 picture_size(std::string_view asset_path) override;
  Vec2 text(std::string_view utf8, const Rect& box, const TextStyle& style) override;
  Vec2 measure_text(std::string_view utf8, const TextStyle& style, double wrap_width) override;
  void picture_flipped(std::string_view asset_path, const Rect& dest, const Color& tint,
                       bool flip_x, bool flip_y) override;
  void picture_region(std::string_view asset_path, const Rect& source, const Rect& dest,
                      const Color& tint) override;
  void fill_triangle(Vec2 a, Vec2 b, Vec2 c, const Color& color) override;
  void fill_polygon(const Vec2* points, int count, const Color& c) override;
  void push_clip(const Rect& local_rect) override;
  void pop_clip() override;
  // Cached by path and modification time; a missing or broken file is logged once.
  bool image_file(const std::string& absolute_png_path, const Rect& dest, const Color& tint) override;

 private:
  struct Impl;
  void draw_at(Node* root, double scale);
  void preload_branch(Node* root, double scale);
  // A picture wanted at `scale` frame pixels per picture pixel (0: the frame's scale),
  // mirrored by `mirror` (bit 1 left to right, bit 2 top to bottom), of that very size if `exact`.
  struct RasterWant {
    std::string path;
    double scale = 0.0;
    int mirror = 0;
    bool exact = false;
  };
  void rasterise_all(const std::vector<RasterWant>& wanted);
  // Queues the turned rasters a sprite below `turner` (or the turner itself) will want over the
  // turner's range: `view_above` takes the turner's parent's space to frame pixels, `xf` the
  // sprite's.
  void plan_ahead(Node* sprite, const Node2D& turner, const Transform2D& view_above, const Transform2D& xf);
  void trim_to_budget();
  // Copies `source` of a texture into the frame at x, y, w x h (frame pixels), mirrored by `flip`.
  void blit(SDL_Texture* tex, const SDL_Rect& source, double x, double y, double w, double h,
            int flip, double slack = 0.0);
  // Frees pictures and text lines not shown since `since_frame`.
  void drop_unused(uint64_t since_frame);
  std::unique_ptr<Impl> impl_;
  double scale_ = 1.0;
  Color clear_{0.0, 0.0, 0.0, 1.0};
  bool premultiplied_ = false;
  Stats stats_;
};

// Scales 8-bit RGBA pixels with bilinear filtering and writes a PNG atomically (a temporary file
// renamed into place). width/height 0 = unscaled. Logs and returns false on failure.
bool write_png_scaled(const uint8_t* rgba, int width, int height, const std::string& path,
                      int out_width, int out_height);

}  // namespace zk
