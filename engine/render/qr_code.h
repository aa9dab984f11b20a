#pragma once

#include <string>
#include <vector>

#include "engine/core/node2d.h"

namespace zk {

// A QR code of a text (an address a phone's camera opens), drawn as dark squares on a light
// square with its quiet zone, `side` pixels wide, its top-left at the node's origin. Encoded by
// libqrencode (error correction M); a text it cannot encode draws nothing.
class QrCode : public Node2D {
 public:
  explicit QrCode(std::string name = "QrCode") : Node2D(std::move(name)) {}

  void set_text(const std::string& text);
  const std::string& text() const { return text_; }
  void set_side(double side) { side_ = side; }
  double side() const { return side_; }
  // Modules a row (0 when nothing is encoded) and whether one is dark, row by row.
  int width() const { return width_; }
  bool dark(int x, int y) const { return modules_[static_cast<size_t>(y) * width_ + x]; }

  void draw(Canvas& canvas) override;

 private:
  std::string text_;
  int width_ = 0;
  std::vector<bool> modules_;
  double side_ = 240.0;
};

}  // namespace zk
