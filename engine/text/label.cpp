/*
 * Holds a text or a translation key and hands the resulting string to the canvas. Each change of
 * text_ also refreshes char_count_, which the partial reveal is computed from. Measuring goes
 * through the context's FontLibrary, with the same style that draw() passes on.
 */
#include "engine/text/label.h"

#include <algorithm>
#include <cmath>

#include "engine/core/context.h"
#include "engine/text/font_library.h"
#include "engine/text/translation.h"
#include "engine/text/utf8.h"

namespace zk {

Label::Label(std::string name, std::string text) : Node2D(std::move(name)) {
  set_text(std::move(text));
}

void Label::set_text(std::string utf8) {
  // The connection goes along with the key: otherwise the next locale change would run
  // retranslate() with an empty key and blank the text.
  key_.clear();
  locale_conn_.disconnect();
  text_ = std::move(utf8);
  char_count_ = utf8::length(text_);
}

void Label::set_key(std::string key) {
  key_ = std::move(key);
  retranslate();
  if (Context* ctx = context()) {
    if (auto* t = ctx->find<Translation>())
      locale_conn_ = t->locale_changed.connect(this, [this](const std::string&) { retranslate(); });
  }
}

// A key set while there was no context shows as itself and follows no locale, so it is set again
// here to translate and connect.
void Label::_enter_tree() {
  if (!key_.empty()) set_key(key_);
}

void Label::retranslate() {
  const Translation* t = context() ? context()->find<Translation>() : nullptr;
  text_ = t ? t->tr(key_) : key_;
  char_count_ = utf8::length(text_);
}

void Label::set_shown_fraction(double f) { shown_fraction_ = std::clamp(f, 0.0, 1.0); }

int Label::shown_characters() const {
  // For 100 characters, 0.29 times 100 comes out just below 29, and floor alone would give 28.
  if (shown_fraction_ >= 1.0) return static_cast<int>(char_count_);
  // A small epsilon so a fraction tweened to exactly k/n shows k characters.
  return static_cast<int>(std::floor(shown_fraction_ * static_cast<double>(char_count_) + 1e-9));
}

Vec2 Label::text_size() const {
  FontLibrary* fonts = context() ? context()->find<FontLibrary>() : nullptr;
  if (!fonts || text_.empty()) return {};
  int wrap = style_.wrap && size_.x > 0 ? static_cast<int>(size_.x) : 0;
  auto lines = fonts->layout(text_, style_.size, wrap);
  double w = 0.0;
  for (auto& l : lines) w = std::max(w, static_cast<double>(l.width));
  // The outline adds its width on both sides of the whole block, not per line: two lines of height
  // 24 with outline 2 are 52 high.
  double o = style_.outline.a > 0.0 ? 2.0 * style_.outline_width : 0.0;
  return {w + o, fonts->line_height(style_.size) * static_cast<double>(lines.size()) + o};
}

void Label::draw(Canvas& canvas) {
  if (text_.empty()) return;
  Canvas::TextStyle s = style_;
  s.valign = static_cast<int>(valign_);
  s.visible_characters = shown_characters();
  if (s.visible_characters == 0) return;
  if (s.visible_characters >= static_cast<int>(char_count_)) s.visible_characters = -1;
  canvas.text(text_, {0.0, 0.0, size_.x, size_.y}, s);
}

}  // namespace zk
