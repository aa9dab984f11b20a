#include <gtest/gtest.h>

#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/scroll_container.h"
#include "interaction_fixture.h"

namespace zk::test {
namespace {

// Rows of 80 with gaps of 20 in a view 500 high: row i spans 100 i .. 100 i + 80.
struct ScrollList {
  ScrollContainer* scroll;
  std::vector<Button*> rows;
  explicit ScrollList(InteractionFixture& f) {
    scroll = f.scene()->add<ScrollContainer>();
    scroll->set_rect({100, 100, 600, 500});
    auto* list = scroll->add<VBoxContainer>();
    list->set_separation(20);
    for (int i = 0; i < 20; ++i) {
      auto* b = list->add<Button>("Item");
      b->set_size({0, 80});
      rows.push_back(b);
    }
  }
};

TEST(ScrollContainer, RowsCutAtAnEdgeStayShownAndRowsWhollyOutsideHide) {
  InteractionFixture f;
  ScrollList l(f);
  struct Case {
    double scroll;
    std::vector<int> shown;  // the rows shown, in order
  };
  const Case cases[] = {
      {0.0, {0, 1, 2, 3, 4}},          // row 5 starts right at the bottom edge
      {40.0, {0, 1, 2, 3, 4, 5}},      // row 0 cut at the top, row 5 at the bottom
      {80.0, {1, 2, 3, 4, 5}},         // row 0 ends right at the top edge
      {1e9, {15, 16, 17, 18, 19}},     // clamped to the end
  };
  for (const Case& c : cases) {
    l.scroll->set_scroll(c.scroll);
    f.tree.step();
    std::vector<int> shown;
    for (int i = 0; i < 20; ++i)
      if (l.rows[static_cast<size_t>(i)]->visible()) shown.push_back(i);
    EXPECT_EQ(shown, c.shown) << "scroll " << c.scroll;
  }
}

TEST(ScrollContainer, FocusOnARowCutAtTheEdgeScrollsItWhole) {
  InteractionFixture f;
  ScrollList l(f);
  l.scroll->set_scroll(40);
  f.tree.step();
  ASSERT_TRUE(l.rows[5]->visible());
  EXPECT_FALSE(l.scroll->is_in_view(l.rows[5]));
  l.rows[5]->grab_focus();
  EXPECT_DOUBLE_EQ(l.scroll->scroll(), 80.0);
  EXPECT_TRUE(l.scroll->is_in_view(l.rows[5]));
  l.rows[0]->grab_focus();  // hidden, but still takes the focus and scrolls into view
  EXPECT_DOUBLE_EQ(l.scroll->scroll(), 0.0);
  EXPECT_TRUE(l.rows[0]->visible());
}

}  // namespace
}  // namespace zk::test
