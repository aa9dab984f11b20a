// Pictures in the browser: no librsvg there, so tools/web_build.sh rasterises every SVG ahead at
// the scales the game shows ("NAME.svg" becomes "NAME.svg@S.png" for each scale S) and writes
// each picture's natural size and scales to "pictures.json" in the asset folder. A document is
// that entry; rasterising takes the smallest raster at or above the scale asked for and resamples
// it to the exact size, so sizes match the native build's to the pixel.
#include "engine/render/svg_raster.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <stb/stb_image_resize.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>

#include <fmt/format.h>
#include <cmath>
#include <cstdlib>
#include <map>

#include "engine/core/files.h"
#include "engine/core/log.h"

namespace zk {

namespace {

// What the manifest tells about one picture. manifest() keeps only entries with at least one
// positive scale, so render() may take scales.back() without a check.
struct Entry {
  double width = 0.0;
  double height = 0.0;
  std::vector<double> scales;  // ascending
};

std::string asset_root() {
  const char* dir = std::getenv("ZK_ASSET_DIR");
  return dir && dir[0] ? dir : "/asset";
}

// Reads the manifest once: natural sizes and raster scales by path below the asset folder.
const std::map<std::string, Entry>& manifest() {
  // Built on the first call, by one thread even if several arrive together. An unusable file
  // leaves the map empty for the rest of the run, and open() then finds nothing.
  static const std::map<std::string, Entry> entries = [] {
    std::map<std::string, Entry> out;
    std::string path = files::join(asset_root(), "pictures.json");
    std::string error;
    auto text = files::read_file(path, &error);
    // A missing file gives a null document and bad text a discarded one; neither is an object, so
    // one test catches both.
    nlohmann::json doc = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
    if (!doc.is_object()) {
      log("SvgDocument manifest unusable: {} {}", path, error);
      return out;
    }
    for (auto& [name, e] : doc.items()) {
      if (!e.is_object() || !e.value("w", 0.0) || !e.value("h", 0.0) || !e.contains("scales")) continue;
      Entry entry{e.value("w", 0.0), e.value("h", 0.0), {}};
      for (auto& s : e["scales"])
        if (s.is_number() && s.get<double>() > 0) entry.scales.push_back(s.get<double>());
      // The binary search in render() relies on this order.
      std::sort(entry.scales.begin(), entry.scales.end());
      if (!entry.scales.empty()) out.emplace(name, std::move(entry));
    }
    log("SvgDocument manifest, {} pictures", out.size());
    return out;
  }();
  return entries;
}

// The text must match the scale in the raster's file name. 1.5 is written as 1.500 and cut to 1.5;
// 10 is written as 10.000, and the point stops the stripping so that it ends as 10 and not 1.
std::string scale_text(double s) {
  std::string t = fmt::format("{:.3f}", s);
  while (t.back() == '0') t.pop_back();
  if (t.back() == '.') t.pop_back();
  return t;
}

// Straight-alpha RGBA bytes of one raster file.
bool load_rgba(const std::string& path, std::vector<uint8_t>& rgba, int& w, int& h) {
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (!loaded) {
    log("SvgDocument raster missing: {}: {}", path, IMG_GetError());
    return false;
  }
  // RGBA32 names the byte order in memory, so byte 0 is red on any machine, as pack() expects.
  SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  if (!s) return false;
  w = s->w;
  h = s->h;
  rgba.resize(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    std::memcpy(&rgba[static_cast<size_t>(y) * w * 4], static_cast<uint8_t*>(s->pixels) + y * s->pitch,
                static_cast<size_t>(w) * 4);
  SDL_FreeSurface(s);
  return true;
}

// Turns four RGBA bytes into one ARGB word, premultiplied unless straight is set. Adding 127
// rounds to nearest: red 200 at alpha 200 gives 40127 / 255 = 157, where plain division gives 156.
uint32_t pack(const uint8_t* p, bool straight) {
  uint32_t r = p[0], g = p[1], b = p[2], a = p[3];
  if (!straight && a != 255) {
    r = (r * a + 127) / 255;
    g = (g * a + 127) / 255;
    b = (b * a + 127) / 255;
  }
  return (a << 24) | (r << 16) | (g << 8) | b;
}

}  // namespace

// What handle_ points to in this build: allocated in open(), read in render() and deleted by the
// destructor, which must all cast to this type.
struct WebPicture {
  std::string path;  // the SVG's path; rasters sit beside it
  Entry entry;
};

SvgDocument::~SvgDocument() { delete static_cast<WebPicture*>(handle_); }

std::unique_ptr<SvgDocument> SvgDocument::open(const std::string& path) {
  std::string root = asset_root() + "/";
  // Manifest keys are relative to the asset folder, so /asset/a/b.svg is looked up as a/b.svg. A
  // path outside the folder is looked up as given.
  std::string key = path.rfind(root, 0) == 0 ? path.substr(root.size()) : path;
  const auto& all = manifest();
  auto it = all.find(key);
  if (it == all.end()) {
    log("SvgDocument open, failed: {}: not among the rasterised pictures", path);
    return nullptr;
  }
  std::unique_ptr<SvgDocument> doc(new SvgDocument());
  doc->handle_ = new WebPicture{path, it->second};
  doc->width_ = it->second.width;
  doc->height_ = it->second.height;
  return doc;
}

SvgDocument::Image SvgDocument::rasterise(double scale, bool straight_alpha) const {
  int ox = 0, oy = 0;
  return render(scale, 0.0, straight_alpha, false, ox, oy);
}

SvgDocument::Image SvgDocument::rasterise_turned(double scale, double angle, bool straight_alpha,
                                                 int& origin_x, int& origin_y) const {
  return render(scale, angle, straight_alpha, true, origin_x, origin_y);
}

SvgDocument::Image SvgDocument::render(double scale, double angle, bool straight_alpha,
                                       bool turned, int& origin_x, int& origin_y) const {
  const auto& pic = *static_cast<const WebPicture*>(handle_);
  Image img;
  origin_x = origin_y = 0;
  // The upright picture at the exact size the native rasteriser gives.
  int w = std::clamp(static_cast<int>(std::ceil(width_ * scale - 1e-6)), 1, 8192);
  int h = std::clamp(static_cast<int>(std::ceil(height_ * scale - 1e-6)), 1, 8192);
  const auto& scales = pic.entry.scales;
  // With scales 1 and 2, a request for 1.5 takes 2, and one for 3 runs past the end and enlarges
  // 2. The tolerance lets a request that rounding put just above 1 still use 1.
  auto at = std::lower_bound(scales.begin(), scales.end(), scale - 1e-9);
  double source_scale = at == scales.end() ? scales.back() : *at;
  std::vector<uint8_t> src;
  int sw = 0, sh = 0;
  if (!load_rgba(pic.path + "@" + scale_text(source_scale) + ".png", src, sw, sh)) return {};
  std::vector<uint8_t> up(static_cast<size_t>(w) * h * 4);
  // A raster that already fits skips the resize. Otherwise channel 3 is named as alpha, so colours
  // are weighted by it and clear pixels do not bleed into the edges.
  if (sw == w && sh == h) {
    up = std::move(src);
  } else if (!stbir_resize_uint8_generic(src.data(), sw, sh, 0, up.data(), w, h, 0, 4, 3, 0,
                                         STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT,
                                         STBIR_COLORSPACE_LINEAR, nullptr)) {
    return {};
  }
  if (!turned) {
    img.width = w;
    img.height = h;
    img.pixels.resize(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < img.pixels.size(); ++i) img.pixels[i] = pack(&up[i * 4], straight_alpha);
    return img;
  }
  // Turned: the bounds of the turned rectangle, each pixel sampled back (bilinear, premultiplied).
  double cs = std::cos(angle), sn = std::sin(angle);
  double xs[4] = {0.0, double(w), double(w), 0.0}, ys[4] = {0.0, 0.0, double(h), double(h)};
  double minx = 1e9, miny = 1e9, maxx = -1e9, maxy = -1e9;
  for (int i = 0; i < 4; ++i) {
    double x = cs * xs[i] - sn * ys[i], y = sn * xs[i] + cs * ys[i];
    minx = std::min(minx, x), maxx = std::max(maxx, x);
    miny = std::min(miny, y), maxy = std::max(maxy, y);
  }
  origin_x = static_cast<int>(std::floor(minx));
  origin_y = static_cast<int>(std::floor(miny));
  img.width = std::clamp(static_cast<int>(std::ceil(maxx)) - origin_x, 1, 8192);
  img.height = std::clamp(static_cast<int>(std::ceil(maxy)) - origin_y, 1, 8192);
  img.pixels.assign(static_cast<size_t>(img.width) * img.height, 0);
  // Outside the picture counts as clear, which softens the turned edges. Colour is multiplied by
  // alpha before mixing, so the hidden colour of clear texels adds nothing.
  auto texel = [&](int x, int y, double out[4]) {
    if (x < 0 || y < 0 || x >= w || y >= h) {
      out[0] = out[1] = out[2] = out[3] = 0.0;
      return;
    }
    const uint8_t* p = &up[(static_cast<size_t>(y) * w + x) * 4];
    double a = p[3] / 255.0;
    out[0] = p[0] * a, out[1] = p[1] * a, out[2] = p[2] * a, out[3] = p[3];
  };
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      double px = x + origin_x + 0.5, py = y + origin_y + 0.5;
      // Turns the pixel's centre back into the upright picture. Taking off 0.5 makes whole numbers
      // mean texel centres: at angle 0, pixel 0 gives 0.5 - 0.5 = 0, exactly texel 0.
      double u = cs * px + sn * py - 0.5, v = -sn * px + cs * py - 0.5;
      int x0 = static_cast<int>(std::floor(u)), y0 = static_cast<int>(std::floor(v));
      double fx = u - x0, fy = v - y0, c[4][4], sum[4] = {0, 0, 0, 0};
      texel(x0, y0, c[0]), texel(x0 + 1, y0, c[1]), texel(x0, y0 + 1, c[2]), texel(x0 + 1, y0 + 1, c[3]);
      // The weights add up to 1: fx 0.25 and fy 0.5 give 0.375, 0.125, 0.375 and 0.125.
      double wt[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
      for (int k = 0; k < 4; ++k)
        for (int ch = 0; ch < 4; ++ch) sum[ch] += c[k][ch] * wt[k];
      uint32_t a = static_cast<uint32_t>(std::lround(std::clamp(sum[3], 0.0, 255.0)));
      if (a == 0) continue;
      // The sums are premultiplied, and dividing by the alpha share undoes that: 40 at alpha 100
      // becomes 102. Alpha 0 was skipped above, so the divisor is not zero.
      double div = straight_alpha ? a / 255.0 : 1.0;
      auto chan = [&](double v2) {
        return static_cast<uint32_t>(std::lround(std::clamp(v2 / div, 0.0, 255.0)));
      };
      img.pixels[static_cast<size_t>(y) * img.width + x] =
          (a << 24) | (chan(sum[0]) << 16) | (chan(sum[1]) << 8) | chan(sum[2]);
    }
  }
  return img;
}

}  // namespace zk
