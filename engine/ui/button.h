#pragma once

#include <string>

#include "engine/ui/base_button.h"

namespace zk {

// A button with a text (a translation key) on a coloured plate; normal, hover, pressed, focused
// (a ring) and disabled looks come from the theme, or an optional picture per state.
class Button : public BaseButton {
 public:
  explicit Button(std::string name = "Button", std::string text_key = {});

  const std::string& text() const { return text_; }
  // The translation key (or plain text) shown on it.
  void set_text(std::string key) { text_ = std::move(key); }
  int font_size() const { return font_size_; }
  void set_font_size(int s) { font_size_ = s; }
  // 0 = left, 1 = centre, 2 = right.
  void set_align(int a) { align_ = a; }
  // An optional icon drawn left of the text (an SVG under asset/).
  void set_icon(std::string path) { icon_ = std::move(path); }
  // Draws no plate, only the text and the focus ring.
  void set_flat(bool f) { flat_ = f; }

  void draw(Canvas& canvas) override;

 protected:
  void draw_plate(Canvas& canvas, const Rect& r);
  void draw_label(Canvas& canvas, const Rect& r);
  // The rounded look of the theme's button family in the given colours: the glow ring while
  // focused, the lip, the face (lighter while hovered or focused, pressed down onto the lip) and
  // its highlight. Returns the face, where the text goes.
  Rect draw_round_plate(Canvas& canvas, const Rect& r, Color fill, Color lip, double radius, Color ink,
                        double ink_width);

 private:
  std::string text_;
  std::string icon_;
  int font_size_ = 0;  // 0 = the theme's
  int align_ = 1;
  bool flat_ = false;
};

}  // namespace zk
