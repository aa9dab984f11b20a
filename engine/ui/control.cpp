/*
 * Holds the size, layout, focus state and tree registration that the other controls build on.
 * Anchors and margins are turned into a position and size by apply_anchors(), and a changed size
 * goes down to child controls and up to the parent control. Focus is decided by the FocusManager
 * found in the context; the control only mirrors the result in its own flags and signals. Entering
 * the tree registers it there, and leaving the tree removes it.
 */
#include "engine/ui/control.h"

#include <algorithm>

#include "engine/core/context.h"
#include "engine/text/translation.h"
#include "engine/ui/focus_manager.h"

namespace zk {

namespace {
const UiTheme kDefaultTheme{};
}

Control::Control(std::string name) : Node2D(std::move(name)) {}

Control::~Control() {
  // The manager clears this pointer in its own destructor, so either of the two may be destroyed
  // first.
  if (registered_with_) registered_with_->remove_control(this);
}

// --- Geometry ----------------------------------------------------------------------------------

void Control::set_size(Vec2 size) {
  size.x = std::max(size.x, min_size_.x);
  size.y = std::max(size.y, min_size_.y);
  // An unchanged size stops here, which keeps layout passes between parent and children from going
  // round again.
  if (size == size_) return;
  size_ = size;
  on_resized();
  resized.emit();
  for (auto& c : children())
    if (auto* ctl = dynamic_cast<Control*>(c.get())) ctl->update_layout();
  notify_parent_layout();
}

void Control::set_rect(const Rect& r) {
  // Turns anchoring off, so a later update_layout() leaves this rectangle alone.
  anchored_ = false;
  set_position({r.x, r.y});
  set_size({r.w, r.h});
}

Rect Control::global_rect() const {
  Transform2D t = global_transform();
  Vec2 o = t.origin();
  Vec2 s = t.scale();
  return {o.x, o.y, size_.x * std::abs(s.x), size_.y * std::abs(s.y)};
}

void Control::set_anchors(double left, double top, double right, double bottom) {
  anchors_ = {left, top, right, bottom};
  anchored_ = true;
  apply_anchors();
}

void Control::set_margins(double left, double top, double right, double bottom) {
  margins_ = {left, top, right, bottom};
  anchored_ = true;
  apply_anchors();
}

void Control::set_centered(Vec2 size, Vec2 offset) {
  anchors_ = {0.5, 0.5, 0.5, 0.5};
  // A 400 x 200 control centred on the 2560 x 1440 field gets margins -200, -100, 200, 100 and so
  // spans 1080 to 1480 across and 620 to 820 down.
  margins_ = {offset.x - size.x / 2, offset.y - size.y / 2, offset.x + size.x / 2, offset.y + size.y / 2};
  anchored_ = true;
  apply_anchors();
}

void Control::set_full_rect(double inset) {
  anchors_ = {0.0, 0.0, 1.0, 1.0};
  // The far margins are negative because they are added to the right and bottom edges: an inset of
  // 20 on a width of 2560 spans 20 to 2540.
  margins_ = {inset, inset, -inset, -inset};
  anchored_ = true;
  apply_anchors();
}

Control* Control::parent_control() const { return dynamic_cast<Control*>(parent()); }

Vec2 Control::parent_size() const {
  if (Control* p = parent_control()) return p->size();
  return {kFieldWidth, kFieldHeight};
}

void Control::update_layout() { apply_anchors(); }

void Control::apply_anchors() {
  if (!anchored_) return;
  Vec2 ps = parent_size();
  double l = anchors_[0] * ps.x + margins_[0];
  double t = anchors_[1] * ps.y + margins_[1];
  double r = anchors_[2] * ps.x + margins_[2];
  double b = anchors_[3] * ps.y + margins_[3];
  set_position({l, t});
  // Margins that cross give a zero size instead of a negative one; set_size() may then raise it to
  // the minimum.
  set_size({std::max(0.0, r - l), std::max(0.0, b - t)});
}

void Control::set_minimum_size(Vec2 s) {
  min_size_ = s;
  // Grows the control if it is now too small; lowering the minimum does not shrink it. The parent
  // is told even when the size stays, since a container may lay out by the minimum.
  set_size(size_);
  notify_parent_layout();
}

void Control::notify_parent_layout() {
  if (Control* p = parent_control()) p->on_child_layout_changed();
}

// --- Focus -------------------------------------------------------------------------------------

void Control::set_disabled(bool d) { disabled_ = d; }

FocusManager* Control::focus_manager() const {
  Context* ctx = context();
  return ctx ? ctx->find<FocusManager>() : nullptr;
}

bool Control::is_shown_for_focus() const {
  for (const Node* n = this; n; n = n->parent()) {
    if (n->visible()) continue;
    // A hidden ancestor counts as shown only if it is a control marked as scrolled out, so focus
    // can still move to a row outside the view and bring it in.
    auto* c = dynamic_cast<const Control*>(n);
    if (!c || !c->scrolled_out_) return false;
  }
  return true;
}

bool Control::can_take_focus() const {
  if (!focusable_ || disabled_ || !is_inside_tree() || is_queued_for_deletion()) return false;
  if (!is_shown_for_focus() || !can_process()) return false;
  FocusManager* fm = focus_manager();
  // Without a manager there is no modal to respect, so the other conditions decide alone.
  return !fm || fm->in_input_scope(this);
}

void Control::grab_focus() {
  if (FocusManager* fm = focus_manager()) fm->set_focus(this);
}

void Control::release_focus() {
  if (!focused_) return;
  if (FocusManager* fm = focus_manager()) fm->clear_focus();
}

bool Control::has_focus() const { return focused_; }

void Control::set_focus_neighbour(Side side, Control* neighbour) {
  neighbours_[static_cast<int>(side)] = neighbour ? neighbour->ref<Control>() : NodeRef<Control>{};
}

Control* Control::focus_neighbour(Side side) const { return neighbours_[static_cast<int>(side)].get(); }

void Control::set_modal(bool m) {
  modal_ = m;
  // Turning modal off needs no call: the manager skips listed controls whose modal() is false.
  if (m && registered_with_ && is_visible_in_tree()) registered_with_->modal_shown(this);
}

void Control::set_hovered(bool h) {
  if (h == hovered_) return;
  hovered_ = h;
  if (h)
    mouse_entered.emit();
  else
    mouse_exited.emit();
}

void Control::notify_focus(bool focused) {
  if (focused == focused_) return;
  // Set before the signal, so handlers already read the new state from has_focus().
  focused_ = focused;
  if (focused)
    focus_entered.emit();
  else
    focus_exited.emit();
}

// --- Looks -------------------------------------------------------------------------------------

const UiTheme& Control::theme() const {
  Context* ctx = context();
  const UiTheme* t = ctx ? ctx->find<UiTheme>() : nullptr;
  return t ? *t : kDefaultTheme;
}

std::string Control::tr(std::string_view key) const {
  Context* ctx = context();
  const Translation* t = ctx ? ctx->find<Translation>() : nullptr;
  if (t && t->has(key)) return t->tr(key);
  return std::string(key);  // plain text, or no table
}

// --- Tree hooks --------------------------------------------------------------------------------

void Control::_enter_tree() {
  if (FocusManager* fm = focus_manager()) {
    // Remembered because leaving the tree and the destructor must reach this same manager without
    // looking it up in the context again.
    registered_with_ = fm;
    fm->add_control(this);
    if (modal_ && is_visible_in_tree()) fm->modal_shown(this);
  }
  // Only now is the parent known for certain, so anchors set before entering the tree are worked
  // out again.
  apply_anchors();
  notify_parent_layout();
}

void Control::_exit_tree() {
  if (registered_with_) registered_with_->remove_control(this);
  registered_with_ = nullptr;
  // Cleared directly, so leaving the tree emits neither focus_exited nor mouse_exited.
  focused_ = false;
  hovered_ = false;
}

void Control::_visibility_changed() {
  // A dialog shown again moves to the top of the manager's modal list.
  if (visible() && modal_ && registered_with_) registered_with_->modal_shown(this);
  notify_parent_layout();
}

}  // namespace zk
