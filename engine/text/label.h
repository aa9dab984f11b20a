#pragma once

#include <string>

#include "engine/core/node2d.h"
#include "engine/core/signal.h"
#include "engine/render/canvas.h"

namespace zk {

// Text on the canvas, with its top-left at the node's origin. Given a translation key it shows
// the key's text in the current locale and follows locale changes; given plain text it shows it
// as it is. The box size aligns and wraps the text; the shown fraction reveals a leading part of
// the characters (typed dialogue) without moving the ones already shown.
class Label : public Node2D {
 public:
  enum class Align { kLeft = 0, kCenter = 1, kRight = 2 };
  enum class VAlign { kTop = 0, kCenter = 1, kBottom = 2 };

  explicit Label(std::string name = "Label", std::string text = {});

  // Plain text, shown as it is (clears any key).
  void set_text(std::string utf8);
  // A translation key, shown translated.
  void set_key(std::string key);
  const std::string& key() const { return key_; }
  // The text shown when fully revealed (the translation for a key).
  const std::string& text() const { return text_; }

  int font_size() const { return style_.size; }
  void set_font_size(int px) { style_.size = px; }
  Color color() const { return style_.color; }
  void set_color(Color c) { style_.color = c; }
  void set_outline(Color c, int width) {
    style_.outline = c;
    style_.outline_width = width;
  }
  Align align() const { return static_cast<Align>(style_.align); }
  void set_align(Align a) { style_.align = static_cast<int>(a); }
  VAlign valign() const { return valign_; }
  void set_valign(VAlign a) { valign_ = a; }
  bool wrap() const { return style_.wrap; }
  void set_wrap(bool w) { style_.wrap = w; }
  // The box; {0, 0} = as large as the text.
  Vec2 size() const { return size_; }
  void set_size(Vec2 s) { size_ = s; }
  const Canvas::TextStyle& style() const { return style_; }

  // Fraction of the characters shown, 0..1 (1 = all).
  double shown_fraction() const { return shown_fraction_; }
  void set_shown_fraction(double f);
  // Code points of text().
  int character_count() const { return static_cast<int>(char_count_); }
  // How many characters the shown fraction reveals.
  int shown_characters() const;

  // The size the whole text takes at scale 1 (wrapped in the box's width when wrapping), through
  // the context's FontLibrary; {0, 0} without one. Works headless, without a renderer.
  Vec2 text_size() const;

  void draw(Canvas& canvas) override;

 protected:
  void _enter_tree() override;

 private:
  void retranslate();

  std::string key_;
  std::string text_;
  size_t char_count_ = 0;
  Canvas::TextStyle style_{};
  VAlign valign_ = VAlign::kTop;
  Vec2 size_;
  double shown_fraction_ = 1.0;
  ScopedConnection locale_conn_;
};

}  // namespace zk
