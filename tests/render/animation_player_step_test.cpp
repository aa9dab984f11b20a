#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/node2d.h"
#include "engine/render/animation_player.h"
#include "tests/engine/tree_fixture.h"

namespace zk::test {

// What the player does between steps: an animation replaced under its name while it plays, and
// an end call that starts the same animation again.
TEST(AnimationPlayerSteps, ReplacedAnimationDrivesTheNextStepAndARestartAtTheEndStillEnds) {
  TreeFixture f;
  auto* player = f.scene<Node2D>()->add<AnimationPlayer>();
  double value = -1.0;
  player->add_animation("a", 1.0).track([&](double v) { value = v; }).key(0.0, 0.0).key(1.0, 1.0);
  player->play("a");
  f.tree.step_frames(30);
  EXPECT_NEAR(value, 0.5, 1e-9);
  // Same name, new curve: the next step reads the new one.
  player->add_animation("a", 1.0).track([&](double v) { value = v; }).key(0.0, 10.0).key(1.0, 20.0);
  f.tree.step_frames(1);
  EXPECT_GT(value, 15.0);
  EXPECT_LT(value, 16.0);

  std::vector<std::string> finished;
  player->animation_finished.connect([&](const std::string& n) { finished.push_back(n); });
  int starts = 0;
  auto& b = player->add_animation("b", 0.5);
  b.call(0.5, [&] {
    if (++starts == 1) player->play("b");  // a restart from the end call, the first time only
  });
  player->play("b");
  f.tree.step_frames(31);
  // The restart keeps the name: the end is told as before and play stops.
  EXPECT_EQ(finished, std::vector<std::string>{"b"});
  EXPECT_FALSE(player->is_playing());
  EXPECT_EQ(starts, 1);
}

}  // namespace zk::test
