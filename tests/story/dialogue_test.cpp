#include <gtest/gtest.h>

#include "engine/audio/sound_player.h"
#include "engine/core/scene_tree.h"
#include "engine/render/sprite.h"
#include "engine/text/label.h"
#include "tests/story/story_fixture.h"

namespace zk::test {
namespace {

DialogueContent bear_then_fox() {
  return {line("role_bear", "left", "Good morning, balloon!"),
          line("role_fox", "right", "Did you pack the food?")};
}

TEST(Dialogue, LinesTypeOutAndOnlyAFullyShownLineMovesOn) {
  StoryGame g;
  g.setLanguage("en");
  g.dialogue->loadData(two_roles(), bear_then_fox());
  g.dialogue->start();
  EXPECT_TRUE(g.dialogue->visible());
  EXPECT_EQ(g.dialogue->contentIndex(), 0);

  // The bear speaks from the left: its frame, name and portrait, nothing on the right.
  EXPECT_TRUE(g.dialogue->panelFrameLeft()->visible());
  EXPECT_FALSE(g.dialogue->panelFrameRight()->visible());
  EXPECT_FALSE(g.dialogue->rightRoleDrawing()->visible());
  EXPECT_EQ(g.dialogue->leftNameLabel()->key(), "role_bear");
  EXPECT_EQ(g.dialogue->leftRoleDrawing()->picture(), "actor/bear/idle_0.svg");
  EXPECT_EQ(g.dialogue->contentLabel()->text(), "Good morning, balloon!");

  // Half way through the typing: part of the text, the typing sound, no arrow.
  g.seconds(0.3 + 0.5);
  double shown = g.dialogue->contentLabel()->shown_fraction();
  EXPECT_GT(shown, 0.2);
  EXPECT_LT(shown, 0.8);
  EXPECT_TRUE(g.dialogue->soundPlayer()->is_playing());
  EXPECT_EQ(g.dialogue->soundPlayer()->sound(), Dialogue::kTypingSound);
  EXPECT_FALSE(g.arrowShown());
  g.dialogue->on_next_pressed();  // the page cannot turn on a line still typing
  g.dialogue->nextIndicator()->press();
  EXPECT_EQ(g.dialogue->contentIndex(), 0);
  // A key while it types shows the whole line at once; the page waits for a press of its own.
  g.press("ui_accept");
  EXPECT_EQ(g.dialogue->contentIndex(), 0);
  EXPECT_DOUBLE_EQ(g.dialogue->contentLabel()->shown_fraction(), 1.0);

  g.seconds(0.1);
  EXPECT_EQ(g.dialogue->contentIndex(), 0);
  EXPECT_TRUE(g.arrowShown());
  EXPECT_DOUBLE_EQ(g.dialogue->contentLabel()->shown_fraction(), 1.0);
  EXPECT_FALSE(g.dialogue->soundPlayer()->is_playing());

  // "ui_down" turns the page; the fox answers from the right.
  g.press("ui_down");
  EXPECT_EQ(g.dialogue->contentIndex(), 1);
  EXPECT_FALSE(g.arrowShown());
  EXPECT_TRUE(g.dialogue->panelFrameRight()->visible());
  EXPECT_FALSE(g.dialogue->leftRoleDrawing()->visible());
  EXPECT_EQ(g.dialogue->rightNameLabel()->key(), "role_fox");
  EXPECT_EQ(g.dialogue->contentLabel()->text(), "Did you pack the food?");

  // A click on the panel dismisses the last line: the panel slides away, then the signal.
  g.seconds(2.0);
  ASSERT_TRUE(g.arrowShown());
  g.dialogue->nextIndicator()->press();
  EXPECT_EQ(g.dialogue_finished, 0);
  g.seconds(0.4);
  EXPECT_EQ(g.dialogue_finished, 1);
  EXPECT_FALSE(g.dialogue->visible());

  // Nothing more happens on presses or stray turns after the end.
  g.press("ui_accept");
  g.dialogue->next();
  g.seconds(1.0);
  EXPECT_EQ(g.dialogue_finished, 1);
}

TEST(Dialogue, TheFirstSeatsFlyKeyTurnsThePageToo) {
  StoryGame g;
  g.dialogue->loadData(two_roles(), bear_then_fox());
  g.dialogue->start();
  g.seconds(2.0);
  g.press("fly_j");
  EXPECT_EQ(g.dialogue->contentIndex(), 1);
}

TEST(Dialogue, AnEmptyPhaseShowsTheDialogueAndFinishesAtOnce) {
  StoryGame g;
  g.dialogue->loadData(two_roles(), {});
  g.dialogue->start();
  EXPECT_TRUE(g.dialogue->visible());
  int frames = g.framesUntil([&] { return g.dialogue_finished > 0; });
  EXPECT_NEAR(frames, 18, 2);  // the 0.3 s slide away
  EXPECT_FALSE(g.dialogue->visible());
  g.seconds(1.0);
  EXPECT_EQ(g.dialogue_finished, 1);
}

TEST(Dialogue, TypingTimeFollowsTheTextOfTheLanguageShown) {
  // 40 English characters, 10 Chinese ones: 0.05 s a character after the 0.3 s slide.
  const std::string en = "Three jars of honey, and a little more..";
  const std::string zh = "三罐蜂蜜，还有一点点。";  // 11 characters
  struct Case {
    std::string language;
    double seconds;
    int font_size;
    std::string text;
  };
  for (const Case& c : {Case{"en", 0.3 + 0.05 * 40, 40, en}, Case{"zh", 0.3 + 0.05 * 11, 50, zh}}) {
    SCOPED_TRACE(c.language);
    StoryGame g;
    g.setLanguage(c.language);
    g.dialogue->loadData(two_roles(), {line("role_bear", "left", en, zh)});
    g.dialogue->start();
    EXPECT_EQ(g.dialogue->contentLabel()->text(), c.text);
    EXPECT_EQ(g.dialogue->contentLabel()->font_size(), c.font_size);
    int frames = g.framesUntil([&] { return g.arrowShown(); });
    EXPECT_NEAR(frames, c.seconds * 60.0, 2.0);
  }
}

TEST(Dialogue, EachLineTakesTheLanguageSetWhenItIsShown) {
  StoryGame g;
  g.setLanguage("en");
  g.dialogue->loadData(two_roles(), {line("role_bear", "left", "Hello", "你好"),
                                     line("role_fox", "right", "Bye", "再见")});
  g.dialogue->start();
  EXPECT_EQ(g.dialogue->contentLabel()->text(), "Hello");
  g.seconds(1.0);
  g.setLanguage("zh");
  g.press("ui_accept");
  EXPECT_EQ(g.dialogue->contentLabel()->text(), "再见");
  EXPECT_EQ(g.dialogue->contentLabel()->font_size(), 50);
}

TEST(Dialogue, GuestFollowsTheHostsTurnsAndDropsTheRestOfATypingLine) {
  StoryGame g;
  g.wf().is_network_game = true;
  g.wf().is_room_host = false;
  const std::string forty = "0123456789012345678901234567890123456789";
  g.dialogue->loadData(two_roles(), {line("role_bear", "left", "A first line of talk."),
                                     line("role_fox", "right", forty),
                                     line("role_bear", "left", forty)});
  g.dialogue->start();
  EXPECT_EQ(g.dialogue->arrow()->picture(), Dialogue::kGuestArrowPicture);
  EXPECT_TRUE(g.dialogue->nextIndicator()->disabled());
  // The grey arrow comes with a line saying who turns the pages.
  EXPECT_TRUE(g.dialogue->hostTurnsLabel()->is_visible_in_tree());
  EXPECT_EQ(g.dialogue->hostTurnsLabel()->key(), "dialogue_host_turns_pages");

  g.seconds(3.0);
  ASSERT_TRUE(g.arrowShown());
  g.press("ui_accept");
  g.dialogue->nextIndicator()->press();
  EXPECT_EQ(g.dialogue->contentIndex(), 0);
  EXPECT_TRUE(g.net.sent.empty());

  // The host's turn arrives: the next line starts typing from its first character.
  g.dialogue->processNext({{"index", 0}});
  EXPECT_EQ(g.dialogue->contentIndex(), 1);
  g.seconds(0.3 + 1.0);
  ASSERT_TRUE(g.dialogue->isBusy());
  // A second turn in the middle of the typing moves on at once. What was left of the dropped
  // line neither shows its arrow nor cuts the new line short.
  g.dialogue->processNext(nlohmann::json::object());
  EXPECT_EQ(g.dialogue->contentIndex(), 2);
  EXPECT_DOUBLE_EQ(g.dialogue->contentLabel()->shown_fraction(), 0.0);
  g.seconds(0.3 + 1.0);
  EXPECT_FALSE(g.dialogue->nextIndicator()->visible());
  EXPECT_TRUE(g.dialogue->soundPlayer()->is_playing());
  EXPECT_LT(g.dialogue->contentLabel()->shown_fraction(), 0.6);
  g.seconds(1.1);
  EXPECT_TRUE(g.dialogue->nextIndicator()->visible());

  // The last turn may also come while typing (its data is only logged, even odd data): the
  // panel slides away as usual.
  g.dialogue->processNext({{"index", 1e300}});
  g.seconds(0.1);
  g.dialogue->processNext({{"index", 0}});  // one turn too many is ignored
  g.seconds(0.4);
  EXPECT_EQ(g.dialogue_finished, 1);
  EXPECT_FALSE(g.dialogue->visible());
}

TEST(Dialogue, HostSendsTheTurnAndMovesOnlyWhenItComesBack) {
  StoryGame g;
  g.wf().is_network_game = true;
  g.wf().is_room_host = true;
  g.dialogue->loadData(two_roles(), bear_then_fox());
  g.dialogue->start();
  EXPECT_EQ(g.dialogue->arrow()->picture(), Dialogue::kArrowPicture);
  EXPECT_FALSE(g.dialogue->hostTurnsLabel()->visible());  // the host turns them itself
  g.seconds(2.0);
  g.press("ui_accept");
  g.press("ui_accept");  // the arrow went away: one press, one turn
  ASSERT_EQ(g.net.sent.size(), 1u);
  EXPECT_EQ(g.net.sent[0].first, "zephyrkin.game.dialogue_next");
  EXPECT_EQ(g.net.sent[0].second, nlohmann::ordered_json({{"index", 0}}));
  EXPECT_EQ(g.dialogue->contentIndex(), 0);
  g.dialogue->processNext(nlohmann::json(g.net.sent[0].second));
  EXPECT_EQ(g.dialogue->contentIndex(), 1);
}

TEST(Dialogue, StandsStillWhileTheGameIsPaused) {
  StoryGame g;
  g.dialogue->loadData(two_roles(), bear_then_fox());
  g.dialogue->start();
  g.seconds(0.6);
  double shown = g.dialogue->contentLabel()->shown_fraction();
  g.game.tree.set_paused(true);
  g.seconds(3.0);
  EXPECT_DOUBLE_EQ(g.dialogue->contentLabel()->shown_fraction(), shown);
  EXPECT_FALSE(g.arrowShown());
  g.game.tree.set_paused(false);
  g.seconds(1.5);
  ASSERT_TRUE(g.arrowShown());
  // A key pressed on the pause dialog does not turn the page behind it.
  g.game.tree.set_paused(true);
  g.press("ui_accept");
  g.game.tree.set_paused(false);
  g.step();
  EXPECT_EQ(g.dialogue->contentIndex(), 0);
}

TEST(Dialogue, PhasesCanBePlayedOneAfterAnotherFromTheFinishedSignal) {
  StoryGame g;
  int phase = 1;
  g.dialogue->dialogue_finished.connect([&] {
    if (++phase > 2) return;
    g.dialogue->loadData(two_roles(), {line("role_fox", "right", "Second phase.")});
    g.dialogue->start();
  });
  g.dialogue->loadData(two_roles(), {line("role_bear", "left", "First phase.")});
  g.dialogue->start();
  g.seconds(1.5);
  g.press("ui_accept");
  g.seconds(0.5);
  EXPECT_TRUE(g.dialogue->visible());
  EXPECT_EQ(g.dialogue->contentLabel()->text(), "Second phase.");
  g.seconds(1.5);
  g.press("ui_accept");
  g.seconds(0.5);
  EXPECT_EQ(g.dialogue_finished, 2);
  EXPECT_FALSE(g.dialogue->visible());
}

}  // namespace
}  // namespace zk::test
