/*
 * Builds seven small screens and checks that LayoutCheck reports the fault planted in each, or
 * none for the last. Every case starts a new game on the home screen, hangs its nodes under a
 * canvas layer named "Fixture" and reads the faults of the whole tree. Only lines carrying the
 * fixture's path are kept, so the home screen's own layout cannot decide a case.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/render/camera.h"
#include "engine/render/sprite.h"
#include "engine/text/label.h"
#include "engine/ui/button.h"
#include "engine/ui/panel.h"
#include "tests/tour/tour_fixture.h"

namespace zk::test {
namespace {

// Centring both ways spreads the letters evenly around the middle of the box, and the coordinates
// in the cases reckon with that.
Label* label(Node& parent, const char* name, const char* text, Rect box, int size = 48) {
  auto* l = parent.add<Label>(name, text);
  l->set_position(box.position());
  l->set_size(box.size());
  l->set_font_size(size);
  l->set_align(Label::Align::kCenter);
  l->set_valign(Label::VAlign::kCenter);
  return l;
}

Panel* plate(Node& parent, const char* name, Rect r) {
  auto* p = parent.add<Panel>(name);
  p->set_rect(r);
  p->set_color(Color::rgb8(255, 250, 240));
  return p;
}

// Each small screen holds one fault the checker must name; the last one holds none.
TEST(LayoutCheckTest, NamesEachKindOfFaultAndPassesAClean) {
  struct Case {
    const char* fault;  // a part of the fault's line; "" = no fault at all
    std::function<void(Node&)> build;
  };
  const Case cases[] = {
      {"leave their plate",
       [](Node& n) { label(*plate(n, "Card", {100, 100, 300, 100}), "Label", "Much too long", {-60, 0, 420, 100}, 60); }},
      {"leave their plate",  // the top border clips the letters
       [](Node& n) { label(*plate(n, "Card", {100, 100, 300, 200}), "Label", "1P", {100, -14, 100, 40}, 32); }},
      {"wider than their box", [](Node& n) { label(n, "Label", "A line wider than its box", {100, 100, 200, 60}); }},
      {"overlap",
       [](Node& n) {
         label(n, "First", "Arrows", {100, 100, 300, 60});
         label(n, "Second", "Throw", {200, 110, 300, 60});
       }},
      {"cut by",
       [](Node& n) {
         // The title's box runs from y 100 to 200 with its letters centred on 150, just where the
         // plate added after it begins, so the plate covers their lower half.
         label(n, "Title", "Settings", {100, 100, 400, 100}, 80);
         plate(n, "Over", {0, 150, 800, 600});
       }},
      {"closer than",
       [](Node& n) {
         auto* b = n.add<Button>("RankButton", "Ranks");
         b->set_rect({100, 300, 300, 100});
         // The badge spans y 270 to 330 and the button starts at y 300, so the two overlap by 30
         // units.
         auto* badge = n.add<Sprite>("NewBadge", "ui/hud/new_record_badge.svg");
         badge->set_position({250, 270});
         badge->set_size({120, 60});
       }},
      {"",
       [](Node& n) {
         label(*plate(n, "Card", {100, 100, 400, 160}), "Label", "Fits", {20, 20, 360, 120}, 48);
         label(n, "Other", "Apart", {700, 100, 300, 60});
       }},
  };
  for (const Case& c : cases) {
    TourGame g("home", "en");
    g.game.settle();
    auto* layer = g.game.tree.root()->add<CanvasLayer>("Fixture", 90);
    c.build(*layer);
    std::vector<std::string> mine;
    for (const std::string& f : g.layout().faults())
      if (f.find("Fixture/") != std::string::npos) mine.push_back(f);
    if (*c.fault == '\0') {
      // The streamed front() is evaluated only when the check fails, which means there is a line
      // to show.
      EXPECT_TRUE(mine.empty()) << mine.front();
      continue;
    }
    ASSERT_FALSE(mine.empty()) << "no fault found, expected: " << c.fault;
    EXPECT_NE(mine.front().find(c.fault), std::string::npos) << c.fault << " wanted, found: " << mine.front();
  }
}

}  // namespace
}  // namespace zk::test
