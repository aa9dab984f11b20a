#include <gtest/gtest.h>

#include <string>

#include "scene/dev_story.h"
#include "tests/story/story_fixture.h"

namespace zk::test {
namespace {

// The story stage turns pages by itself, so every shipped story plays through the real
// storyboard and dialogue player to its end.
TEST(DevStory, EveryShippedStoryPlaysToItsEndOnItsOwn) {
  for (const char* story : {"level0", "level1_1", "level1_2", "level1_3", "level2_1", "level2_2",
                            "level2_3", "level3_1", "level3_2", "level3_3", "level_boss",
                            "level_tail"}) {
    SCOPED_TRACE(story);
    StoryGame g;
    bool finished = false;
    Log::Sink previous = Log::set_sink([&](std::string_view line) {
      if (line == "StoryScene finished") finished = true;
    });
    g.game.tree.change_scene(make_story_scene(story));
    g.step();
    ASSERT_NE(g.game.tree.current_scene()->find("Dialogue"), nullptr);
    int frames = g.framesUntil([&] { return finished; }, 60 * 60 * 4);
    Log::set_sink(previous);
    EXPECT_GT(frames, 60);
  }
}

}  // namespace
}  // namespace zk::test
