/*
 * Plays a storyboard frame by frame and checks its timing, its line labels, its pause and its
 * reload. The tests load generated lines, start the board and step the game, comparing times as
 * frame counts at 60 a second. Loading comes before starting, and framesUntil counts from its own
 * call, so consecutive counts measure consecutive stretches.
 */
#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/render/color_rect.h"
#include "engine/render/sprite.h"
#include "engine/text/label.h"
#include "tests/story/story_fixture.h"

namespace zk::test {
namespace {

StoryData lines(int n) {
  StoryData d;
  for (int i = 0; i < n; ++i)
    d.push_back({"第" + std::to_string(i + 1) + "行", "Line " + std::to_string(i + 1)});
  return d;
}

TEST(StoryBoard, SignalsComeAtTheirTimesOnceAndThreeSecondsApart) {
  // 1.5 s before the first line, 1.5 s a line, then 3 s of fading away.
  for (int n : {0, 5, 9}) {
    SCOPED_TRACE(n);
    StoryGame g;
    g.storyboard->loadData(lines(n));
    g.storyboard->start();
    EXPECT_TRUE(g.storyboard->visible());
    EXPECT_TRUE(g.storyboard->characterShadow()->visible());
    int almost = g.framesUntil([&] { return g.almost_finished > 0; });
    // Five lines give 1.5 + 7.5 = 9 s, or 540 frames; no lines still give the opening 90.
    EXPECT_NEAR(almost, (1.5 + 1.5 * n) * 60.0, 1.0);
    EXPECT_FALSE(g.storyboard->characterShadow()->visible());
    EXPECT_EQ(g.story_finished, 0);
    int finished = g.framesUntil([&] { return g.story_finished > 0; });
    EXPECT_NEAR(finished, 180, 1);
    EXPECT_FALSE(g.storyboard->visible());
    EXPECT_DOUBLE_EQ(g.storyboard->maskLayer()->color().a, 0.0);

    // It plays once per scene.
    g.storyboard->start();
    // Longer than the longest case, which takes 15 + 3 = 18 s with nine lines, so a second run
    // would be noticed.
    g.seconds(20.0);
    EXPECT_EQ(g.almost_finished, 1);
    EXPECT_EQ(g.story_finished, 1);
  }
}

TEST(StoryBoard, LinesFadeInOneBelowTheOtherInTheLanguageSetWhenEachAppears) {
  StoryGame g;
  g.setLanguage("zh");
  g.storyboard->loadData(lines(3));
  g.storyboard->start();
  EXPECT_DOUBLE_EQ(g.storyboard->maskLayer()->color().a, 1.0);
  g.seconds(1.5 + 0.75);
  auto shown = g.storyboard->lineLabels();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->text(), "第1行");
  EXPECT_EQ(shown[0]->font_size(), 50);
  EXPECT_NEAR(shown[0]->modulate().a, 0.5, 0.05);  // half way through its linear fade

  // The switch comes at 2.25 s, before line two appears at 3.0 s; the next check at 3.75 s finds
  // it in English.
  g.setLanguage("en");
  g.seconds(1.5);
  shown = g.storyboard->lineLabels();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_DOUBLE_EQ(shown[0]->modulate().a, 1.0);
  EXPECT_EQ(shown[1]->text(), "Line 2");
  EXPECT_EQ(shown[1]->font_size(), 40);
  EXPECT_GT(shown[1]->position().y, shown[0]->position().y);
}

TEST(StoryBoard, WaitsWhileTheGameIsPaused) {
  StoryGame g;
  g.storyboard->loadData(lines(2));
  g.storyboard->start();
  g.seconds(2.0);
  g.game.tree.set_paused(true);
  g.seconds(4.0);
  EXPECT_EQ(g.storyboard->lineLabels().size(), 1u);
  g.game.tree.set_paused(false);
  int almost = g.framesUntil([&] { return g.almost_finished > 0; });
  // Two seconds had run before the pause, so 2.5 s or 150 frames remain; the four paused seconds
  // must add nothing.
  EXPECT_NEAR(almost, (1.5 + 3.0 - 2.0) * 60.0, 1.0);
}

TEST(StoryBoard, ClearingFreesTheLinesAndLoadingReplacesTheStory) {
  StoryGame g;
  g.storyboard->loadData(lines(2));
  g.storyboard->start();
  g.seconds(4.0);
  EXPECT_EQ(g.storyboard->lineLabels().size(), 2u);
  g.storyboard->loadData(lines(1));
  EXPECT_TRUE(g.storyboard->lineLabels().empty());
  EXPECT_EQ(g.storyboard->storyData().size(), 1u);
}

}  // namespace
}  // namespace zk::test
