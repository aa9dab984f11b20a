/*
 * Keeps the field's text as UTF-8 bytes but filters and counts it by code point. Typed text and
 * Backspace arrive through gui_input, change the end of the string, restart the caret blink and
 * emit text_changed. Setting the text from code passes the same filter and limit but stays silent.
 * Accepting emits the text as it stands and does not clear it.
 */
#include "engine/ui/line_edit.h"

#include <SDL2/SDL_keycode.h>

#include <cmath>

#include "engine/render/canvas.h"
#include "engine/text/utf8.h"

namespace zk {

namespace {

// Picks one to four bytes by the size of the code point: a lead byte with the top bits, then six
// bits in each following byte. U+20AC takes the three-byte branch and becomes E2 82 AC.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

LineEdit::LineEdit(std::string name) : Control(std::move(name)) { set_focusable(true); }

size_t LineEdit::length() const { return utf8::length(text_); }

void LineEdit::set_max_length(size_t n) {
  max_length_ = n;
  // The limit counts code points, so the cut goes through utf8::prefix and not a byte index. No
  // signal tells listeners that the text got shorter.
  if (n > 0 && length() > n) text_ = std::string(utf8::prefix(text_, n));
}

void LineEdit::set_ip_address_mode() {
  set_filter([](char32_t c) { return (c >= U'0' && c <= U'9') || c == U'.'; });
  // Four groups of three digits and three dots make 15. Only the characters are checked, so "1..2"
  // is accepted.
  set_max_length(15);
}

void LineEdit::set_text(std::string_view utf8_text) {
  text_.clear();
  size_t n = 0;
  for (uint32_t cp : utf8::decode(utf8_text)) {
    char32_t c = static_cast<char32_t>(cp);
    // Control codes, DEL and U+FFFD, the Unicode replacement character, are dropped before the
    // filter sees them and do not count toward the limit.
    if (c < 0x20 || c == 0x7F || c == 0xFFFD) continue;
    if (filter_ && !filter_(c)) continue;
    if (max_length_ > 0 && n >= max_length_) break;
    append_utf8(text_, c);
    ++n;
  }
}

void LineEdit::insert_text(std::string_view utf8_text) {
  std::string before = text_;
  size_t n = length();
  for (uint32_t cp : utf8::decode(utf8_text)) {
    char32_t c = static_cast<char32_t>(cp);
    if (c < 0x20 || c == 0x7F || c == 0xFFFD) continue;
    if (filter_ && !filter_(c)) continue;
    if (max_length_ > 0 && n >= max_length_) break;
    append_utf8(text_, c);
    ++n;
  }
  // Input that was wholly refused or over the limit leaves the text equal to `before`, so no
  // signal goes out.
  if (text_ != before) {
    blink_ = 0.0;
    text_changed.emit(text_);
  }
}

void LineEdit::delete_char_before_caret() {
  if (text_.empty()) return;
  // Step back over continuation bytes to the start of the last code point.
  size_t i = text_.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80) --i;
  // For "a" followed by the two bytes C3 A9, `i` starts on A9, steps back to C3 at index 1, and
  // both bytes go.
  text_.erase(i);
  blink_ = 0.0;
  text_changed.emit(text_);
}

bool LineEdit::gui_input(const InputEvent& e) {
  if (e.type == InputEvent::Type::kText) {
    insert_text(e.text);
    return true;
  }
  if (e.type == InputEvent::Type::kKey && e.pressed && e.code == SDLK_BACKSPACE) {
    delete_char_before_caret();
    return true;
  }
  return false;
}

void LineEdit::gui_accept() { text_submitted.emit(text_); }

void LineEdit::gui_mouse_button(Vec2, bool, int) {}

// The phase wraps each second; draw shows the caret while it is below 0.6, so a reset to 0 makes
// it visible at once.
void LineEdit::_process(double delta) { blink_ = std::fmod(blink_ + delta, 1.0); }

void LineEdit::draw(Canvas& canvas) {
  const UiTheme& t = theme();
  Rect r{0, 0, size().x, size().y};
  canvas.fill_rect(r, disabled() ? t.button_disabled : t.field);
  canvas.stroke_rect(r, has_focus() ? t.focus_ring : t.field_border, has_focus() ? t.focus_ring_width : t.border_width);
  Canvas::TextStyle style;
  style.size = t.font_size;
  style.valign = 1;
  Rect box{24.0, 0, r.w - 48.0, r.h};
  double caret_x = box.x;
  if (text_.empty()) {
    if (!placeholder_.empty() && !has_focus()) {
      style.color = t.placeholder;
      canvas.text(tr(placeholder_), box, style);
    }
  } else {
    style.color = t.text_dark;
    caret_x += canvas.text(text_, box, style).x;
  }
  if (has_focus() && blink_ < 0.6) {
    double h = style.size * 1.1;
    canvas.fill_rect({caret_x + 2.0, (r.h - h) / 2, 4.0, h}, t.caret);
  }
}

}  // namespace zk
