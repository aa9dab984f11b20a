#pragma once

#include "engine/ui/control.h"

namespace zk {

// A soft rounded plate with the game's dark outline and a drop shadow: the lobby's panels, cards,
// banners and dialog sit on it. Input passes through to what lies on it.
class LobbyPlate : public Control {
 public:
  explicit LobbyPlate(std::string name = "LobbyPlate", Color fill = kCream);

  static constexpr Color kCream = Color::rgb8(255, 250, 240);
  static constexpr Color kInk = Color::rgb8(58, 40, 51);
  static constexpr Color kShadow = Color::rgb8(58, 40, 51, 70);

  void set_fill(Color c) { fill_ = c; }
  Color fill() const { return fill_; }
  void set_radius(double r) { radius_ = r; }
  void set_outline_width(double w) { outline_ = w; }
  void set_shadow(bool on) { shadow_ = on; }
  // A band of another colour along the top edge (a card's seat colour, a panel's ribbon).
  void set_header(Color c, double height) {
    header_ = c;
    header_height_ = height;
  }

  void draw(Canvas& canvas) override;

  // A filled rounded rectangle as one convex shape (so translucent colours blend once).
  static void fill_round_rect(Canvas& canvas, const Rect& r, double radius, Color c);
  // Outline and fill: the outline colour first, the fill inset by `outline` on top.
  static void round_plate(Canvas& canvas, const Rect& r, double radius, Color fill, Color ink,
                          double outline);

 private:
  Color fill_;
  Color header_{0, 0, 0, 0};
  double header_height_ = 0.0;
  double radius_ = 36.0;
  double outline_ = 7.0;
  bool shadow_ = true;
};

}  // namespace zk
