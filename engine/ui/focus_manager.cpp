/*
 * Decides which control gets the focus, the pointer and the keys. Input events are only queued as
 * they arrive; process() then drops a focus that is no longer valid, hands out the queue in order,
 * and last handles directions and accept from the action states. The topmost visible modal limits
 * both focus and pointer to itself and its descendants. Controls register themselves and must be
 * removed before they die, because the control and modal lists hold plain pointers.
 */
#include "engine/ui/focus_manager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/scene_tree.h"
#include "engine/input/actions.h"
#include "engine/input/input_map.h"
#include "engine/ui/scroll_container.h"

namespace zk {

namespace {

// Child indices from the root down: comparing two of these orders nodes as they are drawn.
std::vector<int> tree_path(const Node* n) {
  std::vector<int> path;
  for (; n && n->parent(); n = n->parent()) path.push_back(n->index_in_parent());
  std::reverse(path.begin(), path.end());
  return path;
}

// Whether `a` is drawn above `b`.
bool drawn_above(const Control* a, const Control* b) {
  int za = a->global_z_index(), zb = b->global_z_index();
  if (za != zb) return za > zb;
  // Paths compare index by index, so a later sibling wins, and a child beats its parent because
  // the longer path is greater: {0, 2, 0} > {0, 2}.
  return tree_path(a) > tree_path(b);
}

}  // namespace

FocusManager::FocusManager(InputMap& input) : input_(input) {}

FocusManager::~FocusManager() {
  // Controls that outlive the manager must not call back into it from their destructors.
  for (Control* c : controls_) c->forget_focus_manager();
}

void FocusManager::attach(SceneTree& tree) {
  tree_ = &tree;
  connections_.clear();
  connections_.emplace_back(input_.process_sampled.connect([this](double delta) { process(delta); }));
  connections_.emplace_back(input_.event_received.connect([this](const InputEvent& e) { on_event(e); }));
}

void FocusManager::add_control(Control* c) {
  if (std::find(controls_.begin(), controls_.end(), c) == controls_.end()) controls_.push_back(c);
}

// Clears each place that may still point at the control. Listeners hear focus_changed(nullptr),
// but the control itself gets no notify_focus().
void FocusManager::remove_control(Control* c) {
  std::erase(controls_, c);
  std::erase(modals_, c);
  if (focused_.get() == c) {
    focused_.reset();
    focus_changed.emit(nullptr);
  }
  if (hovered_.get() == c) hovered_.reset();
  if (mouse_down_on_.get() == c) mouse_down_on_.reset();
}

void FocusManager::modal_shown(Control* c) {
  // Erasing first keeps each modal in the list once: with A, B listed, showing A again gives B, A.
  std::erase(modals_, c);
  modals_.push_back(c);
  // Focus left outside the dialog goes; the dialog's code gives it to one of its buttons.
  if (Control* f = focused_.get(); f && !in_input_scope(f)) clear_focus();
}

Control* FocusManager::active_modal() const {
  // Hidden modals stay listed and are skipped, so closing the top dialog hands input back to the
  // one shown before it.
  for (auto it = modals_.rbegin(); it != modals_.rend(); ++it)
    if ((*it)->modal() && (*it)->is_inside_tree() && (*it)->is_visible_in_tree()) return *it;
  return nullptr;
}

bool FocusManager::in_input_scope(const Control* c) const {
  Control* m = active_modal();
  return !m || m == c || m->is_ancestor_of(c);
}

// Returns whether the request took effect; a refused control leaves the old focus in place. Asking
// for the current control gives true, but clearing when nothing is focused gives false. The old
// control is told before the new one.
bool FocusManager::set_focus(Control* c) {
  Control* old = focused_.get();
  if (c == old) return c != nullptr;
  if (c && !c->can_take_focus()) return false;
  if (old) old->notify_focus(false);
  focused_ = c ? c->ref<Control>() : NodeRef<Control>{};
  if (c) {
    c->notify_focus(true);
    // Goes through all ancestors, so nested scroll containers each bring the control into view.
    for (Node* n = c->parent(); n; n = n->parent())
      if (auto* sc = dynamic_cast<ScrollContainer*>(n); sc && sc->follow_focus()) sc->ensure_control_visible(c);
  }
  focus_changed.emit(c);
  return true;
}

void FocusManager::clear_focus() { set_focus(nullptr); }

// Picks the control with the lowest score in a direction, unless a neighbour was set by hand and
// can take the focus. Gives null when nothing lies that way.
Control* FocusManager::find_neighbour(const Control* from, Side side) const {
  if (!from) return first_focusable();
  if (Control* n = from->focus_neighbour(side); n && n->can_take_focus()) return n;
  Rect fr = from->global_rect();
  Vec2 fc = fr.center();
  bool horizontal = side == Side::kLeft || side == Side::kRight;
  double sign = (side == Side::kRight || side == Side::kBottom) ? 1.0 : -1.0;
  Control* best = nullptr;
  double best_score = std::numeric_limits<double>::infinity();
  for (Control* c : controls_) {
    if (c == from || !c->can_take_focus()) continue;
    Rect r = c->global_rect();
    Vec2 cc = r.center();
    // Distance between the centres, positive in the wanted direction whichever side that is.
    double along = ((horizontal ? cc.x - fc.x : cc.y - fc.y)) * sign;
    if (along <= 1.0) continue;  // not in that direction
    // Gap between the two rectangles across the direction (0 when they overlap there).
    double gap = horizontal ? std::max({0.0, r.top() - fr.bottom(), fr.top() - r.bottom()})
                            : std::max({0.0, r.left() - fr.right(), fr.left() - r.right()});
    if (gap > along) continue;  // more beside than ahead: not in that direction
    double off = std::abs(horizontal ? cc.y - fc.y : cc.x - fc.x);
    // Sideways gaps cost most, so controls in the same row or column win. One 100 ahead with no
    // gap and 40 off centre scores 110; one 60 ahead with a gap of 20 and 60 off scores 60 + 80 +
    // 15 = 155 and loses.
    double score = along + gap * 4.0 + off * 0.25;
    if (score < best_score) {
      best_score = score;
      best = c;
    }
  }
  return best;
}

Control* FocusManager::first_focusable() const {
  Control* best = nullptr;
  for (Control* c : controls_) {
    if (!c->can_take_focus()) continue;
    if (!best) {
      best = c;
      continue;
    }
    Rect r = c->global_rect(), b = best->global_rect();
    // Topmost first, then leftmost; tops within a pixel count as one row.
    if (r.y < b.y - 1.0 || (std::abs(r.y - b.y) <= 1.0 && r.x < b.x)) best = c;
  }
  return best;
}

// A row of a scroll list that is cut at the list's edge shows only inside the list: the pointer
// outside it is not over the row.
bool FocusManager::clipped_away(const Control* c, Vec2 p) {
  for (Node* n = c->parent(); n; n = n->parent())
    if (auto* scroll = dynamic_cast<ScrollContainer*>(n); scroll && !scroll->global_rect().contains(p))
      return true;
  return false;
}

// Finds the control drawn on top at a point. Only those with the kStop filter count, so the others
// let the pointer through to what lies below.
Control* FocusManager::control_at(Vec2 p) const {
  Control* best = nullptr;
  for (Control* c : controls_) {
    if (c->mouse_filter() != Control::MouseFilter::kStop) continue;
    if (!c->is_visible_in_tree() || !c->can_process() || !in_input_scope(c)) continue;
    if (!c->global_rect().contains(p)) continue;
    if (clipped_away(c, p)) continue;
    if (!best || drawn_above(c, best)) best = c;
  }
  return best;
}

void FocusManager::on_event(const InputEvent& e) {
  switch (e.type) {
    // Only motions directly after each other merge; a motion, a click and a motion stay three
    // events, so the click is handled in its place.
    case InputEvent::Type::kMouseMotion:
      // Only the last position of a frame matters.
      if (!pending_.empty() && pending_.back().type == InputEvent::Type::kMouseMotion)
        pending_.back() = e;
      else
        pending_.push_back(e);
      break;
    case InputEvent::Type::kMouseButton:
    case InputEvent::Type::kMouseWheel:
    case InputEvent::Type::kText:
      pending_.push_back(e);
      break;
    case InputEvent::Type::kKey:
      // Releases are dropped here, so gui_input() gets key presses but no key releases.
      if (e.pressed) pending_.push_back(e);
      break;
    default:
      break;
  }
}

void FocusManager::handle_mouse(const InputEvent& e) {
  Control* under = control_at(e.position);
  if (e.type == InputEvent::Type::kMouseMotion || e.type == InputEvent::Type::kMouseButton) {
    Control* old = hovered_.get();
    if (under != old) {
      if (old) old->set_hovered(false);
      hovered_ = under ? under->ref<Control>() : NodeRef<Control>{};
      if (under) under->set_hovered(true);
      // Focus follows the pointer only when it moves onto another control, so small movements
      // within one do not take the focus back from where code put it.
      if (under && under->can_take_focus() && e.type == InputEvent::Type::kMouseMotion) set_focus(under);
    }
  }
  if (e.type == InputEvent::Type::kMouseButton) {
    if (e.pressed) {
      // Remembered so that the release goes to the control that got the press, even if the pointer
      // has since left it.
      mouse_down_on_ = under ? under->ref<Control>() : NodeRef<Control>{};
      if (under) {
        if (under->can_take_focus()) set_focus(under);
        if (!under->disabled()) under->gui_mouse_button(e.position, true, e.code);
      }
    } else if (Control* down = mouse_down_on_.get()) {
      mouse_down_on_.reset();
      down->gui_mouse_button(e.position, false, e.code);
    }
  } else if (e.type == InputEvent::Type::kMouseWheel) {
    // The innermost control under the pointer that scrolls (scroll containers let clicks through,
    // so look at them too).
    Control* target = under;
    if (!target) {
      for (Control* c : controls_)
        if (dynamic_cast<ScrollContainer*>(c) && c->is_visible_in_tree() && in_input_scope(c) &&
            c->global_rect().contains(e.position) && (!target || drawn_above(c, target)))
          target = c;
    }
    // The wheel climbs from the target through its parents until a control uses it, so a button in
    // a list still scrolls the list.
    for (Node* n = target; n; n = n->parent())
      if (auto* c = dynamic_cast<Control*>(n); c && c->gui_wheel(e.value)) break;
  }
}

void FocusManager::move_focus(Side side) {
  Control* from = focused_.get();
  // The focused control has first say: if it uses the direction, as a choice switch does with left
  // and right, the focus stays.
  if (from && !from->disabled() && from->can_process() && from->gui_direction(side)) return;
  Control* to = from ? find_neighbour(from, side) : first_focusable();
  if (!to) return;
  // The keys took the focus away from under the pointer: that control drops its hover look too,
  // so one control shows the highlight (until the mouse moves again).
  if (Control* h = hovered_.get(); h && h != to) {
    h->set_hovered(false);
    hovered_.reset();
  }
  set_focus(to);
}

void FocusManager::process(double delta) {
  // The focused control may have been hidden or covered by a modal since the last frame. Being
  // disabled does not cost it the focus, but it gets no keys, directions or accept.
  if (Control* f = focused_.get(); f && (!f->is_inside_tree() || !f->is_shown_for_focus() || !in_input_scope(f)))
    clear_focus();

  std::vector<InputEvent> events;
  // Taking the whole queue first means events added by a handler wait for the next frame and
  // cannot disturb this loop.
  events.swap(pending_);
  for (const InputEvent& e : events) {
    if (e.type == InputEvent::Type::kKey || e.type == InputEvent::Type::kText) {
      // The focus is read again for each event, so text queued after a click goes to the control
      // the click focused.
      if (Control* f = focused_.get(); f && !f->disabled() && f->can_process()) f->gui_input(e);
    } else {
      handle_mouse(e);
    }
  }

  // Directions, with repeat while held.
  auto held = [&](int dir) {
    // The numbers match the Side values: 0 left, 1 top, 2 right, 3 bottom.
    switch (dir) {
      case 0: return input_.is_action_pressed(actions::kUiLeft) || input_.is_action_pressed(actions::kUiFocusLeft);
      case 1: return input_.is_action_pressed(actions::kUiUp);
      case 2: return input_.is_action_pressed(actions::kUiRight) || input_.is_action_pressed(actions::kUiFocusRight);
      default: return input_.is_action_pressed(actions::kUiDown);
    }
  };
  auto just = [&](int dir) {
    switch (dir) {
      case 0:
        return input_.is_action_just_pressed(actions::kUiLeft) || input_.is_action_just_pressed(actions::kUiFocusLeft);
      case 1: return input_.is_action_just_pressed(actions::kUiUp);
      case 2:
        return input_.is_action_just_pressed(actions::kUiRight) ||
               input_.is_action_just_pressed(actions::kUiFocusRight);
      default: return input_.is_action_just_pressed(actions::kUiDown);
    }
  };
  int pressed_now = -1;
  // If several directions are pressed in the same frame, the first of left, up, right, down wins.
  for (int d = 0; d < 4; ++d)
    if (just(d)) {
      pressed_now = d;
      break;
    }
  // A new press moves at once and takes over the repeat from a direction still held.
  if (pressed_now >= 0) {
    held_dir_ = pressed_now;
    held_time_ = 0.0;
    next_repeat_ = kRepeatDelay;
    move_focus(static_cast<Side>(pressed_now));
  } else if (held_dir_ >= 0 && held(held_dir_)) {
    held_time_ += delta;
    if (held_time_ >= next_repeat_) {
      // Counted from the time reached now, so a long frame gives one step and not a burst to catch
      // up.
      next_repeat_ = held_time_ + kRepeatInterval;
      move_focus(static_cast<Side>(held_dir_));
    }
  } else {
    // Once the repeating direction is released, another key still held does not take over; it has
    // to be pressed again.
    held_dir_ = -1;
  }

  // Runs after the directions, so accept pressed in the same frame reaches the newly focused
  // control.
  if (input_.is_action_just_pressed(actions::kUiAccept)) {
    if (Control* f = focused_.get(); f && !f->disabled() && f->can_process()) f->gui_accept();
  }
}

}  // namespace zk
