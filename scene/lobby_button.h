#pragma once

#include <string>

#include "engine/ui/button.h"

namespace zk {

// The lobby's candy-coloured button: a rounded plate with the dark outline, a darker lip below
// and a white glow ring while focused; the text (a translation key) in white with an outline, or
// none when a child label carries it.
class LobbyButton : public Button {
 public:
  explicit LobbyButton(std::string name = "LobbyButton", std::string text_key = {},
                       Color fill = kBlue, Color shade = kBlueShade);

  static constexpr Color kPink = Color::rgb8(255, 111, 168);
  static constexpr Color kPinkShade = Color::rgb8(217, 74, 134);
  static constexpr Color kBlue = Color::rgb8(74, 163, 255);
  static constexpr Color kBlueShade = Color::rgb8(47, 120, 208);
  static constexpr Color kYellow = Color::rgb8(255, 210, 63);
  static constexpr Color kYellowShade = Color::rgb8(224, 168, 28);
  static constexpr Color kGreen = Color::rgb8(76, 208, 122);
  static constexpr Color kGreenShade = Color::rgb8(47, 160, 90);
  static constexpr Color kPlum = Color::rgb8(155, 107, 209);
  static constexpr Color kPlumShade = Color::rgb8(118, 76, 168);

  void set_colors(Color fill, Color shade) {
    fill_ = fill;
    shade_ = shade;
  }
  // A picture (an SVG under asset/) drawn above the text, `size` pixels square.
  void set_picture(std::string path, double size) {
    picture_ = std::move(path);
    picture_size_ = size;
  }
  const std::string& picture() const { return picture_; }
  // Moves a picture without text up (negative) or down from the middle.
  void set_picture_offset(double dy) { picture_dy_ = dy; }

  void draw(Canvas& canvas) override;

 private:
  Color fill_;
  Color shade_;
  std::string picture_;
  double picture_size_ = 0.0;
  double picture_dy_ = 0.0;
};

}  // namespace zk
