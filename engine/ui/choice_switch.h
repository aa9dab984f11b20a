#pragma once

#include <string>
#include <vector>

#include "engine/core/signal.h"
#include "engine/ui/control.h"

namespace zk {

// One of a few choices, shown as "‹ choice ›" after an optional caption. Left and right step
// through the choices while it has the focus (up and down still move the focus); a click, or
// accept, steps to the next one. Captions and choices are translation keys.
class ChoiceSwitch : public Control {
 public:
  explicit ChoiceSwitch(std::string name = "ChoiceSwitch", std::string caption_key = {});

  void set_choices(std::vector<std::string> keys);
  const std::vector<std::string>& choices() const { return choices_; }
  int index() const { return index_; }
  // Clamped to the choices; emits index_changed when it changes.
  void set_index(int i);
  void set_index_no_signal(int i);
  // The choice's key.
  std::string value() const;
  void set_font_size(int s) { font_size_ = s; }
  void set_text_color(Color c) { text_color_ = c; has_text_color_ = true; }
  // The share of the width the caption takes (the choice fills the rest).
  void set_caption_share(double share) { caption_share_ = share; }

  Signal<int> index_changed;

  bool gui_direction(Side side) override;
  void gui_accept() override;
  void gui_mouse_button(Vec2 position, bool down, int button) override;
  void draw(Canvas& canvas) override;

 private:
  void step(int by);

  std::string caption_;
  std::vector<std::string> choices_;
  int index_ = 0;
  int font_size_ = 0;
  double caption_share_ = 0.5;
  Color text_color_;
  bool has_text_color_ = false;
};

}  // namespace zk
