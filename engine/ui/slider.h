#pragma once

#include <string>

#include "engine/core/signal.h"
#include "engine/ui/control.h"

namespace zk {

// A horizontal slider for a whole-number value (0..100 by default) with its text on the left and
// the value on the right. Left and right move it by one step while it has the focus (up and down
// still move the focus); a click or a drag on the track sets it.
class Slider : public Control {
 public:
  explicit Slider(std::string name = "Slider", std::string text_key = {});

  int value() const { return value_; }
  // Clamped to the range; emits value_changed when it changes.
  void set_value(int v);
  void set_value_no_signal(int v);
  void set_range(int min, int max);
  void set_step(int step) { step_ = step > 0 ? step : 1; }
  int step() const { return step_; }
  void set_font_size(int s) { font_size_ = s; }
  // Shown after the value ("%").
  void set_suffix(std::string s) { suffix_ = std::move(s); }
  // The track, in the control's own coordinates.
  Rect track_rect() const;

  Signal<int> value_changed;

  bool gui_direction(Side side) override;
  void gui_mouse_button(Vec2 position, bool down, int button) override;
  void draw(Canvas& canvas) override;

 protected:
  void _process(double delta) override;

 private:
  void set_from_field_x(double field_x);

  std::string text_;
  std::string suffix_ = "%";
  int value_ = 100;
  int min_ = 0;
  int max_ = 100;
  int step_ = 5;
  int font_size_ = 0;
  bool dragging_ = false;
};

}  // namespace zk
