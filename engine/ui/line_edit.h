#pragma once

#include <functional>
#include <string>

#include "engine/core/signal.h"
#include "engine/ui/control.h"

namespace zk {

// A one-line text field (an IP address, a room title): typed text goes in at the caret at the
// end, Backspace deletes the character before it, Enter ("ui_accept") submits. Characters the
// filter refuses and anything past the maximum length are dropped.
class LineEdit : public Control {
 public:
  explicit LineEdit(std::string name = "LineEdit");

  const std::string& text() const { return text_; }
  // Sets the text (filtered and cut to length) without emitting text_changed.
  void set_text(std::string_view utf8);
  void clear() { set_text({}); }
  // Shown greyed while empty (a translation key).
  void set_placeholder(std::string key) { placeholder_ = std::move(key); }

  // Maximum number of characters (code points); 0 = no limit.
  void set_max_length(size_t n);
  size_t max_length() const { return max_length_; }
  // Accepts a code point or not; empty = every printable character.
  void set_filter(std::function<bool(char32_t)> filter) { filter_ = std::move(filter); }
  // Digits and dots only, at most 15 characters ("255.255.255.255").
  void set_ip_address_mode();

  // Typing (as a text input event would) and deleting, as the keyboard does.
  void insert_text(std::string_view utf8);
  void delete_char_before_caret();
  size_t length() const;

  Signal<const std::string&> text_changed;
  Signal<const std::string&> text_submitted;

  bool gui_input(const InputEvent& event) override;
  void gui_accept() override;
  void gui_mouse_button(Vec2 position, bool down, int button) override;
  void draw(Canvas& canvas) override;

 protected:
  void _process(double delta) override;

 private:
  std::string text_;
  std::string placeholder_;
  size_t max_length_ = 0;
  std::function<bool(char32_t)> filter_;
  double blink_ = 0.0;
};

}  // namespace zk
