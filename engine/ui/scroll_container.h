#pragma once

#include "engine/ui/control.h"

namespace zk {

// Shows a window onto one child control (its content, usually a VBoxContainer) taller than
// itself. Everything inside is cut at the view's edges, so a row half scrolled in shows its
// visible half and the list never bleeds over what surrounds it; rows wholly outside hide until
// scrolled in. It follows the focus: a focused row inside it is scrolled into view whole. The
// mouse wheel scrolls it too.
class ScrollContainer : public Control {
 public:
  explicit ScrollContainer(std::string name = "ScrollContainer");

  double scroll() const { return scroll_; }
  // Scroll offset in pixels, clamped to the content.
  void set_scroll(double offset);
  double max_scroll() const;
  void set_follow_focus(bool f) { follow_focus_ = f; }
  bool follow_focus() const { return follow_focus_; }
  // Scrolls as little as needed to show `c` (a descendant) whole.
  void ensure_control_visible(const Control* c);
  Control* content() const;
  // Whether a descendant lies wholly inside the view now (a row cut at an edge does not).
  bool is_in_view(const Control* c) const;

  bool gui_wheel(double lines) override;
  void draw(Canvas& canvas) override;

 protected:
  void on_resized() override { refresh(); }
  void on_child_layout_changed() override { refresh(); }
  void _process(double delta) override;

 private:
  void refresh();

  mutable NodeRef<Control> last_content_;  // the content as last found
  double scroll_ = 0.0;
  bool follow_focus_ = true;
  bool refreshing_ = false;
};

}  // namespace zk
