#include "engine/render/renderer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>
#include <stb/stb_image_resize.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <unordered_map>

#include "engine/core/context.h"
#include "engine/core/log.h"
#include "engine/core/node2d.h"
#include "engine/core/scene_tree.h"
#include "engine/render/animated_sprite.h"
#include "engine/render/asset_locator.h"
#include "engine/render/camera.h"
#include "engine/render/svg_raster.h"
#include "engine/text/font_library.h"
#include "engine/text/utf8.h"

namespace zk {

namespace {

constexpr uint64_t kPictureKeepFrames = 1800;  // unused raster sizes are dropped after this
constexpr uint64_t kTextKeepFrames = 300;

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
};

struct Picture {
  bool opened = false;
  std::unique_ptr<SvgDocument> doc;
  std::unordered_map<int, Texture> rasters;  // by scale bucket
};

struct DrawItem {
  int layer;
  int z;
  uint32_t seq;
  int parent;  // seq of the nearest 2D ancestor, -1 for none
  Node2D* node;
  Transform2D xf;
  Color mod;
  bool camera;
};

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
  SDL_Texture* frame = nullptr;
  int frame_w = 0, frame_h = 0;
  double frame_scale = 0.0;  // scale of what the frame holds
  Node* last_root = nullptr;
  Node* last_scene = nullptr;
  uint64_t frame_no = 1;

  // Current drawing state: local -> frame pixels, tint.
  Transform2D xf;
  Color mod;
  double px_scale = 1.0;  // frame pixels per local unit (geometric mean)

  std::unordered_map<std::string, Picture, StringHash, std::equal_to<>> pictures;
  std::unordered_map<std::string, Texture> texts;
  std::unordered_map<std::string, std::vector<std::pair<std::string, FontLibrary::Line>>> layouts;
  std::vector<DrawItem> items;
  std::vector<SDL_Vertex> verts;

  // Clips in frame pixels; each entry is already intersected with those below it. Entries
  // below `clip_base` came from the node's ancestors and cannot be popped by it.
  std::vector<SDL_Rect> clips;
  size_t clip_base = 0;
  std::vector<ClipState> clip_out;  // by item seq
  std::unordered_map<std::string, FileImage> files;

  void apply_clip() {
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

  Picture& picture(std::string_view path) {
    auto it = pictures.find(path);
    if (it == pictures.end()) it = pictures.emplace(std::string(path), Picture{}).first;
    Picture& p = it->second;
    if (!p.opened) {
      p.opened = true;
      if (assets) p.doc = SvgDocument::open(assets->path(path));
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
  log("Renderer ready, {}, premultiplied blend: {}", info.name ? info.name : "?", premultiplied_);
}

Renderer::~Renderer() {
  for (auto& [k, p] : impl_->pictures)
    for (auto& [b, t] : p.rasters) SDL_DestroyTexture(t.tex);
  for (auto& [k, t] : impl_->texts) SDL_DestroyTexture(t.tex);
  for (auto& [k, f] : impl_->files)
    if (f.tex) SDL_DestroyTexture(f.tex);
  if (impl_->frame) SDL_DestroyTexture(impl_->frame);
}

void Renderer::set_render_scale(double scale) { scale_ = std::clamp(scale, 0.1, 4.0); }

void Renderer::fit_output(int w, int h) {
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
  if (scene != impl_->last_scene) {
    impl_->last_scene = scene;
    preload_branch(tree.root(), scale_);
  }
  draw_nodes(tree.root());
}

void Renderer::draw_nodes(Node* root) { draw_at(root, scale_); }

void Renderer::draw_at(Node* root, double scale) {
  Impl& m = *impl_;
  m.last_root = root;
  int fw = static_cast<int>(std::lround(kFieldWidth * scale));
  int fh = static_cast<int>(std::lround(kFieldHeight * scale));
  if (!m.frame || fw != m.frame_w || fh != m.frame_h) {
    if (m.frame) SDL_DestroyTexture(m.frame);
    m.frame = SDL_CreateTexture(m.sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, fw, fh);
    if (!m.frame) {
      log("Renderer draw, cannot create a {}x{} frame: {}", fw, fh, SDL_GetError());
      m.frame_w = m.frame_h = 0;
      return;
    }
    SDL_SetTextureScaleMode(m.frame, SDL_ScaleModeLinear);
    m.frame_w = fw;
    m.frame_h = fh;
  }
  m.frame_scale = scale;
  SDL_SetRenderTarget(m.sdl, m.frame);
  m.clips.clear();
  m.clip_base = 0;
  SDL_RenderSetClipRect(m.sdl, nullptr);
  SDL_SetRenderDrawBlendMode(m.sdl, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(m.sdl, to8(clear_.r), to8(clear_.g), to8(clear_.b), 255);
  SDL_RenderClear(m.sdl);
  stats_.draw_calls = 0;
  if (!root) return;

  // Collect the visible 2D nodes with their composed transform, tint, layer and z.
  m.items.clear();
  const Camera* camera = nullptr;
  uint32_t seq = 0;
  struct Walk {
    static void visit(Renderer::Impl& m, Node* n, const Transform2D& xf, const Color& mod, int z,
                      int layer, bool world, int parent, uint32_t& seq, const Camera*& camera) {
      if (!n->visible()) return;
      Transform2D t = xf;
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
        m.items.push_back({layer, gz, seq, parent, n2, t, c * n2->self_modulate(), world});
        parent = static_cast<int>(seq++);
      }
      for (auto& child : n->children())
        visit(m, child.get(), t, c, gz, layer, world, parent, seq, camera);
    }
  };
  Walk::visit(m, root, Transform2D{}, Color{}, 0, 0, true, -1, seq, camera);
  m.items_parent.assign(seq, -1);
  for (const DrawItem& it : m.items) m.items_parent[it.seq] = it.parent;
  m.clip_out.assign(seq, ClipState{});
  std::stable_sort(m.items.begin(), m.items.end(), [](const DrawItem& a, const DrawItem& b) {
    return a.layer != b.layer ? a.layer < b.layer : a.z < b.z;
  });

  Transform2D screen{scale, 0.0, 0.0, scale, 0.0, 0.0};
  Transform2D world = camera ? screen * camera->view_transform() : screen;
  for (const DrawItem& it : m.items) {
    m.xf = (it.camera ? world : screen) * it.xf;
    m.mod = it.mod;
    m.px_scale = std::sqrt(std::abs(m.xf.a * m.xf.d - m.xf.b * m.xf.c));
    m.clips.clear();
    if (const ClipState* in = m.inherited_clip(it.parent); in && in->clipped)
      m.clips.push_back(in->rect);
    m.clip_base = m.clips.size();
    m.apply_clip();
    it.node->draw(*this);
    // What is still clipped now cuts the node's descendants as well.
    ClipState& out = m.clip_out[it.seq];
    out.known = true;
    out.clipped = !m.clips.empty();
    if (out.clipped) out.rect = m.clips.back();
  }
  m.clips.clear();
  m.clip_base = 0;
  SDL_RenderSetClipRect(m.sdl, nullptr);

  // Drop what has not been shown for a while.
  for (auto& [k, p] : m.pictures)
    std::erase_if(p.rasters, [&](auto& e) {
      bool old = m.frame_no - e.second.used > kPictureKeepFrames;
      if (old) SDL_DestroyTexture(e.second.tex);
      return old;
    });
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
  ++m.frame_no;
}

void Renderer::present() {
  Impl& m = *impl_;
  SDL_SetRenderTarget(m.sdl, nullptr);
  SDL_SetRenderDrawColor(m.sdl, 0, 0, 0, 255);
  SDL_RenderClear(m.sdl);
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(m.sdl, &w, &h);
  Rect box = letterbox_rect(w, h);
  if (m.frame && box.w > 0) {
    SDL_SetTextureBlendMode(m.frame, SDL_BLENDMODE_NONE);
    SDL_Rect dst{static_cast<int>(box.x), static_cast<int>(box.y), static_cast<int>(box.w),
                 static_cast<int>(box.h)};
    SDL_RenderCopy(m.sdl, m.frame, nullptr, &dst);
  }
  SDL_RenderPresent(m.sdl);
}

std::vector<uint8_t> Renderer::read_frame(int& width, int& height) {
  Impl& m = *impl_;
  width = height = 0;
  // Screenshots are of the field at scale 1, whatever the window's size.
  if (m.frame_scale != 1.0 && m.last_root) {
    double keep = m.frame_scale;
    draw_at(m.last_root, 1.0);
    std::vector<uint8_t> px = read_frame(width, height);
    draw_at(m.last_root, keep);
    return px;
  }
  if (!m.frame) return {};
  std::vector<uint8_t> px(static_cast<size_t>(m.frame_w) * m.frame_h * 4);
  SDL_SetRenderTarget(m.sdl, m.frame);
  if (SDL_RenderReadPixels(m.sdl, nullptr, SDL_PIXELFORMAT_RGBA32, px.data(), m.frame_w * 4) != 0) {
    log("Renderer read_frame, failed: {}", SDL_GetError());
    return {};
  }
  width = m.frame_w;
  height = m.frame_h;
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

void Renderer::preload(const std::vector<std::string>& asset_paths) {
  std::vector<std::pair<std::string, double>> wanted;
  for (auto& p : asset_paths) wanted.emplace_back(p, scale_);
  rasterise_all(wanted);
}

void Renderer::preload_branch(Node* root, double scale) {
  if (!root) return;
  std::vector<std::pair<std::string, double>> wanted;
  struct Walk {
    static void visit(Node* n, const Transform2D& xf, double scale,
                      std::vector<std::pair<std::string, double>>& out) {
      Transform2D t = xf;
      if (auto* n2 = dynamic_cast<Node2D*>(n)) t = xf * n2->transform();
      double s = scale * std::sqrt(std::abs(t.a * t.d - t.b * t.c));
      if (auto* as = dynamic_cast<AnimatedSprite*>(n)) {
        if (const SpriteFrames* f = as->frames()) {
          for (auto& name : f->names()) {
            const auto* a = f->find(name);
            for (auto& frame : a->frames)
              out.emplace_back(frame, as->size().x > 0 ? 0.0 : s * a->scale);
          }
        }
      } else if (auto* sp = dynamic_cast<Sprite*>(n)) {
        if (!sp->picture().empty()) out.emplace_back(sp->picture(), sp->size().x > 0 ? 0.0 : s);
      }
      for (auto& c : n->children()) visit(c.get(), t, scale, out);
    }
  };
  Walk::visit(root, Transform2D{}, scale, wanted);
  rasterise_all(wanted);
}

void Renderer::rasterise_all(const std::vector<std::pair<std::string, double>>& wanted) {
  Impl& m = *impl_;
  // Open documents and work out what is missing, on this thread (the cache is not shared).
  struct Job {
    SvgDocument* doc;
    int bucket;
    Texture* slot;
    SvgDocument::Image image;
  };
  std::vector<std::string> to_open;
  for (auto& [path, s] : wanted) {
    auto it = m.pictures.find(path);
    if (it == m.pictures.end() || !it->second.opened) to_open.push_back(path);
  }
  std::sort(to_open.begin(), to_open.end());
  to_open.erase(std::unique(to_open.begin(), to_open.end()), to_open.end());
  // Parsing is as costly as rasterising, so both run on workers.
  std::vector<std::unique_ptr<SvgDocument>> docs(to_open.size());
  size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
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
    p.opened = true;
    p.doc = std::move(docs[i]);
  }
  std::vector<Job> jobs;
  for (auto& [path, s] : wanted) {
    Picture& p = m.picture(path);
    if (!p.doc) continue;
    double scale = s > 0.0 ? s : scale_;
    int b = scale_bucket(scale);
    if (p.rasters.count(b)) continue;
    Texture& slot = p.rasters[b];
    slot.used = m.frame_no;
    jobs.push_back({p.doc.get(), b, &slot, {}});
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
  parallel(group_starts.size() - 1, [&](size_t g) {
    for (size_t i = group_starts[g]; i < group_starts[g + 1]; ++i)
      jobs[i].image = jobs[i].doc->rasterise(bucket_scale(jobs[i].bucket), straight);
  });
  for (Job& j : jobs) {
    j.slot->tex = m.upload(j.image, !straight);
    j.slot->w = j.image.width;
    j.slot->h = j.image.height;
    j.slot->premultiplied = !straight;
    ++stats_.pictures_rasterised;
  }
}

Vec2 Renderer::picture_size(std::string_view asset_path) {
  Picture& p = impl_->picture(asset_path);
  return p.doc ? Vec2{p.doc->width(), p.doc->height()} : Vec2{};
}

void Renderer::picture(std::string_view asset_path, const Rect& dest, const Color& tint) {
  picture_region(asset_path, {}, dest, tint);
}

void Renderer::picture_flipped(std::string_view asset_path, const Rect& dest, const Color& tint,
                               bool flip_x, bool flip_y) {
  Rect d = dest;
  Picture& p = impl_->picture(asset_path);
  if (!p.doc) return;
  if (d.w <= 0.0) d.w = p.doc->width();
  if (d.h <= 0.0) d.h = p.doc->height();
  Rect src{flip_x ? p.doc->width() : 0.0, flip_y ? p.doc->height() : 0.0,
           flip_x ? -p.doc->width() : p.doc->width(), flip_y ? -p.doc->height() : p.doc->height()};
  picture_region(asset_path, src, d, tint);
}

void Renderer::picture_region(std::string_view asset_path, const Rect& source, const Rect& dest,
                              const Color& tint) {
  Impl& m = *impl_;
  Picture& p = m.picture(asset_path);
  if (!p.doc) return;
  double nw = p.doc->width(), nh = p.doc->height();
  Rect src = (source.w == 0.0 || source.h == 0.0) ? Rect{0.0, 0.0, nw, nh} : source;
  Rect d = dest;
  if (d.w <= 0.0) d.w = std::abs(src.w);
  if (d.h <= 0.0) d.h = std::abs(src.h);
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
  int b = scale_bucket(shown);
  auto it = p.rasters.find(b);
  if (it == p.rasters.end()) {
    rasterise_all({{std::string(asset_path), bucket_scale(b)}});
    it = p.rasters.find(b);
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
  double sx = t.w / nw, sy = t.h / nh;
  ++stats_.draw_calls;
  if (m.xf.b == 0.0 && m.xf.c == 0.0) {
    bool fx = (m.xf.a < 0) != (src.w < 0), fy = (m.xf.d < 0) != (src.h < 0);
    double sx0 = std::min(src.x, src.x + src.w), sy0 = std::min(src.y, src.y + src.h);
    SDL_Rect sr{static_cast<int>(std::lround(sx0 * sx)), static_cast<int>(std::lround(sy0 * sy)),
                static_cast<int>(std::lround(std::abs(src.w) * sx)),
                static_cast<int>(std::lround(std::abs(src.h) * sy))};
    SDL_FRect dr{static_cast<float>(minx), static_cast<float>(miny),
                 static_cast<float>(maxx - minx), static_cast<float>(maxy - miny)};
    int flip = (fx ? SDL_FLIP_HORIZONTAL : 0) | (fy ? SDL_FLIP_VERTICAL : 0);
    SDL_RenderCopyExF(m.sdl, t.tex, &sr, &dr, 0.0, nullptr, static_cast<SDL_RendererFlip>(flip));
    return;
  }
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
  m.apply_clip();
}

void Renderer::pop_clip() {
  Impl& m = *impl_;
  if (m.clips.size() <= m.clip_base) return;  // an ancestor's clip stays
  m.clips.pop_back();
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
    SDL_Surface* s = IMG_Load(absolute_png_path.c_str());
    if (!s) {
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
  SDL_SetRenderDrawBlendMode(m.sdl, SDL_BLENDMODE_BLEND);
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
    Vec2 p0 = m.xf.apply({r.x, r.y}), p1 = m.xf.apply({r.right(), r.bottom()});
    SDL_FRect fr{float(std::min(p0.x, p1.x)), float(std::min(p0.y, p1.y)),
                 float(std::abs(p1.x - p0.x)), float(std::abs(p1.y - p0.y))};
    SDL_SetRenderDrawBlendMode(m.sdl, SDL_BLENDMODE_BLEND);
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
          SDL_FRect dr{float(std::min(c0.x, c1.x)), float(std::min(c0.y, c1.y)),
                       float(std::abs(c1.x - c0.x)), float(std::abs(c1.y - c0.y))};
          SDL_RenderCopyExF(m.sdl, t.tex, nullptr, &dr, 0.0, nullptr,
                            static_cast<SDL_RendererFlip>(flip));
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
