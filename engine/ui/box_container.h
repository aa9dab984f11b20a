#pragma once

#include "engine/ui/control.h"

namespace zk {

// Lays its visible child controls out in a column or a row, in child order, `separation` pixels
// apart, and grows to fit them along that axis. Across the axis children take the container's
// width (column) or height (row) unless `fill` is off, then they keep their own and are centred.
class BoxContainer : public Control {
 public:
  BoxContainer(std::string name, bool vertical);

  bool vertical() const { return vertical_; }
  double separation() const { return separation_; }
  void set_separation(double s);
  void set_fill(bool f);
  // Lays the children out now (it also does so whenever a child changes).
  void sort_children();
  Vec2 minimum_size() const override;

 protected:
  void on_resized() override { sort_children(); }
  void on_child_layout_changed() override { sort_children(); }

 private:
  bool vertical_;
  bool fill_ = true;
  bool sorting_ = false;
  double separation_ = 16.0;
};

class VBoxContainer : public BoxContainer {
 public:
  explicit VBoxContainer(std::string name = "VBoxContainer") : BoxContainer(std::move(name), true) {}
};

class HBoxContainer : public BoxContainer {
 public:
  explicit HBoxContainer(std::string name = "HBoxContainer") : BoxContainer(std::move(name), false) {}
};

}  // namespace zk
