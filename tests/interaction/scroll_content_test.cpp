#include <gtest/gtest.h>

#include "engine/ui/box_container.h"
#include "engine/ui/scroll_container.h"
#include "interaction_fixture.h"

namespace zk::test {
namespace {

// The content is the first child that is a control, however the children change between reads.
TEST(ScrollContent, FollowsTheChildrenAsTheyChange) {
  InteractionFixture f;
  auto* scroll = f.scene()->add<ScrollContainer>();
  scroll->set_rect({0, 0, 400, 300});
  EXPECT_EQ(scroll->content(), nullptr);
  auto* first = scroll->add<VBoxContainer>("First");
  EXPECT_EQ(scroll->content(), first);
  f.tree.step();
  // A plain node put in front is passed over.
  auto* plain = scroll->add<Node>("Plain");
  scroll->move_child(plain, 0);
  EXPECT_EQ(scroll->content(), first);
  // The old content taken away (and freed) leaves the next control.
  auto* second = scroll->add<VBoxContainer>("Second");
  scroll->remove_child(first).reset();
  EXPECT_EQ(scroll->content(), second);
  scroll->remove_child(plain).reset();
  auto* third = scroll->add<VBoxContainer>("Third");
  scroll->move_child(third, 0);
  EXPECT_EQ(scroll->content(), third);
  f.tree.step();
  EXPECT_EQ(scroll->content(), third);
  EXPECT_EQ(third->position().y, 0.0);
}

}  // namespace
}  // namespace zk::test
