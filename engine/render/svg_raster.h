#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zk {

// A parsed SVG file that can be rasterised at any scale. Safe to use from a worker thread (one
// document per thread at a time).
class SvgDocument {
 public:
  ~SvgDocument();
  SvgDocument(const SvgDocument&) = delete;
  SvgDocument& operator=(const SvgDocument&) = delete;

  // Parses the file; null (logged) if it is missing or not a usable SVG.
  static std::unique_ptr<SvgDocument> open(const std::string& path);

  // Natural size in pixels.
  double width() const { return width_; }
  double height() const { return height_; }

  struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // ARGB32, premultiplied unless un-premultiplied
  };
  // Rasterises at `scale` (pixels per natural pixel), rows top first, no padding.
  // With `straight_alpha` the pixels are un-premultiplied for plain alpha blending.
  Image rasterise(double scale, bool straight_alpha) const;
  // Rasterises at `scale`, turned by `angle` (radians, clockwise on screen). The picture's
  // top-left corner lands at (-origin_x, -origin_y) of the image.
  Image rasterise_turned(double scale, double angle, bool straight_alpha, int& origin_x,
                         int& origin_y) const;

 private:
  SvgDocument() = default;
  Image render(double scale, double angle, bool straight_alpha, bool turned, int& origin_x,
               int& origin_y) const;
  void* handle_ = nullptr;  // RsvgHandle
  double width_ = 0.0;
  double height_ = 0.0;
};

}  // namespace zk
