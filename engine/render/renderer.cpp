#include "engine/render/renderer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>
#include <stb/stb_image_resize.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/context.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/node2d.h"
#include "engine/core/scene_tree.h"
#include "engine/render/animated_sprite.h"
#include "engine/render/asset_locator.h"
#include "engine/render/camera.h"
#include "engine/render/svg_raster.h"
#include "engine/render/turned_raster.h"
#include "engine/text/font_library.h"
#include "engine/text/utf8.h"

namespace zk {

namespace {

constexpr uint64_t kPictureKeepFrames = 1800;  // unused raster sizes are dropped after this
constexpr uint64_t kTextKeepFrames = 300;
// A scale step's raster of a picture that has one of its own size (software renderer).
constexpr uint64_t kSteppedKeepFrames = 60;
// Pictures and text lines kept as textures, in bytes; the least recently shown go first.
constexpr size_t kTextureBudgetBytes = size_t{36} << 20;
// Beyond the budget, what was shown in the last few seconds is kept all the same (up to a
// ceiling): a sway or an animation cycles through its pictures, and a budget smaller than one
// cycle would have every one of them rasterised again each time round, the least recently shown
// first out being the next one wanted.
constexpr uint64_t kWorkingSetFrames = 600;
constexpr size_t kTextureCeilingBytes = size_t{256} << 20;
// More separate regions to redraw than this, or more than this share of the frame, and the
// whole frame is drawn again.
constexpr size_t kMaxDirtyRegions = 16;
constexpr double kFullRedrawShare = 0.6;

// Raster sizes come in steps of 2^(1/4) so a scale animation does not rasterise every frame.
int scale_bucket(double s) { return static_cast<int>(std::ceil(std::log2(std::max(s, 1e-3)) * 4.0 - 0.02)); }
double bucket_scale(int b) { return std::exp2(b / 4.0); }

Uint8 to8(double v) { return static_cast<Uint8>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); }

struct Texture {
  SDL_Texture* tex = nullptr;
  int w = 0;
  int h = 0;
  uint64_t used = 0;
  bool premultiplied = false;
  bool transient = false;  // made for a screenshot at another scale; dropped after it
  int origin_x = 0, origin_y = 0;  // a turned raster: its top-left from the picture's corner
  double scale = 0.0;      // raster pixels per picture pixel
  // A turned raster made ahead and not shown yet: it counts towards the turned rasters a
  // picture may have only once it is shown, as if it were made then.
  bool ahead = false;
  size_t bytes() const { return tex ? static_cast<size_t>(w) * static_cast<size_t>(h) * 4 : 0; }
};

struct Picture {
  std::string path;
  bool opened = false;   // its size is known, or that it cannot be shown
  bool missing = false;
  double w = 0.0, h = 0.0;
  uint64_t used = 0;
  // Parsed only while new sizes are rasterised: the parsed tree is larger than most rasters.
  std::unique_ptr<SvgDocument> doc;
  std::unordered_map<int, Texture> rasters;  // by raster key (scale bucket)
  // The software renderer resamples slowly: a picture shown at one size frame after frame gets
  // a raster of that very size, drawn pixel for pixel. The size it was last shown at (in steps
  // of 1/4096 octave), how many times running, and the size that has its own raster.
  int last_step = 0;
  int same_count = 0;
  int exact_step = kNoStep;
  static constexpr int kNoStep = 1 << 30;
  // The sweeps of turned rasters asked ahead already (scale step, mirroring and angle steps).
  std::vector<uint64_t> planned;
};

// Shown this many times running at one size, a picture is rasterised at that size.
constexpr int kSteadyShows = 3;
// Turned rasters a picture may have; what turns through more angles is turned by the renderer.
constexpr int kMaxTurnedRasters = 24;
// Angle steps of one sweep made ahead at most (only those shown count towards the rasters above).
constexpr int kMaxPlannedSteps = 48;
// Rasters made ahead taken in (uploaded) at the start of a frame at most.
constexpr size_t kAheadUploadsPerFrame = 12;
// Raster keys: scale buckets near 0, mirrored rasters in bits 22-23 (25-26 for exact sizes),
// exact sizes with bit 27, turned rasters with bit 29.
constexpr int kMirrorShift = 22;
constexpr int kExactBit = 1 << 27;
constexpr int kExactMirrorShift = 25;
int size_step(double scale) { return static_cast<int>(std::lround(std::log2(std::max(scale, 1e-6)) * 4096.0)); }

// What a node's draw() asked for, in its local coordinates, replayed when its part of the frame
// is drawn again.
enum class Op : uint8_t { kFillRect, kPolygon, kPicture, kText, kPushClip, kPopClip, kImageFile };

struct Command {
  Op op;
  Rect r1;  // the fill, the picture's source, the text box, the clip, the image file's place
  Rect r2;  // the picture's place
  Color color;
  uint32_t first = 0, count = 0;  // polygon points
  std::string str;                // picture, text or file path
  Canvas::TextStyle style;
  int64_t stamp = 0;  // the image file's modification time
  int key = 0;        // the raster a picture is drawn from
  // A picture copied pixel for pixel: where it lands in the frame and from where in its raster.
  // What it shows then depends on these alone, not on where exactly the node is.
  bool placed = false;
  SDL_Rect at{}, from{};
};

struct DrawItem {
  int layer;
  int z;
  uint32_t seq;
  int parent;  // seq of the nearest 2D ancestor, -1 for none
  Node2D* node;
  Transform2D xf;  // local -> field, then local -> frame pixels once recorded
  Color mod;
  bool camera;
  // The nearest node at or above it with a turn range, and that node's parent's transform
  // (local -> field): what it draws is made ahead for each angle of the range.
  const Node2D* turner = nullptr;
  Transform2D above;
  uint32_t cmd_begin = 0, cmd_end = 0;
  bool clipped = false;  // the clip inherited from ancestors, in frame pixels
  SDL_Rect clip{};
  SDL_Rect box{};  // frame pixels it may touch
  uint64_t hash = 0;
  // Draws something resampled, which a region's edge could shift: redrawn whole or not at all.
  bool whole = false;
};

// What a frame showed, item by item, so the next frame redraws only where something changed.
struct Shown {
  const Node* node;
  uint64_t hash;
  SDL_Rect box;
};

// A see-through fill of one colour over the whole frame, on top of everything (a fade): kept
// out of the frame and laid over it where it is shown, so what is under it is not drawn again
// for each step of the fade. Each channel becomes c * keep / 255 + add, as blending would.
struct Veil {
  bool on = false;
  Uint8 keep = 255;
  Uint8 add[3] = {0, 0, 0};
  bool operator==(const Veil& o) const {
    return on == o.on && (!on || (keep == o.keep && add[0] == o.add[0] && add[1] == o.add[1] && add[2] == o.add[2]));
  }
  void apply(std::vector<uint8_t>& rgba) const {
    if (!on) return;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
      for (size_t c = 0; c < 3; ++c) rgba[i + c] = static_cast<uint8_t>(rgba[i + c] * keep / 255 + add[c]);
  }
};

// A texture the tree is drawn into, with what it holds.
struct Target {
  SDL_Texture* tex = nullptr;
  int w = 0, h = 0;
  double scale = 0.0;
  bool valid = false;  // holds the frame described by `shown`
  Color clear;
  std::vector<Shown> shown;
  Veil veil;  // laid over what `tex` holds
  // The leading items that have not changed for a while (the backdrop, mostly), drawn once over
  // the clear colour into an opaque copy that redrawn regions start from.
  SDL_Texture* base = nullptr;
  std::vector<Shown> base_shown;
  size_t candidate = 0;  // leading items unchanged since the frame before
  int candidate_frames = 0;
  // When nodes last changed: those that changed lately are kept out of the base, so it lasts.
  std::unordered_map<const Node*, uint64_t> changed;
  void destroy() {
    if (tex) SDL_DestroyTexture(tex);
    if (base) SDL_DestroyTexture(base);
    *this = Target{};
  }
};

bool same(const Shown& a, const Shown& b) {
  return a.node == b.node && a.hash == b.hash && SDL_RectEquals(&a.box, &b.box);
}

// Frames the leading items must stay unchanged before they are drawn into the base.
constexpr int kBaseAfterFrames = 20;
// A node that changed within this many frames is likely to change again.
constexpr uint64_t kChangedLately = 120;

struct Hasher {
  uint64_t h = 1469598103934665603ull;
  void bytes(const void* p, size_t n) {
    auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  template <class T>
  void pod(const T& v) {
    bytes(&v, sizeof v);
  }
  void str(std::string_view s) {
    pod(s.size());
    bytes(s.data(), s.size());
  }
  void rect(const Rect& r) {
    pod(r.x), pod(r.y), pod(r.w), pod(r.h);
  }
  void color(const Color& c) {
    pod(c.r), pod(c.g), pod(c.b), pod(c.a);
  }
};

void replay(Canvas& canvas, const Command& c, const std::vector<Vec2>& points) {
  switch (c.op) {
    case Op::kFillRect:
      canvas.fill_rect(c.r1, c.color);
      break;
    case Op::kPolygon:
      canvas.fill_polygon(points.data() + c.first, static_cast<int>(c.count), c.color);
      break;
    case Op::kPicture:
      canvas.picture_region(c.str, c.r1, c.r2, c.color);
      break;
    case Op::kText:
      canvas.text(c.str, c.r1, c.style);
      break;
    case Op::kPushClip:
      canvas.push_clip(c.r1);
      break;
    case Op::kPopClip:
      canvas.pop_clip();
      break;
    case Op::kImageFile:
      canvas.image_file(c.str, c.r1, c.color);
      break;
  }
}

// Gives freed memory back to the system, the rasterising workers' arenas included.
void release_free_memory() {
#ifndef __EMSCRIPTEN__
  malloc_trim(0);
#endif
}

bool empty(const SDL_Rect& r) { return r.w <= 0 || r.h <= 0; }

SDL_Rect intersect(const SDL_Rect& a, const SDL_Rect& b) {
  SDL_Rect out{};
  if (!SDL_IntersectRect(&a, &b, &out)) return SDL_Rect{0, 0, 0, 0};
  return out;
}

SDL_Rect unite(const SDL_Rect& a, const SDL_Rect& b) {
  if (empty(a)) return b;
  if (empty(b)) return a;
  SDL_Rect out{};
  SDL_UnionRect(&a, &b, &out);
  return out;
}

// The whole frame pixels a box of frame coordinates touches, with a pixel to spare for filtering.
SDL_Rect pixel_box(double minx, double miny, double maxx, double maxy) {
  auto px = [](double v) { return std::clamp(v, -1e6, 1e6); };
  int x0 = static_cast<int>(std::floor(px(minx))) - 1, y0 = static_cast<int>(std::floor(px(miny))) - 1;
  int x1 = static_cast<int>(std::ceil(px(maxx))) + 1, y1 = static_cast<int>(std::ceil(px(maxy))) + 1;
  return SDL_Rect{x0, y0, x1 - x0, y1 - y0};
}

double area(const SDL_Rect& r) { return empty(r) ? 0.0 : static_cast<double>(r.w) * r.h; }

// Adds a region to redraw, merged with those it touches or nearly touches. When `tight`, two
// that overlap stay apart where one rectangle round both would cover much more than they do
// (things side by side, a diagonal apart): the pixels they share are drawn twice instead.
void add_region(std::vector<SDL_Rect>& regions, SDL_Rect r, bool tight) {
  if (empty(r)) return;
  for (bool merged = true; merged;) {
    merged = false;
    SDL_Rect grown{r.x - 16, r.y - 16, r.w + 32, r.h + 32};
    for (size_t i = 0; i < regions.size(); ++i) {
      if (SDL_HasIntersection(&grown, &regions[i])) {
        if (tight) {
          double covered = area(r) + area(regions[i]) - area(intersect(r, regions[i]));
          if (area(unite(r, regions[i])) > 1.25 * covered + 4096.0) continue;
        }
        r = unite(r, regions[i]);
        regions.erase(regions.begin() + static_cast<long>(i));
        merged = true;
        break;
      }
    }
  }
  regions.push_back(r);
}

// The clip a node leaves for its descendants, known once it has drawn.
struct ClipState {
  bool known = false;
  bool clipped = false;
  SDL_Rect rect{};
};

// A PNG from outside asset/, by path; reloaded when the file changes.
struct FileImage {
  SDL_Texture* tex = nullptr;
  int w = 0;
  int h = 0;
  bool failed = false;  // logged once; retried only when the file changes
  bool exists = false;
  std::filesystem::file_time_type mtime{};
  uint64_t used = 0;
};

constexpr int kMaxFileImageSide = 8192;
constexpr size_t kMaxFileImageBytes = size_t{64} << 20;

struct StringHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

}  // namespace

struct Renderer::Impl {
  SDL_Renderer* sdl;
  Context& context;
  AssetLocator* assets = nullptr;
  FontLibrary* fonts = nullptr;
  SDL_BlendMode premultiplied_mode = SDL_BLENDMODE_BLEND;
  Target frame;    // what the window shows
  Target capture;  // a screenshot at scale 1, freed once read
  int frame_w = 0, frame_h = 0;  // of the target being drawn
  Node* last_root = nullptr;
  Node* last_scene = nullptr;
  uint64_t frame_no = 1;
  uint64_t scene_frame = 0;  // the first frame of the current scene
  bool capturing = false;
  // The software renderer turns textures slowly: turned pictures are rasterised turned instead.
  bool turn_pictures = false;
  // The kept frame's pixels: the window's own where the software renderer copies it there (no
  // conversion at each present), else ARGB8888.
  Uint32 frame_format = SDL_PIXELFORMAT_ARGB8888;
  // Regions of the frame drawn since the last present (all of it when `unpresented_all`): the
  // software renderer sends only those to the window.
  std::vector<SDL_Rect> unpresented;
  bool unpresented_all = true;
  int partial_presents = 0;
  Veil presented_veil;  // laid over the frame the window shows
  int output_w = 0, output_h = 0;
  SDL_Rect fitted{0, 0, 0, 0};  // the area of the output the window shows (fit_output)
  double anchor = 1.0;  // scale of the frame being drawn: raster sizes are steps from it

  // Raster sizes are steps of 2^(1/4) from the frame's scale, so what is shown at its own size
  // is drawn pixel for pixel and a scale animation does not rasterise every frame. Screenshot
  // sizes are kept apart from the window's.
  int raster_key(double shown, double& raster_scale) const {
    int b = scale_bucket(shown / anchor);
    raster_scale = anchor * bucket_scale(b);
    return b + (capturing ? 1 << 20 : 0);
  }
  // The raster a picture shown at `shown` is drawn from: mirrored on the CPU by `mirror` (the
  // software renderer flips a texture by turning a copy of it), of its own size when `exact`.
  int key_for(double shown, int mirror, bool exact, double& raster_scale) const {
    int key = raster_key(shown, raster_scale) + (mirror << kMirrorShift);
    int step = size_step(shown);
    // Shown at a step's own size, the step's raster is drawn pixel for pixel already.
    if (!exact || size_step(raster_scale) == step) return key;
    raster_scale = std::exp2(step / 4096.0);
    return kExactBit | (mirror << kExactMirrorShift) | ((step + (1 << 20)) & 0x1fffff);
  }
  // Whether a picture shown at `shown` is drawn from a raster of that size (software renderer).
  bool exact_for(const Picture& p, double shown) const {
    return turn_pictures && !capturing && p.exact_step == size_step(shown);
  }

  // Recording: the primitives append to `commands` instead of drawing.
  bool recording = false;
  std::vector<Command> commands;
  std::vector<Vec2> points;
  SDL_Rect rec_box{};
  bool rec_whole = false;
  std::vector<SDL_Rect> regions;
  std::vector<SDL_Rect> changed_boxes;  // where items changed, before they become regions
  bool tight = true;                    // regions kept apart where one round them is wasteful
  std::unordered_map<const Node*, size_t> shown_index;

  // Current drawing state: local -> frame pixels, tint.
  Transform2D xf;
  Color mod;
  double px_scale = 1.0;  // frame pixels per local unit (geometric mean)

  std::unordered_map<std::string, Picture, StringHash, std::equal_to<>> pictures;
  std::unordered_map<std::string, Texture> texts;
  std::unordered_map<std::string, std::vector<std::pair<std::string, FontLibrary::Line>>> layouts;
  std::vector<DrawItem> items;
  std::vector<SDL_Vertex> verts;
  std::vector<Vec2> verts_scratch;

  // Clips in frame pixels; each entry is already intersected with those below it. Entries
  // below `clip_base` came from the node's ancestors and cannot be popped by it.
  std::vector<SDL_Rect> clips;
  size_t clip_base = 0;
  std::vector<ClipState> clip_out;  // by item seq
  std::unordered_map<std::string, FileImage> files;

  // The part of a tw x th raster that a picture's `src` (in picture pixels) is drawn from. A
  // raster mirrored already is copied as it is, from the mirrored place of the source.
  static SDL_Rect source_px(const Rect& src, double nw, double nh, int tw, int th, int mirror) {
    double sx = tw / nw, sy = th / nh;
    double sx0 = std::min(src.x, src.x + src.w), sy0 = std::min(src.y, src.y + src.h);
    SDL_Rect sr{static_cast<int>(std::lround(sx0 * sx)), static_cast<int>(std::lround(sy0 * sy)),
                static_cast<int>(std::lround(std::abs(src.w) * sx)),
                static_cast<int>(std::lround(std::abs(src.h) * sy))};
    if (mirror & 1) sr.x = tw - sr.x - sr.w;
    if (mirror & 2) sr.y = th - sr.y - sr.h;
    return sr;
  }
  // Whole frame pixels drawn by a primitive being recorded: cut to the clip and the frame.
  void touch_px(const SDL_Rect& px) {
    SDL_Rect r = intersect(px, SDL_Rect{0, 0, frame_w, frame_h});
    if (!clips.empty()) r = intersect(r, clips.back());
    rec_box = unite(rec_box, r);
  }
  // Frame pixels drawn by a primitive being recorded: cut to the clip and the frame.
  void touch(double minx, double miny, double maxx, double maxy) {
    SDL_Rect r = intersect(pixel_box(minx, miny, maxx, maxy), SDL_Rect{0, 0, frame_w, frame_h});
    if (!clips.empty()) r = intersect(r, clips.back());
    rec_box = unite(rec_box, r);
  }
  void touch_corners(const Vec2* c, int n) {
    double minx = c[0].x, maxx = c[0].x, miny = c[0].y, maxy = c[0].y;
    for (int i = 1; i < n; ++i) {
      minx = std::min(minx, c[i].x);
      maxx = std::max(maxx, c[i].x);
      miny = std::min(miny, c[i].y);
      maxy = std::max(maxy, c[i].y);
    }
    touch(minx, miny, maxx, maxy);
  }
  Command& record(Op op) {
    commands.push_back(Command{op, {}, {}, {}, 0, 0, {}, {}, 0, 0, false, {}, {}});
    return commands.back();
  }

  size_t texture_bytes() const {
    size_t n = 0;
    for (auto& [k, p] : pictures)
      for (auto& [b, t] : p.rasters) n += t.bytes();
    for (auto& [k, t] : texts) n += t.bytes();
    return n;
  }

  void apply_clip() {
    if (recording) return;
    if (clips.empty()) {
      SDL_RenderSetClipRect(sdl, nullptr);
      return;
    }
    SDL_Rect r = clips.back();
    // An empty clip shows nothing: a pixel off the frame stands for it.
    if (r.w <= 0 || r.h <= 0) r = SDL_Rect{-2, -2, 1, 1};
    SDL_RenderSetClipRect(sdl, &r);
  }

  // The clip an item inherits: what its nearest ancestor that has drawn left for it.
  const ClipState* inherited_clip(int parent) const {
    for (int p = parent; p >= 0; p = items_parent[static_cast<size_t>(p)])
      if (clip_out[static_cast<size_t>(p)].known) return &clip_out[static_cast<size_t>(p)];
    return nullptr;
  }
  std::vector<int> items_parent;  // by item seq

  Impl(SDL_Renderer* r, Context& c) : sdl(r), context(c) {}

  // How a whole picture drawn with the linear part (la, lb, lc, ld) from picture pixels to
  // frame pixels is rasterised turned: scale steps of 1/64 octave and angle steps `n` of `step`.
  struct TurnedStep {
    int key = 0;
    int si = 0;
    int n = 0;
    double step = 0.0;
    bool mirror = false;
  };
  static bool turned_step(const Picture& p, double la, double lb, double lc, double ld, TurnedStep& out);
  static int turned_key(bool mirror, int n, int si) {
    return (1 << 29) | (mirror ? 1 << 28 : 0) | ((n + 2048) << 12) | (si + 2048);
  }
  // Whether a whole picture drawn from `src` to `d` is drawn by (kx, ky) picture pixels each.
  static bool whole_picture(const Picture& p, const Rect& src, const Rect& d, double& kx, double& ky) {
    bool whole_x = (src.x == 0.0 && src.w == p.w) || (src.x == p.w && src.w == -p.w);
    if (!whole_x || src.y != 0.0 || src.h != p.h) return false;
    kx = d.w / src.w, ky = d.h / src.h;
    return true;
  }

  // Draws a turned picture from a raster made turned; false when it cannot (then the renderer
  // turns the texture).
  bool draw_turned(Picture& p, const Rect& src, const Rect& d, const Color& k, double a,
                   bool premultiplied, uint64_t& rasterised);

  // Turned rasters made ahead: while `planning`, a picture drawn is not recorded but its turned
  // rasters for the angles between `plan_low` and `plan_high` (local -> frame pixels at either
  // end of its turner's range) are queued for the workers.
  bool planning = false;
  Transform2D plan_low, plan_high;
  uint64_t generation = 0;  // of the scene the queued jobs are for
  TurnedRasterWorkers workers;
  void plan_turned(Picture& p, const Rect& src, const Rect& d, bool straight);
  // The frames of every animation of a sprite seen for the first time, at the size it shows
  // them, are queued for the workers (as a new scene's are rasterised at its start).
  std::unordered_set<const Node*> planned_sprites;
  void plan_frames(const AnimatedSprite& sprite, const Transform2D& xf, bool straight);
  // Takes in what the workers have finished: a few each frame, so that no frame uploads a whole
  // scene's worth; with a path, the one raster a frame is waiting for.
  void collect_ahead(size_t most = kAheadUploadsPerFrame, const std::string* path = nullptr, int key = 0);
  uint64_t made_ahead = 0;

  // Whether a picture has been opened, and can be shown.
  bool shown_before(std::string_view path) const {
    auto it = pictures.find(path);
    return it != pictures.end() && it->second.opened && !it->second.missing;
  }
  Picture& picture(std::string_view path) {
    auto it = pictures.find(path);
    if (it == pictures.end()) {
      it = pictures.emplace(std::string(path), Picture{}).first;
      it->second.path = path;
    }
    Picture& p = it->second;
    if (!p.opened) {
      p.opened = true;
      if (assets) p.doc = SvgDocument::open(assets->path(path));
      p.missing = !p.doc;
      if (p.doc) {
        p.w = p.doc->width();
        p.h = p.doc->height();
      }
    }
    return p;
  }

  SDL_Texture* upload(const SvgDocument::Image& img, bool premul) {
    if (img.pixels.empty()) return nullptr;
    SDL_Texture* t = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                       img.width, img.height);
    if (!t) {
      log("Renderer upload, failed: {}", SDL_GetError());
      return nullptr;
    }
    SDL_UpdateTexture(t, nullptr, img.pixels.data(), img.width * 4);
    SDL_SetTextureBlendMode(t, premul ? premultiplied_mode : SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
  }
};

bool Renderer::Impl::turned_step(const Picture& p, double la, double lb, double lc, double ld,
                                 TurnedStep& out) {
  double det = la * ld - lb * lc;
  double scale = std::sqrt(std::abs(det));
  bool mirror = det < 0.0;
  double eps = 1e-3 * scale;
  if (scale <= 0.0) return false;
  if (mirror ? (std::abs(la + ld) > eps || std::abs(lb - lc) > eps)
             : (std::abs(la - ld) > eps || std::abs(lb + lc) > eps))
    return false;
  double angle = mirror ? std::atan2(-lb, -la) : std::atan2(lb, la);
  // Scale steps of 1/64 octave, and turns in steps that move the picture's corners by about a
  // pixel (a quarter of a degree for large pictures, more for small ones): about as much as its
  // place, kept to whole pixels, moves when it slides.
  constexpr double kStep = M_PI / 720.0;
  int si = static_cast<int>(std::lround(std::log2(scale) * 64.0));
  if (std::abs(si) > 2000) return false;
  double radius = 0.5 * std::exp2(si / 64.0) * std::hypot(p.w, p.h);
  double step = kStep * std::clamp(std::round(1.0 / (std::max(radius, 1.0) * kStep)), 1.0, 8.0);
  int n = static_cast<int>(std::lround(angle / step));
  if (std::abs(n) > 2000) return false;
  out = TurnedStep{turned_key(mirror, n, si), si, n, step, mirror};
  return true;
}

void Renderer::Impl::plan_turned(Picture& p, const Rect& src, const Rect& d, bool straight) {
  double kx = 0.0, ky = 0.0;
  if (!whole_picture(p, src, d, kx, ky) || !assets) return;
  TurnedStep low, high;
  if (!turned_step(p, plan_low.a * kx, plan_low.b * kx, plan_low.c * ky, plan_low.d * ky, low) ||
      !turned_step(p, plan_high.a * kx, plan_high.b * kx, plan_high.c * ky, plan_high.d * ky, high) ||
      low.si != high.si || low.mirror != high.mirror)
    return;
  int n0 = std::min(low.n, high.n), n1 = std::max(low.n, high.n);
  if (n1 - n0 + 1 > kMaxPlannedSteps) return;
  uint64_t sweep = (static_cast<uint64_t>(low.si + 2048) << 40) | (static_cast<uint64_t>(low.mirror) << 39) |
                   (static_cast<uint64_t>(n0 + 2048) << 16) | static_cast<uint64_t>(n1 + 2048);
  if (std::find(p.planned.begin(), p.planned.end(), sweep) != p.planned.end()) return;
  p.planned.push_back(sweep);
  std::string file;
  for (int n = n0; n <= n1; ++n) {
    int key = turned_key(low.mirror, n, low.si);
    if (p.rasters.count(key)) continue;
    if (file.empty()) file = assets->path(p.path);
    TurnedRasterWorkers::Job job;
    job.path = p.path;
    job.file = file;
    job.key = key;
    job.scale = std::exp2(low.si / 64.0);
    job.turned = true;
    job.angle = n * low.step;
    job.mirror = low.mirror;
    job.straight_alpha = straight;
    job.generation = generation;
    workers.add(std::move(job));
  }
}

void Renderer::Impl::plan_frames(const AnimatedSprite& sprite, const Transform2D& xf, bool straight) {
  const SpriteFrames* f = sprite.frames();
  if (!f || !assets || sprite.size().x > 0.0 || xf.b != 0.0 || xf.c != 0.0) return;
  if (planned_sprites.size() > 8192) planned_sprites.clear();
  if (!planned_sprites.insert(&sprite).second) return;
  const double s = std::sqrt(std::abs(xf.a * xf.d));
  const int mirror = ((xf.a < 0.0) != sprite.flip_picture() ? 1 : 0) | ((xf.d < 0.0) != sprite.flip_v() ? 2 : 0);
  for (const auto& name : f->names()) {
    const auto* a = f->find(name);
    if (!a) continue;
    for (const std::string& frame : a->frames) {
      double raster_scale = 0.0;
      const int key = key_for(s * a->scale, mirror, false, raster_scale);
      if (auto it = pictures.find(frame); it != pictures.end()) {
        if (it->second.missing) continue;
        auto have = it->second.rasters.find(key);
        if (have != it->second.rasters.end() && have->second.scale == raster_scale) continue;
      }
      TurnedRasterWorkers::Job job;
      job.path = frame;
      job.file = assets->path(frame);
      job.key = key;
      job.scale = raster_scale;
      job.mirror_bits = mirror;
      job.straight_alpha = straight;
      job.generation = generation;
      workers.add(std::move(job));
    }
  }
}

void Renderer::Impl::collect_ahead(size_t most, const std::string* path, int key) {
  for (TurnedRasterWorkers::Done& done : workers.finished(most, path, key)) {
    if (done.job.generation != generation || done.out.image.pixels.empty()) continue;
    auto it = pictures.find(done.job.path);
    if (it == pictures.end()) {
      // A picture not opened here yet: the worker has read its size.
      it = pictures.emplace(done.job.path, Picture{}).first;
      it->second.path = done.job.path;
      it->second.opened = true;
      it->second.w = done.width;
      it->second.h = done.height;
    }
    if (!it->second.opened || it->second.missing || it->second.rasters.count(done.job.key)) continue;
    Texture t;
    t.tex = upload(done.out.image, !done.job.straight_alpha);
    if (!t.tex) continue;
    t.w = done.out.image.width;
    t.h = done.out.image.height;
    t.origin_x = done.out.origin_x;
    t.origin_y = done.out.origin_y;
    t.premultiplied = !done.job.straight_alpha;
    t.scale = done.job.scale;
    t.used = frame_no;
    t.ahead = done.job.turned;
    it->second.rasters.emplace(done.job.key, t);
    ++made_ahead;
  }
}

bool Renderer::Impl::draw_turned(Picture& p, const Rect& src, const Rect& d, const Color& k,
                                 double a, bool premultiplied, uint64_t& rasterised) {
  Impl& m = *this;
  // The whole picture, mirrored or not left to right, turned and scaled alike on both axes.
  double kx = 0.0, ky = 0.0;
  if (!whole_picture(p, src, d, kx, ky)) return false;
  TurnedStep ts;
  if (!turned_step(p, m.xf.a * kx, m.xf.b * kx, m.xf.c * ky, m.xf.d * ky, ts)) return false;
  const int key = ts.key;
  auto it = p.rasters.find(key);
  // A raster the workers are making, or were asked to: taken in once made (or made here).
  if (it == p.rasters.end() && !m.workers.take_or_wait(p.path, key)) {
    m.collect_ahead(1, &p.path, key);
    it = p.rasters.find(key);
  }
  // Something that spins all the way round is drawn turned by the renderer instead.
  auto too_many = [&] {
    int turned = 0;
    for (auto& [kk, t] : p.rasters) turned += ((kk >> 29) & 1) && !t.ahead;
    return turned >= kMaxTurnedRasters;
  };
  if (it != p.rasters.end() && it->second.ahead) {
    if (too_many()) return false;
    it->second.ahead = false;
  }
  if (it == p.rasters.end()) {
    if (too_many()) return false;
    if (!p.doc && m.assets) p.doc = SvgDocument::open(m.assets->path(p.path));
    if (!p.doc) return false;
    Texture t;
    TurnedImage made = rasterise_turned_cut(*p.doc, std::exp2(ts.si / 64.0), ts.n * ts.step, ts.mirror,
                                            !premultiplied);
    t.origin_x = made.origin_x;
    t.origin_y = made.origin_y;
    t.tex = m.upload(made.image, premultiplied);
    t.w = made.image.width;
    t.h = made.image.height;
    t.premultiplied = premultiplied;
    t.scale = std::exp2(ts.si / 64.0);
    ++rasterised;
    it = p.rasters.emplace(key, t).first;
  }
  Texture& t = it->second;
  t.used = m.frame_no;
  if (!t.tex) return true;
  if (t.premultiplied)
    SDL_SetTextureColorMod(t.tex, to8(k.r * a), to8(k.g * a), to8(k.b * a));
  else
    SDL_SetTextureColorMod(t.tex, to8(k.r), to8(k.g), to8(k.b));
  SDL_SetTextureAlphaMod(t.tex, to8(a));
  Vec2 corner = m.xf.apply({d.x - src.x * kx, d.y - src.y * ky});
  SDL_Rect dr{static_cast<int>(std::lround(corner.x)) + t.origin_x,
              static_cast<int>(std::lround(corner.y)) + t.origin_y, t.w, t.h};
  SDL_RenderCopy(m.sdl, t.tex, nullptr, &dr);
  return true;
}

Renderer::Renderer(SDL_Renderer* sdl, Context& context)
    : impl_(std::make_unique<Impl>(sdl, context)) {
  impl_->assets = context.find<AssetLocator>();
  if (!impl_->assets) impl_->assets = &context.emplace<AssetLocator>(AssetLocator::discover());
  impl_->fonts = context.find<FontLibrary>();
  if (!impl_->fonts) impl_->fonts = &context.emplace<FontLibrary>();
  // Cairo gives premultiplied pixels: blend them as such where the renderer allows a custom mode.
  SDL_BlendMode pm = SDL_ComposeCustomBlendMode(
      SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
      SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
  if (SDL_Texture* probe =
          SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1, 1)) {
    premultiplied_ = SDL_SetTextureBlendMode(probe, pm) == 0;
    SDL_DestroyTexture(probe);
  }
  if (premultiplied_) impl_->premultiplied_mode = pm;
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(sdl, &info);
  impl_->turn_pictures = info.name && std::strcmp(info.name, "software") == 0;
  if (SDL_Window* window = SDL_RenderGetWindow(sdl); window && impl_->turn_pictures) {
    const Uint32 f = SDL_GetWindowPixelFormat(window);
    // A 32-bit format without alpha: what an opaque frame needs, copied to the window as it is.
    if (f == SDL_PIXELFORMAT_RGB888 || f == SDL_PIXELFORMAT_BGR888) impl_->frame_format = f;
  }
  log("Renderer ready, {}, premultiplied blend: {}, frame pixels: {}", info.name ? info.name : "?", premultiplied_,
      SDL_GetPixelFormatName(impl_->frame_format));
}

Renderer::~Renderer() {
  for (auto& [k, p] : impl_->pictures)
    for (auto& [b, t] : p.rasters) SDL_DestroyTexture(t.tex);
  for (auto& [k, t] : impl_->texts) SDL_DestroyTexture(t.tex);
  for (auto& [k, f] : impl_->files)
    if (f.tex) SDL_DestroyTexture(f.tex);
  impl_->frame.destroy();
  impl_->capture.destroy();
}

void Renderer::finish_ahead() {
  impl_->workers.wait_idle();
  impl_->collect_ahead(SIZE_MAX);
  stats_.pictures_made_ahead = impl_->made_ahead;
}

void Renderer::invalidate() {
  impl_->frame.valid = false;
  impl_->unpresented_all = true;
}

size_t Renderer::texture_bytes() const {
  return impl_->texture_bytes();
}

void Renderer::set_render_scale(double scale) {
  scale_ = std::clamp(scale, 0.1, 4.0);
  if (!impl_->capturing) impl_->anchor = scale_;
}

void Renderer::fit_output(int w, int h, int x, int y) {
  impl_->fitted = {x, y, w, h};
  Rect box = letterbox_rect(w, h);
  if (box.w > 0) set_render_scale(box.w / kFieldWidth);
}

Rect Renderer::letterbox_rect(int w, int h) {
  if (w <= 0 || h <= 0) return {};
  double s = std::min(static_cast<double>(w) / kFieldWidth, static_cast<double>(h) / kFieldHeight);
  double bw = std::round(kFieldWidth * s), bh = std::round(kFieldHeight * s);
  return {std::floor((w - bw) / 2), std::floor((h - bh) / 2), bw, bh};
}

// --- Frame --------------------------------------------------------------------------------

void Renderer::draw_tree(SceneTree& tree) {
  tree.pre_draw.emit();
  Node* scene = tree.current_scene();
  bool new_scene = scene != impl_->last_scene;
  if (new_scene) {
    impl_->last_scene = scene;
    // What was queued ahead for the old scene is not wanted any more.
    ++impl_->generation;
    impl_->workers.drop_queued();
    impl_->planned_sprites.clear();
    impl_->frame.changed.clear();
    impl_->scene_frame = impl_->frame_no;
    preload_branch(tree.root(), scale_);
  }
  draw_nodes(tree.root());
  // What the old scene showed and the new one does not goes now.
  if (new_scene) drop_unused(impl_->scene_frame);
}

void Renderer::draw_nodes(Node* root) { draw_at(root, scale_); }

void Renderer::draw_at(Node* root, double scale) {
  Impl& m = *impl_;
  m.last_root = root;
  Target& t = m.capturing ? m.capture : m.frame;
  int fw = static_cast<int>(std::lround(kFieldWidth * scale));
  int fh = static_cast<int>(std::lround(kFieldHeight * scale));
  if (!t.tex || fw != t.w || fh != t.h) {
    t.destroy();
    t.tex = SDL_CreateTexture(m.sdl, m.frame_format, SDL_TEXTUREACCESS_TARGET, fw, fh);
    if (!t.tex) {
      log("Renderer draw, cannot create a {}x{} frame: {}", fw, fh, SDL_GetError());
      m.frame_w = m.frame_h = 0;
      return;
    }
    SDL_SetTextureScaleMode(t.tex, SDL_ScaleModeLinear);
    t.w = fw;
    t.h = fh;
  }
  if (t.scale != scale || !(t.clear == clear_)) t.valid = false;
  m.anchor = scale;
  t.scale = scale;
  t.clear = clear_;
  m.frame_w = fw;
  m.frame_h = fh;
  SDL_SetRenderTarget(m.sdl, t.tex);
  m.clips.clear();
  m.clip_base = 0;
  stats_.draw_calls = 0;
  m.items.clear();
  m.commands.clear();
  m.points.clear();

  // Collect the visible 2D nodes with their composed transform, tint, layer and z.
  const Camera* camera = nullptr;
  uint32_t seq = 0;
  struct Walk {
    static void visit(Renderer::Impl& m, Node* n, const Transform2D& xf, const Color& mod, int z,
                      int layer, bool world, int parent, uint32_t& seq, const Camera*& camera,
                      const Node2D* turner, const Transform2D& above) {
      if (!n->visible()) return;
      Transform2D t = xf;
      Transform2D turner_above = above;
      Color c = mod;
      int gz = z;
      if (auto* cl = dynamic_cast<CanvasLayer*>(n)) {
        layer = cl->layer();
        world = false;
      }
      if (auto* n2 = dynamic_cast<Node2D*>(n)) {
        t = xf * n2->transform();
        c = mod * n2->modulate();
        gz = n2->z_as_relative() ? z + n2->z_index() : n2->z_index();
        if (c.a <= 0.0) return;  // fully transparent: nothing below can show
        if (!camera && world) {
          if (auto* cam = dynamic_cast<Camera*>(n); cam && cam->current()) camera = cam;
        }
        if (n2->has_turn_range()) {
          turner = n2;
          turner_above = xf;
        }
        m.items.push_back({layer, gz, seq, parent, n2, t, c * n2->self_modulate(), world, turner, turner_above});
        parent = static_cast<int>(seq++);
      }
      for (auto& child : n->children())
        visit(m, child.get(), t, c, gz, layer, world, parent, seq, camera, turner, turner_above);
    }
  };
  const bool ahead = m.turn_pictures && !m.capturing && TurnedRasterWorkers::available();
  if (ahead) m.collect_ahead();
  if (root) Walk::visit(m, root, Transform2D{}, Color{}, 0, 0, true, -1, seq, camera, nullptr, Transform2D{});
  m.items_parent.assign(seq, -1);
  for (const DrawItem& it : m.items) m.items_parent[it.seq] = it.parent;
  m.clip_out.assign(seq, ClipState{});
  std::stable_sort(m.items.begin(), m.items.end(), [](const DrawItem& a, const DrawItem& b) {
    return a.layer != b.layer ? a.layer < b.layer : a.z < b.z;
  });

  // Record what every node draws, where, and a digest of it.
  Transform2D screen{scale, 0.0, 0.0, scale, 0.0, 0.0};
  Transform2D world = camera ? screen * camera->view_transform() : screen;
  m.recording = true;
  for (DrawItem& it : m.items) {
    it.xf = (it.camera ? world : screen) * it.xf;
    m.xf = it.xf;
    m.mod = it.mod;
    m.px_scale = std::sqrt(std::abs(m.xf.a * m.xf.d - m.xf.b * m.xf.c));
    m.clips.clear();
    if (const ClipState* in = m.inherited_clip(it.parent); in && in->clipped) {
      m.clips.push_back(in->rect);
      it.clipped = true;
      it.clip = in->rect;
    }
    m.clip_base = m.clips.size();
    m.rec_box = SDL_Rect{0, 0, 0, 0};
    m.rec_whole = false;
    it.cmd_begin = static_cast<uint32_t>(m.commands.size());
    it.node->draw(*this);
    it.cmd_end = static_cast<uint32_t>(m.commands.size());
    if (ahead && it.turner) plan_ahead(it.node, *it.turner, (it.camera ? world : screen) * it.above, it.xf);
    if (ahead)
      if (auto* as = dynamic_cast<AnimatedSprite*>(it.node)) m.plan_frames(*as, it.xf, !premultiplied_);
    it.box = m.rec_box;
    it.whole = m.rec_whole;
    // What is still clipped now cuts the node's descendants as well.
    ClipState& out = m.clip_out[it.seq];
    out.known = true;
    out.clipped = !m.clips.empty();
    if (out.clipped) out.rect = m.clips.back();
    Hasher h;
    // Where everything the node draws is placed in whole pixels, moving it by less than a pixel
    // changes nothing drawn: its place is not part of the digest.
    bool placed = it.cmd_begin < it.cmd_end;
    for (uint32_t i = it.cmd_begin; i < it.cmd_end && placed; ++i) placed = m.commands[i].placed;
    if (!placed) h.pod(it.xf);
    h.color(it.mod), h.pod(it.clipped);
    if (it.clipped) h.pod(it.clip);
    for (uint32_t i = it.cmd_begin; i < it.cmd_end; ++i) {
      const Command& c = m.commands[i];
      h.pod(c.op), h.rect(c.r1), h.rect(c.r2), h.color(c.color), h.str(c.str), h.pod(c.stamp);
      h.pod(c.key);
      if (c.placed) h.pod(c.at), h.pod(c.from);
      h.bytes(m.points.data() + c.first, sizeof(Vec2) * c.count);
      if (c.op == Op::kText) {
        const TextStyle& st = c.style;
        h.pod(st.size), h.color(st.color), h.pod(st.align), h.pod(st.wrap), h.color(st.outline);
        h.pod(st.outline_width), h.pod(st.visible_characters), h.pod(st.valign);
      }
    }
    it.hash = h.h;
  }
  m.recording = false;

  // A fade over everything is laid over the frame instead of drawn into it (software renderer).
  t.veil = Veil{};
  if (m.turn_pictures) {
    size_t n = m.items.size();
    while (n > 0 && m.items[n - 1].cmd_begin == m.items[n - 1].cmd_end) --n;
    if (n > 0) {
      const DrawItem& it = m.items[n - 1];
      const Command* c = it.cmd_end - it.cmd_begin == 1 ? &m.commands[it.cmd_begin] : nullptr;
      if (c && c->op == Op::kFillRect && !it.clipped && it.xf.b == 0.0 && it.xf.c == 0.0) {
        Vec2 p0 = it.xf.apply({c->r1.x, c->r1.y}), p1 = it.xf.apply({c->r1.right(), c->r1.bottom()});
        Color k = it.mod * c->color;
        Uint8 a = to8(k.a);
        bool covers = std::min(p0.x, p1.x) <= 0.0 && std::min(p0.y, p1.y) <= 0.0 &&
                      std::max(p0.x, p1.x) >= fw && std::max(p0.y, p1.y) >= fh;
        if (covers && a > 0) {
          // As the software renderer blends a fill: the colour scaled by alpha, added to what is
          // below scaled by what alpha leaves.
          t.veil.on = true;
          t.veil.keep = static_cast<Uint8>(255 - a);
          Uint8 rgb[3] = {to8(k.r), to8(k.g), to8(k.b)};
          for (int i = 0; i < 3; ++i) t.veil.add[i] = static_cast<Uint8>(rgb[i] * a / 255);
          m.items.erase(m.items.begin() + static_cast<long>(n - 1));
        }
      }
    }
  }

  // Where this frame differs from the one the target holds.
  SDL_Rect whole{0, 0, fw, fh};
  m.regions.clear();
  bool full = !t.valid;
  if (!full) {
    m.shown_index.clear();
    for (size_t i = 0; i < t.shown.size(); ++i) m.shown_index[t.shown[i].node] = i;
    std::vector<bool> kept(t.shown.size(), false);
    size_t last_index = 0;
    bool in_order = true;
    std::vector<SDL_Rect>& changed = m.changed_boxes;
    changed.clear();
    for (const DrawItem& it : m.items) {
      auto f = m.shown_index.find(it.node);
      if (f == m.shown_index.end()) {
        changed.push_back(it.box);
        continue;
      }
      const Shown& was = t.shown[f->second];
      kept[f->second] = true;
      // Nodes that stay must keep their order, or what overlaps may swap.
      if (f->second < last_index) in_order = false;
      last_index = f->second;
      if (was.hash != it.hash || !SDL_RectEquals(&was.box, &it.box)) {
        changed.push_back(was.box);
        changed.push_back(it.box);
        t.changed[it.node] = m.frame_no;
      }
    }
    for (size_t i = 0; i < t.shown.size(); ++i)
      if (!kept[i]) changed.push_back(t.shown[i].box);
    // Tight regions where there are few enough of them, else each merged with all it touches.
    for (const SDL_Rect& b : changed) add_region(m.regions, b, true);
    m.tight = m.regions.size() <= kMaxDirtyRegions;
    if (!m.tight) {
      m.regions.clear();
      for (const SDL_Rect& b : changed) add_region(m.regions, b, false);
    }
    double area = 0.0;
    for (auto& r : m.regions) area += static_cast<double>(r.w) * r.h;
    if (!in_order || m.regions.size() > kMaxDirtyRegions ||
        area > kFullRedrawShare * static_cast<double>(fw) * fh)
      full = true;
  }
  std::vector<Shown> now;
  now.reserve(m.items.size());
  for (const DrawItem& it : m.items) now.push_back({it.node, it.hash, it.box});
  size_t stable = 0;
  auto lately = [&](const Node* n) {
    auto c = t.changed.find(n);
    return c != t.changed.end() && m.frame_no - c->second < kChangedLately;
  };
  if (t.changed.size() > 4096)
    std::erase_if(t.changed, [&](auto& e) { return m.frame_no - e.second >= kChangedLately; });
  if (t.valid)
    while (stable < now.size() && stable < t.shown.size() && same(now[stable], t.shown[stable]) &&
           !lately(now[stable].node))
      ++stable;
  t.shown = std::move(now);
  t.valid = true;

  // Draws items [from, to) cut to `r`, from the clear colour up, or from the base.
  auto draw_items = [&](const SDL_Rect& r, size_t from, size_t to) {
    SDL_RenderSetClipRect(m.sdl, &r);
    for (size_t n = from; n < to; ++n) {
      const DrawItem& it = m.items[n];
      if (!SDL_HasIntersection(&it.box, &r)) continue;
      SDL_Rect cut = it.clipped ? intersect(r, it.clip) : r;
      if (empty(cut)) continue;
      m.xf = it.xf;
      m.mod = it.mod;
      m.px_scale = std::sqrt(std::abs(m.xf.a * m.xf.d - m.xf.b * m.xf.c));
      m.clips.assign(1, cut);
      m.clip_base = 1;
      m.apply_clip();
      for (uint32_t i = it.cmd_begin; i < it.cmd_end; ++i) replay(*this, m.commands[i], m.points);
    }
  };
  auto clear_region = [&](const SDL_Rect& r) {
    SDL_RenderSetClipRect(m.sdl, &r);
    SDL_SetRenderDrawBlendMode(m.sdl, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(m.sdl, to8(clear_.r), to8(clear_.g), to8(clear_.b), 255);
    SDL_RenderFillRect(m.sdl, &r);
  };

  // The base still holds the leading items if none of them changed.
  size_t base_items = t.base_shown.size();
  bool base_ok = t.base && base_items > 0 && base_items <= t.shown.size();
  for (size_t i = 0; base_ok && i < base_items; ++i) base_ok = same(t.shown[i], t.base_shown[i]);
  if (!base_ok) {
    t.base_shown.clear();
    base_items = 0;
  }
  if (stable == t.candidate) {
    ++t.candidate_frames;
  } else {
    t.candidate = stable;
    t.candidate_frames = 0;
  }
  if (t.candidate > base_items && t.candidate_frames >= kBaseAfterFrames && !m.capturing) {
    if (!t.base) {
      t.base = SDL_CreateTexture(m.sdl, m.frame_format, SDL_TEXTUREACCESS_TARGET, fw, fh);
      if (t.base) SDL_SetTextureBlendMode(t.base, SDL_BLENDMODE_NONE);
    }
    if (t.base) {
      SDL_SetRenderTarget(m.sdl, t.base);
      clear_region(whole);
      draw_items(whole, 0, t.candidate);
      SDL_SetRenderTarget(m.sdl, t.tex);
      base_items = t.candidate;
      t.base_shown.assign(t.shown.begin(), t.shown.begin() + static_cast<long>(base_items));
    }
  }

  // A region that cuts through something drawn resampled takes all of it.
  for (bool grown = !full; grown;) {
    grown = false;
    for (size_t n = base_items; n < m.items.size(); ++n) {
      const DrawItem& it = m.items[n];
      if (!it.whole || empty(it.box)) continue;
      for (size_t i = 0; i < m.regions.size() && !grown; ++i) {
        SDL_Rect both = unite(m.regions[i], it.box);
        if (SDL_HasIntersection(&m.regions[i], &it.box) && !SDL_RectEquals(&both, &m.regions[i])) {
          SDL_Rect r = both;
          m.regions.erase(m.regions.begin() + static_cast<long>(i));
          add_region(m.regions, r, m.tight);
          grown = true;
        }
      }
      if (grown) break;
    }
  }
  if (!full) {
    double area = 0.0;
    for (auto& r : m.regions) area += static_cast<double>(r.w) * r.h;
    if (area > kFullRedrawShare * static_cast<double>(fw) * fh) full = true;
  }
  if (full) {
    m.regions.assign(1, whole);
  }
  // Draw each changed region again, cut to the region.
  for (const SDL_Rect& region : m.regions) {
    SDL_Rect r = intersect(region, whole);
    if (empty(r)) continue;
    if (base_items > 0) {
      SDL_RenderSetClipRect(m.sdl, &r);
      SDL_RenderCopy(m.sdl, t.base, &r, &r);
    } else {
      clear_region(r);
    }
    draw_items(r, base_items, m.items.size());
  }
  stats_.base_items = base_items;
  stats_.pictures_made_ahead = m.made_ahead;
  if (!m.capturing) {
    if (full) m.unpresented_all = true;
    for (const SDL_Rect& region : m.regions) m.unpresented.push_back(intersect(region, whole));
  }
  m.clips.clear();
  m.clip_base = 0;
  SDL_RenderSetClipRect(m.sdl, nullptr);
  stats_.regions_drawn = m.regions.size();
  double drawn_area = 0.0;
  for (auto& region : m.regions) {
    SDL_Rect r = intersect(region, whole);
    drawn_area += static_cast<double>(r.w) * r.h;
  }
  stats_.drawn_share = fw > 0 && fh > 0 ? drawn_area / (static_cast<double>(fw) * fh) : 0.0;
  stats_.full_redraw = full;

  // Pictures shown at one size for a while get a raster of that size from the next frame on;
  // the steps they were drawn from before soon go.
  if (m.turn_pictures && !m.capturing)
    for (auto& [k, p] : m.pictures)
      if (p.same_count >= kSteadyShows) {
        double bucket = 0.0;
        m.raster_key(std::exp2(p.last_step / 4096.0), bucket);
        p.exact_step = size_step(bucket) == p.last_step ? Picture::kNoStep : p.last_step;
      }
  // Drop what has not been shown for a while, and the oldest beyond the budget.
  for (auto& [k, p] : m.pictures)
    // A sweep planned ahead may be planned again once part of it has gone.
    if (std::erase_if(p.rasters, [&, &p = p](auto& e) {
          // Keys from kExactBit up are of exact sizes or turned; those below are scale steps.
          bool stepped = p.exact_step != Picture::kNoStep && e.first < kExactBit;
          bool old = m.frame_no - e.second.used > (stepped ? kSteppedKeepFrames : kPictureKeepFrames);
          if (old) SDL_DestroyTexture(e.second.tex);
          return old;
        }) > 0)
      p.planned.clear();
  std::erase_if(m.files, [&](auto& e) {
    bool old = m.frame_no - e.second.used > kPictureKeepFrames;
    if (old && e.second.tex) SDL_DestroyTexture(e.second.tex);
    return old;
  });
  std::erase_if(m.texts, [&](auto& e) {
    bool old = m.frame_no - e.second.used > kTextKeepFrames;
    if (old) SDL_DestroyTexture(e.second.tex);
    return old;
  });
  if (m.layouts.size() > 4096) m.layouts.clear();
  trim_to_budget();
  ++m.frame_no;
}

void Renderer::trim_to_budget() {
  Impl& m = *impl_;
  size_t bytes = m.texture_bytes();
  if (bytes <= kTextureBudgetBytes) return;
  size_t recent = 0;
  for (auto& [k, p] : m.pictures)
    for (auto& [b, t] : p.rasters)
      if (m.frame_no - t.used <= kWorkingSetFrames) recent += t.bytes();
  for (auto& [k, t] : m.texts)
    if (m.frame_no - t.used <= kWorkingSetFrames) recent += t.bytes();
  const size_t budget = std::max(kTextureBudgetBytes, std::min(recent, kTextureCeilingBytes));
  if (bytes <= budget) return;
  // Oldest first; what this frame showed stays whatever it costs.
  std::vector<std::pair<uint64_t, Texture*>> all;
  for (auto& [k, p] : m.pictures)
    for (auto& [b, t] : p.rasters)
      if (t.used < m.frame_no) all.emplace_back(t.used, &t);
  for (auto& [k, t] : m.texts)
    if (t.used < m.frame_no) all.emplace_back(t.used, &t);
  std::sort(all.begin(), all.end(), [](auto& a, auto& b) { return a.first < b.first; });
  for (auto& [used, t] : all) {
    if (bytes <= budget) break;
    bytes -= t->bytes();
    SDL_DestroyTexture(t->tex);
    t->tex = nullptr;
  }
  // What was planned ahead is not planned again for it: that would only go round.
  for (auto& [k, p] : m.pictures) std::erase_if(p.rasters, [](auto& e) { return !e.second.tex; });
  std::erase_if(m.texts, [](auto& e) { return !e.second.tex; });
}

void Renderer::drop_unused(uint64_t since_frame) {
  Impl& m = *impl_;
  for (auto& [k, p] : m.pictures) {
    std::erase_if(p.rasters, [&](auto& e) {
      bool old = e.second.used < since_frame;
      if (old) SDL_DestroyTexture(e.second.tex);
      return old;
    });
    p.planned.clear();
    // A picture this scene does not show gives back its parsed document too.
    if (p.rasters.empty() && p.used < since_frame) p.doc.reset();
  }
  std::erase_if(m.texts, [&](auto& e) {
    bool old = e.second.used < since_frame;
    if (old) SDL_DestroyTexture(e.second.tex);
    return old;
  });
  m.layouts.clear();
  release_free_memory();
}

void Renderer::present() {
  Impl& m = *impl_;
  SDL_SetRenderTarget(m.sdl, nullptr);
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(m.sdl, &w, &h);
  Rect box = letterbox_rect(w, h);
  const SDL_Rect& fit = m.fitted;
  if (fit.w > 0 && fit.h > 0 && fit.x + fit.w <= w && fit.y + fit.h <= h) {
    box = letterbox_rect(fit.w, fit.h);
    box.x += fit.x;
    box.y += fit.y;
  }
  bool same_output = w == m.output_w && h == m.output_h;
  m.output_w = w;
  m.output_h = h;
  // The software renderer sends the window only what changed, shown pixel for pixel, and the
  // whole frame twice a second (in case the window lost what it showed).
  SDL_Window* window = SDL_RenderGetWindow(m.sdl);
  // The fade laid over the frame as it is copied out: the frame's colours scaled, then the
  // fade's colour added.
  const Veil& veil = m.frame.veil;
  if (m.frame.tex) {
    Uint8 k = veil.on ? veil.keep : 255;
    SDL_SetTextureColorMod(m.frame.tex, k, k, k);
  }
  auto lay_veil = [&](const SDL_Rect& d) {
    if (!veil.on) return;
    SDL_SetRenderDrawBlendMode(m.sdl, SDL_BLENDMODE_ADD);
    SDL_SetRenderDrawColor(m.sdl, veil.add[0], veil.add[1], veil.add[2], 255);
    SDL_RenderFillRect(m.sdl, &d);
  };
  bool same_veil = veil == m.presented_veil;
  m.presented_veil = veil;
  if (m.turn_pictures && window && m.frame.tex && same_output && same_veil && !m.unpresented_all &&
      m.partial_presents < 30 && static_cast<int>(box.w) == m.frame.w &&
      static_cast<int>(box.h) == m.frame.h) {
    std::vector<SDL_Rect> out;
    SDL_SetTextureBlendMode(m.frame.tex, SDL_BLENDMODE_NONE);
    for (const SDL_Rect& r : m.unpresented) {
      if (empty(r)) continue;
      SDL_Rect d{r.x + static_cast<int>(box.x), r.y + static_cast<int>(box.y), r.w, r.h};
      SDL_RenderCopy(m.sdl, m.frame.tex, &r, &d);
      lay_veil(d);
      out.push_back(d);
    }
    SDL_RenderFlush(m.sdl);
    if (!out.empty()) SDL_UpdateWindowSurfaceRects(window, out.data(), static_cast<int>(out.size()));
    m.unpresented.clear();
    ++m.partial_presents;
    return;
  }
  m.unpresented.clear();
  m.unpresented_all = false;
  m.partial_presents = 0;
  // Only bars around the frame need clearing.
  if (!m.frame.tex || box.w < w || box.h < h) {
    SDL_SetRenderDrawColor(m.sdl, 0, 0, 0, 255);
    SDL_RenderClear(m.sdl);
  }
  if (m.frame.tex && box.w > 0) {
    SDL_SetTextureBlendMode(m.frame.tex, SDL_BLENDMODE_NONE);
    SDL_Rect dst{static_cast<int>(box.x), static_cast<int>(box.y), static_cast<int>(box.w),
                 static_cast<int>(box.h)};
    SDL_RenderCopy(m.sdl, m.frame.tex, nullptr, &dst);
    lay_veil(dst);
  }
  SDL_RenderPresent(m.sdl);
}

std::vector<uint8_t> Renderer::read_window(int& width, int& height) {
  Impl& m = *impl_;
  width = height = 0;
  SDL_SetRenderTarget(m.sdl, nullptr);
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(m.sdl, &w, &h);
  std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  if (w <= 0 || h <= 0 ||
      SDL_RenderReadPixels(m.sdl, nullptr, SDL_PIXELFORMAT_RGBA32, px.data(), w * 4) != 0)
    return {};
  width = w;
  height = h;
  return px;
}

std::vector<uint8_t> Renderer::read_shown_frame(int& width, int& height) {
  Impl& m = *impl_;
  width = height = 0;
  if (!m.frame.tex) return {};
  std::vector<uint8_t> px(static_cast<size_t>(m.frame.w) * m.frame.h * 4);
  SDL_SetRenderTarget(m.sdl, m.frame.tex);
  if (SDL_RenderReadPixels(m.sdl, nullptr, SDL_PIXELFORMAT_RGBA32, px.data(), m.frame.w * 4) != 0) {
    log("Renderer read_shown_frame, failed: {}", SDL_GetError());
    return {};
  }
  m.frame.veil.apply(px);
  width = m.frame.w;
  height = m.frame.h;
  return px;
}

std::vector<uint8_t> Renderer::read_frame(int& width, int& height) {
  Impl& m = *impl_;
  width = height = 0;
  Target* t = &m.frame;
  // Screenshots are of the field at scale 1, whatever the window's size: drawn apart, so the
  // window's frame stays as it is.
  if (m.frame.scale != 1.0 && m.last_root) {
    m.capturing = true;
    draw_at(m.last_root, 1.0);
    m.capturing = false;
    m.frame_w = m.frame.w;
    m.frame_h = m.frame.h;
    m.anchor = m.frame.scale;
    t = &m.capture;
  }
  std::vector<uint8_t> px;
  if (t->tex) {
    px.resize(static_cast<size_t>(t->w) * t->h * 4);
    SDL_SetRenderTarget(m.sdl, t->tex);
    if (SDL_RenderReadPixels(m.sdl, nullptr, SDL_PIXELFORMAT_RGBA32, px.data(), t->w * 4) != 0) {
      log("Renderer read_frame, failed: {}", SDL_GetError());
      px.clear();
    } else {
      width = t->w;
      height = t->h;
      t->veil.apply(px);
    }
  }
  if (t == &m.capture) {
    m.capture.destroy();
    // Pictures rasterised only for the screenshot go with it.
    for (auto& [k, p] : m.pictures)
      std::erase_if(p.rasters, [](auto& e) {
        if (e.second.transient) SDL_DestroyTexture(e.second.tex);
        return e.second.transient;
      });
    std::erase_if(m.texts, [](auto& e) {
      if (e.second.transient) SDL_DestroyTexture(e.second.tex);
      return e.second.transient;
    });
    release_free_memory();
  }
  return px;
}

bool Renderer::save_png(const std::string& path, int width, int height) {
  int w = 0, h = 0;
  std::vector<uint8_t> px = read_frame(w, h);
  if (px.empty()) {
    log("Renderer save_png, no frame to save: {}", path);
    return false;
  }
  return write_png_scaled(px.data(), w, h, path, width, height);
}

bool write_png_scaled(const uint8_t* rgba, int width, int height, const std::string& path,
                      int out_width, int out_height) {
  if (!rgba || width <= 0 || height <= 0 || out_width < 0 || out_height < 0) {
    log("Renderer save_png, bad image size for {}", path);
    return false;
  }
  if (out_width == 0) out_width = width;
  if (out_height == 0) out_height = height;
  std::vector<uint8_t> scaled;
  const uint8_t* src = rgba;
  if (out_width != width || out_height != height) {
    scaled.resize(static_cast<size_t>(out_width) * out_height * 4);
    if (!stbir_resize_uint8_generic(rgba, width, height, 0, scaled.data(), out_width, out_height, 0,
                                    4, 3, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE,
                                    STBIR_COLORSPACE_LINEAR, nullptr)) {
      log("Renderer save_png, scaling failed: {}", path);
      return false;
    }
    src = scaled.data();
  }
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(src), out_width,
                                                      out_height, 32, out_width * 4,
                                                      SDL_PIXELFORMAT_RGBA32);
  if (!s) {
    log("Renderer save_png, failed: {}", SDL_GetError());
    return false;
  }
  std::string tmp = path + ".tmp";
  bool ok = IMG_SavePNG(s, tmp.c_str()) == 0;
  SDL_FreeSurface(s);
  std::error_code ec;
  if (ok) std::filesystem::rename(tmp, path, ec);
  if (!ok || ec) {
    log("Renderer save_png, cannot write: {}", path);
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

// --- Pictures -----------------------------------------------------------------------------

void Renderer::plan_ahead(Node* sprite, const Node2D& turner, const Transform2D& view_above,
                          const Transform2D& xf) {
  Impl& m = *impl_;
  // Only while it turns: a sway that has not begun (a balloon still hanging straight) may never.
  if (turner.rotation() == 0.0) return;
  auto* as = dynamic_cast<AnimatedSprite*>(sprite);
  auto* sp = as ? as : dynamic_cast<Sprite*>(sprite);
  if (!sp) return;
  // The sprite's transform with the turner at either end of its range.
  Transform2D rest = view_above * turner.transform() ;
  Transform2D below = rest.inverse() * xf;
  m.plan_low = view_above * turner.transform_turned(turner.turn_low()) * below;
  m.plan_high = view_above * turner.transform_turned(turner.turn_high()) * below;
  Transform2D saved = m.xf;
  m.planning = true;
  // Every frame of an animation: the one shown changes while it turns.
  if (as)
    as->draw_every_frame(*this);
  else
    sp->draw(*this);
  m.planning = false;
  m.xf = saved;
}

void Renderer::preload(const std::vector<std::string>& asset_paths) {
  std::vector<RasterWant> wanted;
  for (auto& p : asset_paths) wanted.push_back({p, scale_});
  rasterise_all(wanted);
}

void Renderer::preload_branch(Node* root, double scale) {
  if (!root) return;
  std::vector<RasterWant> wanted;
  struct Walk {
    static void visit(Node* n, const Transform2D& xf, double scale, std::vector<RasterWant>& out) {
      // What is hidden (panels for later, the transition's pictures) waits until it is shown.
      if (!n->visible()) return;
      Transform2D t = xf;
      if (auto* n2 = dynamic_cast<Node2D*>(n)) t = xf * n2->transform();
      double s = scale * std::sqrt(std::abs(t.a * t.d - t.b * t.c));
      if (auto* as = dynamic_cast<AnimatedSprite*>(n)) {
        if (const SpriteFrames* f = as->frames()) {
          for (auto& name : f->names()) {
            const auto* a = f->find(name);
            for (auto& frame : a->frames)
              out.push_back({frame, as->size().x > 0 ? 0.0 : s * a->scale});
          }
        }
      } else if (auto* sp = dynamic_cast<Sprite*>(n)) {
        if (!sp->picture().empty()) out.push_back({sp->picture(), sp->size().x > 0 ? 0.0 : s});
      }
      for (auto& c : n->children()) visit(c.get(), t, scale, out);
    }
  };
  Walk::visit(root, Transform2D{}, scale, wanted);
  rasterise_all(wanted);
}

void Renderer::rasterise_all(const std::vector<RasterWant>& wanted) {
  Impl& m = *impl_;
  // Open documents and work out what is missing, on this thread (the cache is not shared).
  struct Job {
    Picture* picture;
    SvgDocument* doc;
    double scale;
    Texture* slot;
    int mirror;
    SvgDocument::Image image;
  };
  std::vector<std::string> to_open;
  // What is rasterised already is only marked as shown; the rest is parsed first.
  std::vector<const RasterWant*> needed;
  for (auto& want : wanted) {
    auto it = m.pictures.find(want.path);
    if (it != m.pictures.end() && it->second.opened) {
      Picture& p = it->second;
      if (p.missing) continue;
      double raster_scale = 0.0;
      auto have = p.rasters.find(
          m.key_for(want.scale > 0.0 ? want.scale : m.anchor, want.mirror, want.exact, raster_scale));
      if (have != p.rasters.end() && have->second.scale == raster_scale) {
        have->second.used = p.used = m.frame_no;
        continue;
      }
      if (p.doc) {
        needed.push_back(&want);
        continue;
      }
    }
    to_open.push_back(want.path);
    needed.push_back(&want);
  }
  std::sort(to_open.begin(), to_open.end());
  to_open.erase(std::unique(to_open.begin(), to_open.end()), to_open.end());
  // Parsing is as costly as rasterising, so both run on workers.
  std::vector<std::unique_ptr<SvgDocument>> docs(to_open.size());
#ifdef __EMSCRIPTEN__
  size_t threads = 1;  // a page runs on one thread
#else
  size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
#endif
  auto parallel = [threads](size_t count, auto&& fn) {
    if (count == 0) return;
    size_t n = std::min(threads, count);
    if (n <= 1) {
      for (size_t i = 0; i < count; ++i) fn(i);
      return;
    }
    std::vector<std::thread> pool;
    for (size_t t = 0; t < n; ++t)
      pool.emplace_back([&, t] {
        for (size_t i = t; i < count; i += n) fn(i);
      });
    for (auto& th : pool) th.join();
  };
  parallel(to_open.size(), [&](size_t i) {
    if (m.assets) docs[i] = SvgDocument::open(m.assets->path(to_open[i]));
  });
  for (size_t i = 0; i < to_open.size(); ++i) {
    Picture& p = m.pictures[to_open[i]];
    p.path = to_open[i];
    p.doc = std::move(docs[i]);
    if (!p.opened) {
      p.opened = true;
      p.missing = !p.doc;
      if (p.doc) {
        p.w = p.doc->width();
        p.h = p.doc->height();
      }
    }
  }
  std::vector<Job> jobs;
  for (auto* want : needed) {
    Picture& p = m.picture(want->path);
    if (!p.doc) continue;
    double raster_scale = 0.0;
    int key = m.key_for(want->scale > 0.0 ? want->scale : m.anchor, want->mirror, want->exact, raster_scale);
    p.used = m.frame_no;
    auto have = p.rasters.find(key);
    if (have != p.rasters.end() && have->second.scale == raster_scale) {
      have->second.used = m.frame_no;
      continue;
    }
    if (have != p.rasters.end() && have->second.tex) SDL_DestroyTexture(have->second.tex);
    Texture& slot = p.rasters[key];
    slot = Texture{};
    slot.used = m.frame_no;
    slot.scale = raster_scale;
    // Asked twice in one batch: rasterised once.
    bool queued = false;
    for (const Job& j : jobs) queued = queued || j.slot == &slot;
    if (!queued) jobs.push_back({&p, p.doc.get(), raster_scale, &slot, want->mirror, {}});
  }
  bool straight = !premultiplied_;
  // A document is not safe to render from two threads at once, so all the sizes wanted of one
  // picture are rasterised by the same worker, one after the other.
  std::stable_sort(jobs.begin(), jobs.end(),
                   [](const Job& a, const Job& b) { return a.doc < b.doc; });
  std::vector<size_t> group_starts;
  for (size_t i = 0; i < jobs.size(); ++i)
    if (i == 0 || jobs[i].doc != jobs[i - 1].doc) group_starts.push_back(i);
  group_starts.push_back(jobs.size());
  // In rounds of a few pictures per worker, each uploaded and freed before the next round, so
  // a new scene's pictures are not all held twice at once.
  size_t groups = group_starts.size() - 1;
  size_t round = threads * 4;
  for (size_t first = 0; first < groups; first += round) {
    size_t count = std::min(round, groups - first);
    parallel(count, [&](size_t g) {
      for (size_t i = group_starts[first + g]; i < group_starts[first + g + 1]; ++i)
        jobs[i].image = jobs[i].doc->rasterise(jobs[i].scale, straight);
    });
    for (size_t i = group_starts[first]; i < group_starts[first + count]; ++i) {
      Job& j = jobs[i];
      mirror_pixels(j.image.pixels, j.image.width, j.image.height, j.mirror);
      j.slot->tex = m.upload(j.image, !straight);
      j.slot->w = j.image.width;
      j.slot->h = j.image.height;
      j.slot->premultiplied = !straight;
      j.slot->transient = m.capturing;
      j.image = {};
      ++stats_.pictures_rasterised;
    }
  }
  for (Job& j : jobs) j.picture->doc.reset();
  for (auto& path : to_open) m.pictures[path].doc.reset();
  // The workers' scratch memory is not needed until the next batch.
  if (jobs.size() > 1 || to_open.size() > 1) {
    jobs.clear();
    release_free_memory();
  }
}

Vec2 Renderer::picture_size(std::string_view asset_path) {
  // Planning opens nothing: a picture not shown yet is planned once it has been.
  if (impl_->planning && !impl_->shown_before(asset_path)) return {};
  Picture& p = impl_->picture(asset_path);
  return p.missing ? Vec2{} : Vec2{p.w, p.h};
}

void Renderer::blit(SDL_Texture* tex, const SDL_Rect& source, double x, double y, double w,
                    double h, int flip, double slack) {
  Impl& m = *impl_;
  auto rf = static_cast<SDL_RendererFlip>(flip);
  // Within a pixel (or `slack`) of the texture's own size it is placed pixel for pixel: sharper,
  // faster in the software renderer, and the same wherever a redrawn region cuts it.
  double sx = std::max(1.0, slack * source.w), sy = std::max(1.0, slack * source.h);
  if (std::abs(w - source.w) < sx && std::abs(h - source.h) < sy) {
    SDL_Rect dr{static_cast<int>(std::lround(x + (w - source.w) * 0.5)),
                static_cast<int>(std::lround(y + (h - source.h) * 0.5)), source.w, source.h};
  SDL_RenderCopyEx(m.sdl, tex, &source, &dr, 0.0, nullptr, rf);
    return;
  }
  SDL_FRect dr{static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
               static_cast<float>(h)};
  SDL_RenderCopyExF(m.sdl, tex, &source, &dr, 0.0, nullptr, rf);
}

void Renderer::picture(std::string_view asset_path, const Rect& dest, const Color& tint) {
  picture_region(asset_path, {}, dest, tint);
}

void Renderer::picture_flipped(std::string_view asset_path, const Rect& dest, const Color& tint,
                               bool flip_x, bool flip_y) {
  Rect d = dest;
  if (impl_->planning && !impl_->shown_before(asset_path)) return;
  Picture& p = impl_->picture(asset_path);
  if (p.missing) return;
  if (d.w <= 0.0) d.w = p.w;
  if (d.h <= 0.0) d.h = p.h;
  Rect src{flip_x ? p.w : 0.0, flip_y ? p.h : 0.0, flip_x ? -p.w : p.w, flip_y ? -p.h : p.h};
  picture_region(asset_path, src, d, tint);
}

void Renderer::picture_region(std::string_view asset_path, const Rect& source, const Rect& dest,
                              const Color& tint) {
  Impl& m = *impl_;
  if (m.planning && !m.shown_before(asset_path)) return;
  Picture& p = m.picture(asset_path);
  if (p.missing) return;
  double nw = p.w, nh = p.h;
  Rect src = (source.w == 0.0 || source.h == 0.0) ? Rect{0.0, 0.0, nw, nh} : source;
  Rect d = dest;
  if (d.w <= 0.0) d.w = std::abs(src.w);
  if (d.h <= 0.0) d.h = std::abs(src.h);
  if (m.planning) {
    m.plan_turned(p, src, d, !premultiplied_);
    return;
  }
  // Corners in frame pixels; skip what lies wholly outside the frame.
  Vec2 c[4] = {m.xf.apply({d.x, d.y}), m.xf.apply({d.right(), d.y}),
               m.xf.apply({d.right(), d.bottom()}), m.xf.apply({d.x, d.bottom()})};
  double minx = c[0].x, maxx = c[0].x, miny = c[0].y, maxy = c[0].y;
  for (auto& v : c) {
    minx = std::min(minx, v.x);
    maxx = std::max(maxx, v.x);
    miny = std::min(miny, v.y);
    maxy = std::max(maxy, v.y);
  }
  if (maxx < 0 || maxy < 0 || minx > m.frame_w || miny > m.frame_h) return;
  // Rasterise at the size shown: frame pixels per picture pixel.
  double shown = m.px_scale * std::sqrt(std::abs(d.w * d.h / (src.w * src.h)));
  bool axis = m.xf.b == 0.0 && m.xf.c == 0.0;
  bool fx = (m.xf.a < 0) != (src.w < 0), fy = (m.xf.d < 0) != (src.h < 0);
  bool own = axis && m.turn_pictures && !m.capturing;
  int mirror = own ? (fx ? 1 : 0) | (fy ? 2 : 0) : 0;
  bool exact = own && m.exact_for(p, shown);
  if (own && m.recording) {
    int step = size_step(shown);
    p.same_count = step == p.last_step ? p.same_count + 1 : 1;
    p.last_step = step;
  }
  double raster_scale = 0.0;
  int key = m.key_for(shown, mirror, exact, raster_scale);
  p.used = m.frame_no;
  auto it = p.rasters.find(key);
  if (it != p.rasters.end() && it->second.scale != raster_scale) it = p.rasters.end();
  if (m.recording) {
    Command& cmd = m.record(Op::kPicture);
    cmd.str = asset_path;
    cmd.r1 = source;
    cmd.r2 = dest;
    cmd.color = tint;
    cmd.key = key;
    if (it != p.rasters.end()) it->second.used = m.frame_no;
    if (axis) {
      double tw = std::ceil(nw * raster_scale - 1e-6), th = std::ceil(nh * raster_scale - 1e-6);
      double sw = std::lround(std::abs(src.w) * tw / nw), sh = std::lround(std::abs(src.h) * th / nh);
      if (std::abs(maxx - minx - sw) >= 1.0 || std::abs(maxy - miny - sh) >= 1.0) {
        m.rec_whole = true;
      } else if (own && tw >= 1.0 && th >= 1.0 && tw <= 8192.0 && th <= 8192.0) {
        // Placed as blit() will place it, from the raster's size (known before it is made).
        SDL_Rect sr = m.source_px(src, nw, nh, static_cast<int>(tw), static_cast<int>(th), mirror);
        double w = maxx - minx, h = maxy - miny;
        cmd.placed = true;
        cmd.from = sr;
        cmd.at = SDL_Rect{static_cast<int>(std::lround(minx + (w - sr.w) * 0.5)),
                          static_cast<int>(std::lround(miny + (h - sr.h) * 0.5)), sr.w, sr.h};
        m.touch_px(cmd.at);
        return;
      }
    }
    m.touch(minx, miny, maxx, maxy);
    return;
  }
  if (it == p.rasters.end() && !m.capturing && !m.workers.take_or_wait(p.path, key)) {
    // Made by the workers already, or just now.
    m.collect_ahead(1, &p.path, key);
    it = p.rasters.find(key);
    if (it != p.rasters.end() && it->second.scale != raster_scale) it = p.rasters.end();
  }
  if (it == p.rasters.end()) {
    rasterise_all({{std::string(asset_path), shown, mirror, exact}});
    it = p.rasters.find(key);
    if (it == p.rasters.end()) return;
  }
  Texture& t = it->second;
  t.used = m.frame_no;
  if (!t.tex) return;
  Color k = m.mod * tint;
  double a = std::clamp(k.a, 0.0, 1.0);
  if (t.premultiplied)
    SDL_SetTextureColorMod(t.tex, to8(k.r * a), to8(k.g * a), to8(k.b * a));
  else
    SDL_SetTextureColorMod(t.tex, to8(k.r), to8(k.g), to8(k.b));
  SDL_SetTextureAlphaMod(t.tex, to8(a));
  ++stats_.draw_calls;
  if (axis) {
    SDL_Rect sr = m.source_px(src, nw, nh, t.w, t.h, mirror);
    int flip = (fx && !(mirror & 1) ? SDL_FLIP_HORIZONTAL : 0) | (fy && !(mirror & 2) ? SDL_FLIP_VERTICAL : 0);
    blit(t.tex, sr, minx, miny, maxx - minx, maxy - miny, flip);
    return;
  }
  if (m.turn_pictures && !m.capturing &&
      m.draw_turned(p, src, d, k, a, premultiplied_, stats_.pictures_rasterised))
    return;
  float u0 = static_cast<float>(src.x / nw), v0 = static_cast<float>(src.y / nh);
  float u1 = static_cast<float>((src.x + src.w) / nw), v1 = static_cast<float>((src.y + src.h) / nh);
  // Geometry ignores the texture's colour and alpha mods: the tint goes in the vertices.
  SDL_Color tc = t.premultiplied ? SDL_Color{to8(k.r * a), to8(k.g * a), to8(k.b * a), to8(a)}
                                 : SDL_Color{to8(k.r), to8(k.g), to8(k.b), to8(a)};
  SDL_Vertex v[4] = {{{float(c[0].x), float(c[0].y)}, tc, {u0, v0}},
                     {{float(c[1].x), float(c[1].y)}, tc, {u1, v0}},
                     {{float(c[2].x), float(c[2].y)}, tc, {u1, v1}},
                     {{float(c[3].x), float(c[3].y)}, tc, {u0, v1}}};
  const int idx[6] = {0, 1, 2, 0, 2, 3};
  SDL_RenderGeometry(m.sdl, t.tex, v, 4, idx, 6);
}

// --- Clips and image files ----------------------------------------------------------------

void Renderer::push_clip(const Rect& local_rect) {
  Impl& m = *impl_;
  Vec2 c[4] = {m.xf.apply({local_rect.x, local_rect.y}),
               m.xf.apply({local_rect.right(), local_rect.y}),
               m.xf.apply({local_rect.right(), local_rect.bottom()}),
               m.xf.apply({local_rect.x, local_rect.bottom()})};
  double minx = c[0].x, maxx = c[0].x, miny = c[0].y, maxy = c[0].y;
  for (auto& v : c) {
    minx = std::min(minx, v.x);
    maxx = std::max(maxx, v.x);
    miny = std::min(miny, v.y);
    maxy = std::max(maxy, v.y);
  }
  // Whole frame pixels, rounded so clips that share an edge share it exactly.
  auto px = [](double v) { return static_cast<int>(std::lround(std::clamp(v, -1e6, 1e6))); };
  int x0 = px(minx), y0 = px(miny), x1 = px(maxx), y1 = px(maxy);
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, m.frame_w);
  y1 = std::min(y1, m.frame_h);
  if (!m.clips.empty()) {
    const SDL_Rect& o = m.clips.back();
    x0 = std::max(x0, o.x);
    y0 = std::max(y0, o.y);
    x1 = std::min(x1, o.x + o.w);
    y1 = std::min(y1, o.y + o.h);
  }
  m.clips.push_back(SDL_Rect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)});
  if (m.recording) m.record(Op::kPushClip).r1 = local_rect;
  m.apply_clip();
}

void Renderer::pop_clip() {
  Impl& m = *impl_;
  if (m.clips.size() <= m.clip_base) return;  // an ancestor's clip stays
  m.clips.pop_back();
  if (m.recording) m.record(Op::kPopClip);
  m.apply_clip();
}

bool Renderer::image_file(const std::string& absolute_png_path, const Rect& dest, const Color& tint) {
  Impl& m = *impl_;
  FileImage& f = m.files[absolute_png_path];
  f.used = m.frame_no;
  std::error_code ec;
  auto mtime = std::filesystem::last_write_time(absolute_png_path, ec);
  bool exists = !ec;
  if (!exists) {
    if (!f.failed || f.exists) log("Renderer image_file, cannot read {}: {}", absolute_png_path, ec.message());
    if (f.tex) SDL_DestroyTexture(f.tex);
    f = FileImage{nullptr, 0, 0, true, false, {}, m.frame_no};
    return false;
  }
  if (!f.exists || f.mtime != mtime) {
    if (f.tex) SDL_DestroyTexture(f.tex);
    f = FileImage{nullptr, 0, 0, false, true, mtime, m.frame_no};
    // Read through the data files' reader, which refuses a named pipe or a device in the
    // picture's place instead of waiting on it.
    std::string read_error;
    auto bytes = files::read_file(absolute_png_path, &read_error, kMaxFileImageBytes);
    SDL_Surface* s = bytes ? IMG_Load_RW(SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size())), 1)
                           : nullptr;
    if (!bytes) {
      log("Renderer image_file, cannot read {}: {}", absolute_png_path, read_error);
    } else if (!s) {
      log("Renderer image_file, cannot load {}: {}", absolute_png_path, IMG_GetError());
    } else if (s->w > kMaxFileImageSide || s->h > kMaxFileImageSide) {
      log("Renderer image_file, {} is too large ({}x{})", absolute_png_path, s->w, s->h);
    } else {
      f.tex = SDL_CreateTextureFromSurface(m.sdl, s);
      if (!f.tex) log("Renderer image_file, cannot upload {}: {}", absolute_png_path, SDL_GetError());
      f.w = s->w;
      f.h = s->h;
    }
    if (s) SDL_FreeSurface(s);
    if (!f.tex) {
      f.failed = true;
      return false;
    }
    SDL_SetTextureBlendMode(f.tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(f.tex, SDL_ScaleModeLinear);
  }
  if (!f.tex) return false;
  Rect d = dest;
  if (d.w <= 0.0) d.w = f.w;
  if (d.h <= 0.0) d.h = f.h;
  Vec2 c[4] = {m.xf.apply({d.x, d.y}), m.xf.apply({d.right(), d.y}),
               m.xf.apply({d.right(), d.bottom()}), m.xf.apply({d.x, d.bottom()})};
  if (m.recording) {
    Command& cmd = m.record(Op::kImageFile);
    cmd.str = absolute_png_path;
    cmd.r1 = d;
    cmd.color = tint;
    cmd.stamp = static_cast<int64_t>(f.mtime.time_since_epoch().count());
    m.touch_corners(c, 4);
    m.rec_whole = true;
    return true;
  }
  Color k = m.mod * tint;
  SDL_Color tc{to8(k.r), to8(k.g), to8(k.b), to8(k.a)};
  ++stats_.draw_calls;
  if (m.xf.b == 0.0 && m.xf.c == 0.0) {
    SDL_SetTextureColorMod(f.tex, tc.r, tc.g, tc.b);
    SDL_SetTextureAlphaMod(f.tex, tc.a);
    double x0 = std::min(c[0].x, c[2].x), y0 = std::min(c[0].y, c[2].y);
    SDL_FRect dr{float(x0), float(y0), float(std::abs(c[2].x - c[0].x)), float(std::abs(c[2].y - c[0].y))};
    int flip = (m.xf.a < 0 ? SDL_FLIP_HORIZONTAL : 0) | (m.xf.d < 0 ? SDL_FLIP_VERTICAL : 0);
    SDL_RenderCopyExF(m.sdl, f.tex, nullptr, &dr, 0.0, nullptr, static_cast<SDL_RendererFlip>(flip));
    return true;
  }
  SDL_Vertex v[4] = {{{float(c[0].x), float(c[0].y)}, tc, {0, 0}},
                     {{float(c[1].x), float(c[1].y)}, tc, {1, 0}},
                     {{float(c[2].x), float(c[2].y)}, tc, {1, 1}},
                     {{float(c[3].x), float(c[3].y)}, tc, {0, 1}}};
  const int idx[6] = {0, 1, 2, 0, 2, 3};
  SDL_RenderGeometry(m.sdl, f.tex, v, 4, idx, 6);
  return true;
}

// --- Shapes -------------------------------------------------------------------------------

void Renderer::fill_polygon(const Vec2* points, int count, const Color& c) {
  Impl& m = *impl_;
  if (count < 3) return;
  Color k = m.mod * c;
  SDL_Color col{to8(k.r), to8(k.g), to8(k.b), to8(k.a)};
  if (col.a == 0) return;
  if (m.recording) {
    Command& cmd = m.record(Op::kPolygon);
    cmd.color = c;
    cmd.first = static_cast<uint32_t>(m.points.size());
    cmd.count = static_cast<uint32_t>(count);
    m.points.insert(m.points.end(), points, points + count);
    std::vector<Vec2>& at = m.verts_scratch;
    at.clear();
    for (int i = 0; i < count; ++i) at.push_back(m.xf.apply(points[i]));
    m.touch_corners(at.data(), count);
    return;
  }
  m.verts.clear();
  for (int i = 0; i < count; ++i) {
    Vec2 p = m.xf.apply(points[i]);
    m.verts.push_back({{float(p.x), float(p.y)}, col, {0, 0}});
  }
  std::vector<int> idx;
  idx.reserve(static_cast<size_t>(count - 2) * 3);
  for (int i = 1; i + 1 < count; ++i) {
    idx.push_back(0);
    idx.push_back(i);
    idx.push_back(i + 1);
  }
  SDL_SetRenderDrawBlendMode(m.sdl, col.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_RenderGeometry(m.sdl, nullptr, m.verts.data(), count, idx.data(), static_cast<int>(idx.size()));
  ++stats_.draw_calls;
}

void Renderer::fill_triangle(Vec2 a, Vec2 b, Vec2 c, const Color& color) {
  Vec2 p[3] = {a, b, c};
  fill_polygon(p, 3, color);
}

void Renderer::fill_rect(const Rect& r, const Color& c) {
  Impl& m = *impl_;
  if (m.xf.b == 0.0 && m.xf.c == 0.0) {
    Color k = m.mod * c;
    if (to8(k.a) == 0) return;
    Vec2 p0 = m.xf.apply({r.x, r.y}), p1 = m.xf.apply({r.right(), r.bottom()});
    if (m.recording) {
      Command& cmd = m.record(Op::kFillRect);
      cmd.r1 = r;
      cmd.color = c;
      m.touch(std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::max(p0.x, p1.x), std::max(p0.y, p1.y));
      return;
    }
    SDL_FRect fr{float(std::min(p0.x, p1.x)), float(std::min(p0.y, p1.y)),
                 float(std::abs(p1.x - p0.x)), float(std::abs(p1.y - p0.y))};
    // An opaque fill replaces what is below: no blending needed.
    SDL_SetRenderDrawBlendMode(m.sdl, to8(k.a) == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(m.sdl, to8(k.r), to8(k.g), to8(k.b), to8(k.a));
    SDL_RenderFillRectF(m.sdl, &fr);
    ++stats_.draw_calls;
    return;
  }
  Vec2 p[4] = {{r.x, r.y}, {r.right(), r.y}, {r.right(), r.bottom()}, {r.x, r.bottom()}};
  fill_polygon(p, 4, c);
}

void Renderer::line(Vec2 a, Vec2 b, const Color& c, double width) {
  Vec2 d = b - a;
  double len = d.length();
  if (len <= 0.0) return;
  Vec2 n = Vec2{-d.y, d.x} * (std::max(width, 0.5) * 0.5 / len);
  Vec2 p[4] = {a + n, b + n, b - n, a - n};
  fill_polygon(p, 4, c);
}

void Renderer::stroke_rect(const Rect& r, const Color& c, double width) {
  double h = width * 0.5;
  fill_rect({r.x - h, r.y - h, r.w + width, width}, c);
  fill_rect({r.x - h, r.bottom() - h, r.w + width, width}, c);
  fill_rect({r.x - h, r.y + h, width, r.h - width}, c);
  fill_rect({r.right() - h, r.y + h, width, r.h - width}, c);
}

void Renderer::fill_circle(Vec2 center, double radius, const Color& c) {
  if (radius <= 0.0) return;
  int segments = std::clamp(static_cast<int>(radius * impl_->px_scale / 2.0), 12, 128);
  std::vector<Vec2> p(static_cast<size_t>(segments));
  for (int i = 0; i < segments; ++i) {
    double t = 2.0 * M_PI * i / segments;
    p[static_cast<size_t>(i)] = center + Vec2{std::cos(t), std::sin(t)} * radius;
  }
  fill_polygon(p.data(), segments, c);
}

// --- Text ---------------------------------------------------------------------------------

Vec2 Renderer::measure_text(std::string_view utf8, const TextStyle& style, double wrap_width) {
  FontLibrary& f = *impl_->fonts;
  auto lines = f.layout(utf8, style.size, style.wrap ? static_cast<int>(wrap_width) : 0);
  double w = 0.0;
  for (auto& l : lines) w = std::max(w, static_cast<double>(l.width));
  return {w + 2.0 * style.outline_width,
          static_cast<double>(f.line_height(style.size)) * static_cast<double>(lines.size()) +
              2.0 * style.outline_width};
}

Vec2 Renderer::text(std::string_view utf8, const Rect& box, const TextStyle& style) {
  Impl& m = *impl_;
  FontLibrary& fonts = *m.fonts;
  if (utf8.empty() || !fonts.ready()) return {};
  // Text is rasterised at the pixel size it is shown with, then placed in local units.
  double s = std::max(m.px_scale, 0.05);
  int px = std::max(1, static_cast<int>(std::lround(style.size * s)));
  int outline_px = style.outline.a > 0.0 && style.outline_width > 0
                       ? std::max(1, static_cast<int>(std::lround(style.outline_width * s)))
                       : 0;
  double k = static_cast<double>(px) / style.size;  // raster pixels per local unit
  int wrap_px = style.wrap && box.w > 0 ? static_cast<int>(box.w * k) : 0;

  std::string layout_key = fmt::format("{}|{}|{}", px, wrap_px, utf8);
  auto lit = m.layouts.find(layout_key);
  if (lit == m.layouts.end()) {
    std::vector<std::pair<std::string, FontLibrary::Line>> stored;
    for (auto& l : fonts.layout(utf8, px, wrap_px)) stored.emplace_back(std::string(l.text), l);
    lit = m.layouts.emplace(layout_key, std::move(stored)).first;
  }
  const auto& lines = lit->second;
  double line_h = fonts.line_height(px) / k;
  double total_h = line_h * static_cast<double>(lines.size());
  double widest = 0.0;
  for (auto& [t, l] : lines) widest = std::max(widest, l.width / k);
  double y = box.y;
  if (box.h > 0 && style.valign == 1) y += (box.h - total_h) * 0.5;
  if (box.h > 0 && style.valign == 2) y += box.h - total_h;

  Transform2D saved = m.xf;
  bool recorded = false;
  for (auto& [line_text, l] : lines) {
    std::string_view shown = line_text;
    if (style.visible_characters >= 0) {
      long left = static_cast<long>(style.visible_characters) - static_cast<long>(l.first_char);
      if (left <= 0) break;
      shown = utf8::prefix(line_text, static_cast<size_t>(left));
    }
    double lw = l.width / k;
    double x = box.x;
    double area = box.w > 0 ? box.w : widest;
    if (style.align == 1) x += (area - lw) * 0.5;
    if (style.align == 2) x += area - lw;
    if (!shown.empty()) {
      bool outlined = outline_px > 0;
      std::string key =
          outlined ? fmt::format("{}|{}|{},{},{},{}|{},{},{}|{}", px, outline_px, style.color.r,
                                 style.color.g, style.color.b, style.color.a, style.outline.r,
                                 style.outline.g, style.outline.b, shown)
                   : fmt::format("{}|0|{}", px, shown);
      auto tit = m.texts.find(key);
      if (m.recording) {
        if (!recorded) {
          Command& cmd = m.record(Op::kText);
          cmd.str = utf8;
          cmd.r1 = box;
          cmd.style = style;
          recorded = true;
        }
        if (tit != m.texts.end()) tit->second.used = m.frame_no;
        m.rec_whole = true;
        // The line's glyphs, with room for the outline and for strokes that overhang.
        double o = outline_px / k + 0.25 * style.size;
        Vec2 c[4] = {m.xf.apply({x - o, y - o}), m.xf.apply({x + lw + o, y - o}),
                     m.xf.apply({x + lw + o, y + line_h + o}), m.xf.apply({x - o, y + line_h + o})};
        m.touch_corners(c, 4);
        y += line_h;
        continue;
      }
      if (tit == m.texts.end()) {
        Texture t;
        std::string str(shown);
        SDL_Surface* surf = nullptr;
        if (outlined) {
          SDL_Color oc{to8(style.outline.r), to8(style.outline.g), to8(style.outline.b), 255};
          SDL_Color fc{to8(style.color.r), to8(style.color.g), to8(style.color.b), 255};
          SDL_Surface* back = TTF_RenderUTF8_Blended(fonts.font(px, outline_px), str.c_str(), oc);
          SDL_Surface* front = TTF_RenderUTF8_Blended(fonts.font(px, 0), str.c_str(), fc);
          if (back && front) {
            SDL_SetSurfaceBlendMode(front, SDL_BLENDMODE_BLEND);
            SDL_Rect at{outline_px, outline_px, front->w, front->h};
            SDL_BlitSurface(front, nullptr, back, &at);
            surf = back;
            back = nullptr;
          }
          if (back) SDL_FreeSurface(back);
          if (front) SDL_FreeSurface(front);
        } else {
          surf = TTF_RenderUTF8_Blended(fonts.font(px, 0), str.c_str(), SDL_Color{255, 255, 255, 255});
        }
        if (surf) {
          t.tex = SDL_CreateTextureFromSurface(m.sdl, surf);
          t.w = surf->w;
          t.h = surf->h;
          SDL_FreeSurface(surf);
          if (t.tex) {
            SDL_SetTextureBlendMode(t.tex, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(t.tex, SDL_ScaleModeLinear);
          }
          ++stats_.text_lines_rendered;
        }
        t.transient = m.capturing;
        tit = m.texts.emplace(key, t).first;
      }
      Texture& t = tit->second;
      t.used = m.frame_no;
      if (t.tex) {
        Color tint = outlined ? Color{1, 1, 1, style.color.a} * m.mod : style.color * m.mod;
        SDL_SetTextureColorMod(t.tex, to8(tint.r), to8(tint.g), to8(tint.b));
        SDL_SetTextureAlphaMod(t.tex, to8(tint.a));
        double o = outline_px / k;
        Rect d{x - o, y - o, t.w / k, t.h / k};
        Vec2 c0 = m.xf.apply({d.x, d.y}), c1 = m.xf.apply({d.right(), d.bottom()});
        ++stats_.draw_calls;
        if (m.xf.b == 0.0 && m.xf.c == 0.0) {
          int flip = (m.xf.a < 0 ? SDL_FLIP_HORIZONTAL : 0) | (m.xf.d < 0 ? SDL_FLIP_VERTICAL : 0);
          // Text is rasterised at whole pixel sizes: shown at its own size when that is close.
          blit(t.tex, SDL_Rect{0, 0, t.w, t.h}, std::min(c0.x, c1.x), std::min(c0.y, c1.y),
               std::abs(c1.x - c0.x), std::abs(c1.y - c0.y), flip, 0.04);
        } else {
          Vec2 c[4] = {m.xf.apply({d.x, d.y}), m.xf.apply({d.right(), d.y}),
                       m.xf.apply({d.right(), d.bottom()}), m.xf.apply({d.x, d.bottom()})};
          SDL_Color tc{to8(tint.r), to8(tint.g), to8(tint.b), to8(tint.a)};
          SDL_Vertex v[4] = {{{float(c[0].x), float(c[0].y)}, tc, {0, 0}},
                             {{float(c[1].x), float(c[1].y)}, tc, {1, 0}},
                             {{float(c[2].x), float(c[2].y)}, tc, {1, 1}},
                             {{float(c[3].x), float(c[3].y)}, tc, {0, 1}}};
          const int idx[6] = {0, 1, 2, 0, 2, 3};
          SDL_RenderGeometry(m.sdl, t.tex, v, 4, idx, 6);
        }
      }
    }
    y += line_h;
  }
  m.xf = saved;
  return {box.w > 0 ? box.w : widest, total_h};
}

}  // namespace zk
