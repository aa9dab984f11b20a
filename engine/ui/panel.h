#pragma once

#include <string>

#include "engine/core/easing.h"
#include "engine/ui/control.h"

namespace zk {

class Tween;

// A framed plate behind a group of controls (a dialog, a card). It can grow or shrink to a new
// size by tween, about its centre or its top-left corner; a picture may replace the plate.
class Panel : public Control {
 public:
  explicit Panel(std::string name = "Panel");

  void set_color(Color c) { color_ = c; has_color_ = true; }
  void set_border(Color c, double width) { border_ = c; border_width_ = width; has_border_ = true; }
  // An SVG under asset/ drawn over the whole rectangle instead of the plate.
  void set_picture(std::string path) { picture_ = std::move(path); }

  // Tweens the size to `size` over `duration` seconds; keeps the centre in place when
  // `from_centre`. The `resize_finished` signal fires at the end.
  void resize_to(Vec2 size, double duration, bool from_centre = true, Trans trans = Trans::kCubic,
                 Ease ease = Ease::kInOut);
  bool is_resizing() const;

  Signal<> resize_finished;

  void draw(Canvas& canvas) override;

  // A filled rounded rectangle as one convex shape (so translucent colours blend once).
  static void fill_round_rect(Canvas& canvas, const Rect& r, double radius, Color c);
  // Outline and fill: the outline colour first, the fill inset by `outline` on top.
  static void round_plate(Canvas& canvas, const Rect& r, double radius, Color fill, Color ink, double outline);

 private:
  Tween* tween();

  std::string picture_;
  Color color_;
  Color border_;
  double border_width_ = 0.0;
  bool has_color_ = false;
  bool has_border_ = false;
  uint64_t resize_id_ = 0;
};

}  // namespace zk
