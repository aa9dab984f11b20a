/*
 * Drives keyboard focus and the UI controls as a player would: tests place buttons, panels or
 * fields under the fixture's scene, feed actions, mouse and typed events to its input, and step
 * the tree so that they take effect. Focus, hover, signals and rects are then compared with values
 * worked out from the layout. Direct calls such as grab_focus act at once, without a step, whereas
 * injected input is checked only after one.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "engine/input/scripted_input.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/check_box.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/panel.h"
#include "engine/ui/scroll_container.h"
#include "interaction_fixture.h"

namespace zk::test {
namespace {

Button* button_at(Node* parent, const char* name, Rect r) {
  auto* b = parent->add<Button>(name, name);
  b->set_rect(r);
  return b;
}

// Press and release each get a step of their own, so the action is up again on return and the next
// tap counts as a new press, not as a held key that repeats.
void tap(InteractionFixture& f, std::string_view action) {
  f.input.action_press(action);
  f.tree.step();
  f.input.action_release(action);
  f.tree.step();
}

// A 3 x 2 grid:   A B C
//                 D E F
struct Grid {
  Button *a, *b, *c, *d, *e, *f;
  explicit Grid(Node* s) {
    a = button_at(s, "A", {100, 100, 300, 100});
    b = button_at(s, "B", {500, 100, 300, 100});
    c = button_at(s, "C", {900, 100, 300, 100});
    d = button_at(s, "D", {100, 300, 300, 100});
    e = button_at(s, "E", {500, 300, 300, 100});
    f = button_at(s, "F", {900, 300, 300, 100});
  }
};

TEST(Focus, MovesToTheNearestControlInEachDirection) {
  InteractionFixture f;
  Grid g(f.scene());
  g.e->grab_focus();
  struct Step {
    const char* action;
    // A pointer to member lets the table name a grid slot; `g.*s.want` looks it up in this test's
    // grid.
    Button* Grid::*want;
  };
  // The path from E is B, C, F, E, D. The last "ui_left" finds nothing left of D, so the focus
  // stays there and does not wrap round.
  for (Step s : {Step{"ui_up", &Grid::b}, Step{"ui_right", &Grid::c}, Step{"ui_down", &Grid::f},
                 Step{"ui_left", &Grid::e}, Step{"ui_left", &Grid::d}, Step{"ui_left", &Grid::d}}) {
    tap(f, s.action);
    EXPECT_EQ(f.focus.focused(), g.*s.want) << s.action;
  }
}

// The mouse rests on one button while the keys move the focus on: only the focused one shows a
// highlight, until the mouse moves again.
TEST(Focus, KeysTakingTheFocusAwayEndTheHoverUnderThePointer) {
  InteractionFixture f;
  Grid g(f.scene());
  f.input.handle_event(InputEvent::mouse_motion({600, 350}));
  f.tree.step();
  ASSERT_TRUE(g.e->is_hovered());
  ASSERT_EQ(f.focus.focused(), g.e);
  // Nothing lies below E, so this tap leaves the focus there; the next one takes it to F.
  tap(f, "ui_down");
  tap(f, "ui_right");
  EXPECT_EQ(f.focus.focused(), g.f);
  EXPECT_FALSE(g.e->is_hovered());
  EXPECT_EQ(f.focus.hovered(), nullptr);
  // Still inside E: it is the movement that brings the hover and focus back, not entering the
  // button.
  f.input.handle_event(InputEvent::mouse_motion({610, 352}));
  f.tree.step();
  EXPECT_TRUE(g.e->is_hovered());
  EXPECT_EQ(f.focus.focused(), g.e);
}

TEST(Focus, SkipsDisabledAndHiddenControls) {
  InteractionFixture f;
  Grid g(f.scene());
  g.b->set_disabled(true);
  g.c->hide();
  g.a->grab_focus();
  tap(f, "ui_right");  // B disabled, C hidden: nothing to the right on that row, E is nearest
  EXPECT_EQ(f.focus.focused(), g.e);
  // A refused set_focus returns false and leaves the focus where it was.
  EXPECT_FALSE(f.focus.set_focus(g.b));
  EXPECT_EQ(f.focus.focused(), g.e);
  // An explicit neighbour wins over the nearest one.
  g.e->set_focus_neighbour(Side::kTop, g.a);
  tap(f, "ui_up");
  EXPECT_EQ(f.focus.focused(), g.a);
}

TEST(Focus, HeldDirectionRepeatsAfterADelay) {
  InteractionFixture f;
  auto* box = f.scene()->add<VBoxContainer>();
  box->set_rect({0, 0, 400, 0});
  std::vector<Button*> rows;
  for (int i = 0; i < 12; ++i) {
    auto* b = box->add<Button>("Row");
    b->set_size({400, 80});
    rows.push_back(b);
  }
  rows[0]->grab_focus();
  f.input.action_press("ui_down");
  f.tree.step();
  EXPECT_EQ(f.focus.focused(), rows[1]);
  // The first move comes with the press itself. These frames stop just short of the delay, so no
  // repeat may have happened yet.
  f.tree.step_frames(static_cast<int>(FocusManager::kRepeatDelay * 60) - 2);
  EXPECT_EQ(f.focus.focused(), rows[1]) << "moved again before the repeat delay";
  // Passes the delay and then three repeat intervals: from row 1 that is at least three more
  // moves, so row 4 or beyond.
  f.tree.step_frames(3 + static_cast<int>(FocusManager::kRepeatInterval * 60 * 3));
  EXPECT_GE(f.focus.focused()->index_in_parent(), 4);
  f.input.action_release("ui_down");
}

TEST(Focus, ScrollContainerFollowsTheFocus) {
  InteractionFixture f;
  auto* scroll = f.scene()->add<ScrollContainer>();
  scroll->set_rect({100, 100, 600, 500});
  auto* list = scroll->add<VBoxContainer>();
  list->set_separation(20);
  std::vector<Button*> rows;
  for (int i = 0; i < 20; ++i) {
    auto* b = list->add<Button>("Item");
    b->set_size({0, 80});
    rows.push_back(b);
  }
  EXPECT_DOUBLE_EQ(list->size().y, 20 * 80 + 19 * 20);
  // Rows start every 100 px (80 high, 20 apart). Row 4 ends at 480, inside the 500 px view, while
  // row 5 starts at 500, right on its bottom edge.
  EXPECT_TRUE(rows[4]->visible());
  EXPECT_FALSE(rows[5]->visible()) << "a row past the bottom edge must not draw over what is below";
  rows[0]->grab_focus();
  for (int i = 0; i < 7; ++i) tap(f, "ui_down");
  ASSERT_EQ(f.focus.focused(), rows[7]);
  // Row 7 spans 700 to 780, so showing it whole takes a scroll of at least 280, which puts row 0
  // (0 to 80) out of view.
  EXPECT_GT(scroll->scroll(), 0.0);
  EXPECT_TRUE(scroll->is_in_view(rows[7]));
  EXPECT_TRUE(rows[7]->visible());
  EXPECT_FALSE(rows[0]->visible());
  // Straight to the last row by code, then back to the first.
  rows[19]->grab_focus();
  EXPECT_DOUBLE_EQ(scroll->scroll(), scroll->max_scroll());
  rows[0]->grab_focus();
  EXPECT_DOUBLE_EQ(scroll->scroll(), 0.0);
  EXPECT_TRUE(rows[0]->visible());
}

TEST(Focus, DisabledButtonIgnoresAcceptAndClicks) {
  InteractionFixture f;
  auto* b = button_at(f.scene(), "Ok", {100, 100, 300, 100});
  int presses = 0;
  b->pressed.connect([&] { ++presses; });
  b->grab_focus();
  b->set_disabled(true);
  tap(f, "ui_accept");
  f.input.handle_event(InputEvent::mouse_button({200, 150}, true));
  f.input.handle_event(InputEvent::mouse_button({200, 150}, false));
  f.tree.step();
  EXPECT_EQ(presses, 0);
  b->set_disabled(false);
  // The focus is not grabbed again: the button must take the accept as soon as it is enabled.
  f.input.action_press("ui_accept");
  f.tree.step_frames(30);  // held accept presses once
  f.input.action_release("ui_accept");
  f.tree.step();
  EXPECT_EQ(presses, 1);
}

TEST(Focus, MouseHoverFocusesAndAClickPresses) {
  InteractionFixture f;
  Grid g(f.scene());
  int presses = 0;
  g.f->pressed.connect([&] { ++presses; });
  f.input.handle_event(InputEvent::mouse_motion({1000, 350}));
  f.tree.step();
  EXPECT_EQ(f.focus.focused(), g.f);
  EXPECT_TRUE(g.f->is_hovered());
  // Pressed over F but released elsewhere: no press.
  f.input.handle_event(InputEvent::mouse_button({1000, 350}, true));
  f.input.handle_event(InputEvent::mouse_button({10, 10}, false));
  f.tree.step();
  EXPECT_EQ(presses, 0);
  // Press and release both arrive before a single step, so a click shorter than a frame must still
  // count.
  f.input.handle_event(InputEvent::mouse_button({1000, 350}, true));
  f.input.handle_event(InputEvent::mouse_button({1000, 350}, false));
  f.tree.step();
  EXPECT_EQ(presses, 1);
}

TEST(Focus, OnlyTheTopmostDialogTakesInput) {
  InteractionFixture f;
  Grid g(f.scene());
  int behind = 0;
  g.a->pressed.connect([&] { ++behind; });
  auto* dialog = f.scene()->add<Panel>("QuitDialog");
  dialog->set_rect({1400, 600, 800, 400});
  dialog->set_modal(true);
  auto* yes = button_at(dialog, "Yes", {50, 250, 300, 100});
  auto* no = button_at(dialog, "No", {450, 250, 300, 100});
  // Hidden while A takes the focus, since an open modal dialog would refuse it.
  dialog->hide();
  g.a->grab_focus();
  dialog->show();
  // Showing the dialog clears the focus but picks no button of its own; whoever opens it has to
  // grab one.
  EXPECT_EQ(f.focus.focused(), nullptr) << "focus left behind the dialog";
  EXPECT_FALSE(f.focus.set_focus(g.a));
  no->grab_focus();
  tap(f, "ui_left");
  EXPECT_EQ(f.focus.focused(), yes);
  tap(f, "ui_up");  // nothing above inside the dialog
  EXPECT_EQ(f.focus.focused(), yes);
  f.input.handle_event(InputEvent::mouse_button({200, 150}, true));  // a click on A, behind
  f.input.handle_event(InputEvent::mouse_button({200, 150}, false));
  f.tree.step();
  EXPECT_EQ(behind, 0);
  dialog->hide();
  EXPECT_TRUE(f.focus.set_focus(g.a));
}

TEST(Focus, CheckBoxTogglesOnAccept) {
  InteractionFixture f;
  auto* box = f.scene()->add<CheckBox>("Music", "music");
  box->set_rect({100, 100, 500, 100});
  std::vector<bool> seen;
  box->toggled.connect([&](bool on) { seen.push_back(on); });
  box->grab_focus();
  tap(f, "ui_accept");
  tap(f, "ui_accept");
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST(LineEdit, IpAddressFieldTakesOnlyWhatFits) {
  InteractionFixture f;
  auto* ip = f.scene()->add<LineEdit>("Ip");
  ip->set_rect({100, 100, 700, 100});
  ip->set_ip_address_mode();
  ip->grab_focus();
  std::vector<std::string> changes;
  ip->text_changed.connect([&](const std::string& t) { changes.push_back(t); });
  std::string submitted;
  ip->text_submitted.connect([&](const std::string& t) { submitted = t; });
  // Traced by chunk: "192.16", then "8" makes "192.168", the space adds nothing, ".1.23" makes 12
  // characters, and only "456" of the last chunk fits. The mode looks at characters and length,
  // not at whether the numbers form an address.
  for (const char* typed : {"192.16", "8a", " ", "é.1.23", "4567890123"}) f.input.handle_event(InputEvent::typed(typed));
  f.tree.step();
  EXPECT_EQ(ip->text(), "192.168.1.23456");  // letters, spaces and accents dropped, 15 at most
  EXPECT_EQ(ip->length(), 15u);
  f.input.handle_event(InputEvent::key(SDLK_BACKSPACE, true));
  f.input.handle_event(InputEvent::key(SDLK_BACKSPACE, false));
  f.tree.step();
  EXPECT_EQ(ip->text(), "192.168.1.2345");
  tap(f, "ui_accept");
  EXPECT_EQ(submitted, "192.168.1.2345");
  EXPECT_EQ(changes.size(), 5u);  // each typed chunk that changed something, then the backspace
  // Unfocused fields ignore typing.
  ip->release_focus();
  // The text is 14 characters long, so there is room for the 9; only the missing focus keeps it
  // out.
  f.input.handle_event(InputEvent::typed("9"));
  f.tree.step();
  EXPECT_EQ(ip->text(), "192.168.1.2345");
}

TEST(LineEdit, BackspaceRemovesAWholeCharacter) {
  LineEdit e;
  e.set_text("ab\xE5\x90\x8D");  // "ab" and one CJK character
  // Length counts characters, not bytes: the text is 5 bytes long, 3 of them for the last
  // character.
  EXPECT_EQ(e.length(), 3u);
  e.delete_char_before_caret();
  EXPECT_EQ(e.text(), "ab");
  e.clear();
  // Deleting from an empty field does nothing.
  e.delete_char_before_caret();
  EXPECT_EQ(e.text(), "");
}

TEST(Panel, GrowsByTweenAboutItsCentre) {
  InteractionFixture f;
  auto* p = f.scene()->add<Panel>("Dialog");
  p->set_rect({1000, 500, 400, 200});
  bool done = false;
  p->resize_finished.connect([&] { done = true; });
  p->resize_to({800, 400}, 0.2);
  // The 0.2 s take 12 frames: 6 is about halfway, and 16 in all is past the end.
  f.tree.step_frames(6);
  EXPECT_TRUE(p->is_resizing());
  EXPECT_GT(p->size().x, 400);
  EXPECT_LT(p->size().x, 800);
  f.tree.step_frames(10);
  EXPECT_TRUE(done);
  // The centre stays at (1200, 600), so the doubled size moves the corner to 1200 - 400 = 800 and
  // 600 - 200 = 400.
  EXPECT_EQ(p->rect(), (Rect{800, 400, 800, 400}));
}

TEST(Control, AnchorsFollowTheParentsSize) {
  InteractionFixture f;
  auto* panel = f.scene()->add<Panel>();
  panel->set_rect({0, 0, 1000, 600});
  auto* child = panel->add<Button>();
  child->set_anchors(1, 1, 1, 1);
  // With all anchors at 1 the margins (left, top, right, bottom) count from the parent's
  // bottom-right corner: 1000 - 220 = 780 and 600 - 120 = 480, while the right and bottom edges
  // fall at 980 and 580.
  child->set_margins(-220, -120, -20, -20);  // bottom-right corner, 20 px in
  EXPECT_EQ(child->rect(), (Rect{780, 480, 200, 100}));
  panel->set_size({2000, 1000});
  EXPECT_EQ(child->rect(), (Rect{1780, 880, 200, 100}));
  auto* top = f.scene()->add<Control>();
  top->set_centered({400, 200});
  // Centred in a 2560 x 1440 scene: (2560 - 400) / 2 = 1080 and (1440 - 200) / 2 = 620.
  EXPECT_EQ(top->rect(), (Rect{1080, 620, 400, 200}));
}

}  // namespace
}  // namespace zk::test
