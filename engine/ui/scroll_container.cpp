#include "engine/ui/scroll_container.h"

#include <algorithm>

#include "engine/render/canvas.h"

namespace zk {

namespace {
constexpr double kWheelStep = 90.0;   // pixels per wheel line
constexpr double kBarWidth = 14.0;
}  // namespace

ScrollContainer::ScrollContainer(std::string name) : Control(std::move(name)) { set_mouse_filter(MouseFilter::kPass); }

Control* ScrollContainer::content() const {
  // Asked every frame; the content is nearly always the first child, as it was last time.
  if (Control* last = last_content_.get(); last && !children().empty() && children().front().get() == last)
    return last;
  for (auto& ch : children())
    if (auto* c = dynamic_cast<Control*>(ch.get())) {
      last_content_ = c->ref<Control>();
      return c;
    }
  return nullptr;
}

double ScrollContainer::max_scroll() const {
  Control* c = content();
  return c ? std::max(0.0, c->size().y - size().y) : 0.0;
}

void ScrollContainer::set_scroll(double offset) {
  double s = std::clamp(offset, 0.0, max_scroll());
  if (s == scroll_) return;
  scroll_ = s;
  refresh();
}

bool ScrollContainer::is_in_view(const Control* c) const {
  Rect view = global_rect();
  Rect r = c->global_rect();
  return r.top() >= view.top() - 0.5 && r.bottom() <= view.bottom() + 0.5;
}

void ScrollContainer::ensure_control_visible(const Control* c) {
  if (!c || !is_ancestor_of(c)) return;
  Rect view = global_rect();
  Rect r = c->global_rect();
  double scale = size().y > 0.0 ? view.h / size().y : 1.0;
  if (scale <= 0.0) return;
  if (r.top() < view.top())
    set_scroll(scroll_ - (view.top() - r.top()) / scale);
  else if (r.bottom() > view.bottom())
    set_scroll(scroll_ + (r.bottom() - view.bottom()) / scale);
}

bool ScrollContainer::gui_wheel(double lines) {
  if (max_scroll() <= 0.0) return false;
  set_scroll(scroll_ - lines * kWheelStep);
  return true;
}

void ScrollContainer::refresh() {
  if (refreshing_) return;
  Control* c = content();
  if (!c) return;
  refreshing_ = true;
  if (c->size().x != size().x - kBarWidth) c->set_size({size().x - kBarWidth, c->size().y});
  scroll_ = std::clamp(scroll_, 0.0, max_scroll());
  c->set_position({0.0, -scroll_});
  // Rows with any part inside the view are shown (the view cuts them when drawn); rows wholly
  // outside hide until scrolled in.
  for (auto& ch : c->children()) {
    auto* row = dynamic_cast<Control*>(ch.get());
    if (!row || (!row->visible() && !row->scrolled_out())) continue;
    double top = row->position().y - scroll_;
    bool in = top < size().y - 0.5 && top + row->size().y > 0.5;
    if (in && row->scrolled_out()) {
      row->set_scrolled_out(false);
      row->show();
    } else if (!in && row->visible()) {
      row->set_scrolled_out(true);
      row->hide();
    }
  }
  refreshing_ = false;
}

void ScrollContainer::_process(double) {
  // Content that changed without telling us (rows resized in place) is caught here.
  if (Control* c = content(); c && c->position().y != -scroll_) refresh();
}

void ScrollContainer::draw(Canvas& canvas) {
  // Left pushed on purpose: it cuts the rows drawn after this, and the renderer pops it after them.
  canvas.push_clip({0.0, 0.0, size().x, size().y});
  double max = max_scroll();
  if (max <= 0.0) return;
  const UiTheme& t = theme();
  double h = size().y;
  double total = h + max;
  double thumb = std::max(48.0, h * h / total);
  double y = (h - thumb) * (scroll_ / max);
  canvas.fill_rect({size().x - kBarWidth + 4.0, 0, kBarWidth - 8.0, h}, Color{0, 0, 0, 0.25});
  canvas.fill_rect({size().x - kBarWidth + 4.0, y, kBarWidth - 8.0, thumb}, t.scroll_bar);
}

}  // namespace zk
