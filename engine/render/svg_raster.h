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

 private:
  SvgDocument() = default;
  void* handle_ = nullptr;  // RsvgHandle
  double width_ = 0.0;
  double height_ = 0.0;
};

}  // namespace zk
