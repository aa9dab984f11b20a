#pragma once

#include "engine/ui/control.h"

namespace zk {

// A horizontal bar filled to its value between min and max (0..100 by default), with an optional
// percentage text.
class ProgressBar : public Control {
 public:
  explicit ProgressBar(std::string name = "ProgressBar");

  double value() const { return value_; }
  // Clamped to [min, max].
  void set_value(double v);
  void set_range(double min, double max);
  double min() const { return min_; }
  double max() const { return max_; }
  // 0..1.
  double ratio() const;
  void set_percent_visible(bool v) { percent_visible_ = v; }
  void set_fill_color(Color c) { fill_ = c; has_fill_ = true; }

  void draw(Canvas& canvas) override;

 private:
  double value_ = 0.0;
  double min_ = 0.0;
  double max_ = 100.0;
  bool percent_visible_ = true;
  bool has_fill_ = false;
  Color fill_;
};

}  // namespace zk
