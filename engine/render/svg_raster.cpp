/*
 * Loads an SVG through librsvg and draws it with cairo into a tightly packed ARGB image. Opening
 * settles the natural size once; both rasterising calls then go through one routine that scales
 * that size, picks the pixel bounds, renders and copies the rows out. Cairo works in premultiplied
 * alpha, so straight alpha is made in a last pass over the copied pixels.
 */
#include "engine/render/svg_raster.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/log.h"

namespace zk {

SvgDocument::~SvgDocument() {
  if (handle_) g_object_unref(static_cast<RsvgHandle*>(handle_));
}

std::unique_ptr<SvgDocument> SvgDocument::open(const std::string& path) {
  GError* error = nullptr;
  RsvgHandle* h = rsvg_handle_new_from_file(path.c_str(), &error);
  if (!h) {
    log("SvgDocument open, failed: {}: {}", path, error ? error->message : "?");
    if (error) g_error_free(error);
    return nullptr;
  }
  // From here the document owns the handle, so the early return below releases it through the
  // destructor.
  std::unique_ptr<SvgDocument> doc(new SvgDocument());
  doc->handle_ = h;
  gdouble w = 0, hgt = 0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(h, &w, &hgt) || w <= 0 || hgt <= 0) {
    // No absolute size: fall back to the viewBox.
    gboolean has_w, has_h, has_vb;
    RsvgLength lw, lh;
    RsvgRectangle vb;
    rsvg_handle_get_intrinsic_dimensions(h, &has_w, &lw, &has_h, &lh, &has_vb, &vb);
    if (has_vb && vb.width > 0 && vb.height > 0) {
      w = vb.width;
      hgt = vb.height;
    }
  }
  if (w <= 0 || hgt <= 0) {
    log("SvgDocument open, no size: {}", path);
    return nullptr;
  }
  doc->width_ = w;
  doc->height_ = hgt;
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
  Image img;
  origin_x = origin_y = 0;
  if (!turned) {
    // The small subtraction keeps rounding noise from adding a pixel: 100 * 1.1 comes out slightly
    // above 110 and would otherwise round up to 111.
    img.width = std::clamp(static_cast<int>(std::ceil(width_ * scale - 1e-6)), 1, 8192);
    img.height = std::clamp(static_cast<int>(std::ceil(height_ * scale - 1e-6)), 1, 8192);
  } else {
    // The turned picture's bounds, in whole pixels around its top-left corner.
    double cs = std::cos(angle), sn = std::sin(angle), w = width_ * scale, h = height_ * scale;
    double xs[4] = {0.0, w, w, 0.0}, ys[4] = {0.0, 0.0, h, h};
    double minx = 1e9, miny = 1e9, maxx = -1e9, maxy = -1e9;
    for (int i = 0; i < 4; ++i) {
      double x = cs * xs[i] - sn * ys[i], y = sn * xs[i] + cs * ys[i];
      minx = std::min(minx, x), maxx = std::max(maxx, x);
      miny = std::min(miny, y), maxy = std::max(maxy, y);
    }
    // Rounding goes outward so that partly covered edge pixels are kept. A picture 10 wide and 20
    // high after a quarter turn spans x from -20 to 0, so origin_x is -20 and the shift below
    // brings it to column 0.
    origin_x = static_cast<int>(std::floor(minx));
    origin_y = static_cast<int>(std::floor(miny));
    img.width = std::clamp(static_cast<int>(std::ceil(maxx)) - origin_x, 1, 8192);
    img.height = std::clamp(static_cast<int>(std::ceil(maxy)) - origin_y, 1, 8192);
  }
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, img.width, img.height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return {};
  }
  cairo_t* cr = cairo_create(surface);
  if (turned) {
    // Cairo applies the transform added last to the coordinates first, so the picture turns about
    // its own corner and is then shifted into the image.
    cairo_translate(cr, -origin_x, -origin_y);
    cairo_rotate(cr, angle);
  }
  // The scale takes effect here: librsvg fits the document to this viewport, given in unturned
  // coordinates.
  RsvgRectangle viewport{0.0, 0.0, width_ * scale, height_ * scale};
  GError* error = nullptr;
  if (!rsvg_handle_render_document(static_cast<RsvgHandle*>(handle_), cr, &viewport, &error)) {
    log("SvgDocument rasterise, failed: {}", error ? error->message : "?");
    if (error) g_error_free(error);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  int stride = cairo_image_surface_get_stride(surface);
  // Cairo may pad its rows, so they are copied one by one to leave the padding behind.
  img.pixels.resize(static_cast<size_t>(img.width) * img.height);
  for (int y = 0; y < img.height; ++y)
    std::memcpy(&img.pixels[static_cast<size_t>(y) * img.width], data + static_cast<size_t>(y) * stride,
                static_cast<size_t>(img.width) * 4);
  cairo_surface_destroy(surface);
  if (straight_alpha) {
    for (uint32_t& p : img.pixels) {
      uint32_t a = p >> 24;
      // Alpha 0 would divide by zero and 255 changes nothing. Otherwise a red of 64 at alpha 128
      // becomes (64 * 255 + 64) / 128 = 128.
      if (a == 0 || a == 255) continue;
      uint32_t r = (((p >> 16) & 0xFF) * 255 + a / 2) / a;
      uint32_t g = (((p >> 8) & 0xFF) * 255 + a / 2) / a;
      uint32_t b = ((p & 0xFF) * 255 + a / 2) / a;
      p = (a << 24) | (std::min(r, 255u) << 16) | (std::min(g, 255u) << 8) | std::min(b, 255u);
    }
  }
  return img;
}

}  // namespace zk
