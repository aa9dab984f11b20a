/*
 * Lays out child controls one after another along one axis and sizes itself to fit them. Changing
 * the separation or fill sorts again at once. Hidden children take no place unless they are merely
 * scrolled out.
 */
#include "engine/ui/box_container.h"

#include <algorithm>

namespace zk {

BoxContainer::BoxContainer(std::string name, bool vertical) : Control(std::move(name)), vertical_(vertical) {
  set_mouse_filter(MouseFilter::kPass);
}

void BoxContainer::set_separation(double s) {
  separation_ = s;
  sort_children();
}

void BoxContainer::set_fill(bool f) {
  fill_ = f;
  sort_children();
}

namespace {

// Children that take a place: shown ones, and rows a scroll container hid only for being out of
// its view.
bool takes_place(const Control* c) { return c->visible() || c->scrolled_out(); }

}  // namespace

Vec2 BoxContainer::minimum_size() const {
  double along = 0.0, across = 0.0;
  int n = 0;
  for (auto& ch : children()) {
    auto* c = dynamic_cast<Control*>(ch.get());
    if (!c || !takes_place(c)) continue;
    // A child counts with its current size or its minimum, whichever is larger, on each axis.
    Vec2 s{std::max(c->size().x, c->minimum_size().x), std::max(c->size().y, c->minimum_size().y)};
    along += vertical_ ? s.y : s.x;
    across = std::max(across, vertical_ ? s.x : s.y);
    ++n;
  }
  if (n > 1) along += separation_ * (n - 1);
  Vec2 own = Control::minimum_size();
  return vertical_ ? Vec2{std::max(own.x, across), std::max(own.y, along)}
                   : Vec2{std::max(own.x, along), std::max(own.y, across)};
}

void BoxContainer::sort_children() {
  // Keeps a call that arrives while children are being placed or the box resized from starting a
  // second pass.
  if (sorting_) return;
  sorting_ = true;
  double pos = 0.0;
  double across = vertical_ ? size().x : size().y;
  // With no size across yet, the largest child sets it.
  if (across <= 0.0) {
    for (auto& ch : children())
      if (auto* c = dynamic_cast<Control*>(ch.get()); c && takes_place(c))
        across = std::max(across, vertical_ ? c->size().x : c->size().y);
  }
  for (auto& ch : children()) {
    auto* c = dynamic_cast<Control*>(ch.get());
    if (!c || !takes_place(c)) continue;
    Vec2 s = c->size();
    if (vertical_) {
      double w = fill_ ? across : s.x;
      c->set_rect({fill_ ? 0.0 : (across - w) / 2, pos, w, s.y});
      // The size is read again after set_rect(), so the next child follows the size this one
      // really has.
      pos += c->size().y + separation_;
    } else {
      double h = fill_ ? across : s.y;
      c->set_rect({pos, fill_ ? 0.0 : (across - h) / 2, s.x, h});
      pos += c->size().x + separation_;
    }
  }
  // Takes off the gap after the last child: heights 10 and 20 with separation 4 leave pos at 38
  // and give 34. With no children the result is held at 0.
  double along = std::max(0.0, pos - separation_);
  set_size(vertical_ ? Vec2{std::max(size().x, across), along} : Vec2{along, std::max(size().y, across)});
  sorting_ = false;
}

}  // namespace zk
