/*
 * Runs the game frame by frame through the credits page and the ending, and checks what shows,
 * when it shows and what is written to disk. A Game is built with options that pick the start
 * scene and the cut scenes; where a test sets workflow fields, it does so before settle(). Steps
 * are then counted in frames, and state is read from the current scene, the transition and the
 * progress object. flyHome() plays the journey once and returns a Flight of observations for the
 * tests to judge. LogCapture counts events that leave their trace in the log.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <set>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "element/UI/credits.h"
#include "element/UI/hud.h"
#include "element/UI/storyboard.h"
#include "element/player.h"
#include "engine/core/log.h"
#include "engine/input/input_map.h"
#include "engine/physics/kinematic_body.h"
#include "engine/text/label.h"
#include "engine/text/translation.h"
#include "engine/render/animated_sprite.h"
#include "engine/ui/button.h"
#include "engine/ui/focus_manager.h"
#include "engine/ui/texture_button.h"
#include "global/global_progress.h"
#include "scene/home.h"
#include "scene/level_tail.h"
#include "tests/workflow/game_fixture.h"

namespace zk {
namespace {

using test::GameFixture;

// Takes over the log for its lifetime and hands the earlier sink back in the destructor. The sink
// holds `this`, so an instance must stay where it was built. Lines caught here are not passed on
// to the earlier sink.
struct LogCapture {
  std::vector<std::string> lines;
  Log::Sink previous;
  LogCapture() {
    previous = Log::set_sink([this](std::string_view l) { lines.emplace_back(l); });
  }
  ~LogCapture() { Log::set_sink(previous); }
  // Counts matching lines, not matches: a line that holds `part` twice adds one.
  int count(std::string_view part) const {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.find(part) != std::string::npos;
    }));
  }
};

CommandLine endingOptions(bool cutscene) {
  CommandLine o;
  o.scene = "level_tail";
  o.cutscene = cutscene;
  return o;
}

// A game started on the ending (or on the home screen), stepped as the live game steps.
struct Game : GameFixture {
  using GameFixture::GameFixture;
  int frames_per_second = 60;

  // The cast gives null while another scene is current, so a test can wait on tail() or home() to
  // learn which scene it is in.
  LevelTail* tail() { return dynamic_cast<LevelTail*>(tree.current_scene()); }
  Home* home() { return dynamic_cast<Home*>(tree.current_scene()); }
  InputMap& input() { return context.get<InputMap>(); }
  Control* focused() { return context.get<FocusManager>().focused(); }
  // The 0.5 rounds to the nearest frame, so a product just under a whole number loses none: 0.95 s
  // is 57 frames, 0.1 s is 6.
  void seconds(double s) { tree.step_frames(static_cast<int>(s * frames_per_second + 0.5)); }
  // The press and the release each get a frame of their own, so the game can see both; a tap takes
  // two frames.
  void tap(std::string_view action) {
    input().action_press(action);
    tree.step();
    input().action_release(action);
    tree.step();
  }
  // Steps until the ending's credits start; returns false if they never do.
  bool untilCredits(int max_frames) {
    // tail() is tested first because the ending may not be the current scene yet.
    return tree.step_until([this] { return tail() && tail()->creditsStarted(); }, max_frames);
  }
};

// The ending's journey with the story: every physics frame is watched.
struct Flight {
  std::vector<int> panels;  // scene_index each time it changes
  int bear_emoji_shows = 0;
  int pig_emoji_shows = 0;
  // Counts only shows on panel 2 in frames after the one in which the pig boarded.
  int bear_emoji_after_boarding = 0;
  // The start values are reversed, so the first moving frame replaces both; they stay at 1e9 and
  // -1e9 if the balloon never moves.
  double min_y = 1e9, max_y = -1e9;
  std::vector<double> moving_y;  // the balloon's height in every frame it moves
  bool pig_boarded = false;
};

// Needs the ending as the current scene, as tail() is used without a null check. It stops when the
// credits start or after 7200 frames (120 s), so a caller that depends on the arrival must check
// creditsStarted() itself.
Flight flyHome(Game& g) {
  Flight f;
  LevelTail* t = g.tail();
  bool bear_was = false, pig_was = false;
  for (int frame = 0; frame < 60 * 120 && !t->creditsStarted(); ++frame) {
    g.tree.step();
    // Stores a panel only when it differs from the last one stored, so a return to an earlier
    // panel would show up as an extra entry.
    if (f.panels.empty() || f.panels.back() != t->scene_index) f.panels.push_back(t->scene_index);
    bool bear = t->bearEmoji()->visible();
    bool pig = t->pigNpc()->emoji()->visible();
    // Adds one on the frame an emoji turns visible: shown from frame 10 to 40, it counts once, at
    // frame 10.
    f.bear_emoji_shows += bear && !bear_was;
    f.pig_emoji_shows += pig && !pig_was;
    if (f.pig_boarded && t->scene_index == 2) f.bear_emoji_after_boarding += bear && !bear_was;
    bear_was = bear;
    pig_was = pig;
    // Set after the emoji counts above, so a bear emoji that appears in the boarding frame itself
    // does not count as after boarding.
    if (!f.pig_boarded && t->hasThreePassengers()) f.pig_boarded = true;
    if (t->balloon_moving) {
      f.min_y = std::min(f.min_y, t->hotAirBalloon()->position().y);
      f.max_y = std::max(f.max_y, t->hotAirBalloon()->position().y);
      f.moving_y.push_back(t->hotAirBalloon()->position().y);
    }
  }
  return f;
}

// A file that cannot be opened reads as an empty string, which the callers' non-throwing JSON
// parse turns into a discarded value and so a failed assertion.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// --- The credits page ----------------------------------------------------------------------------

TEST(CreditsFromHome, BackButtonHasTheFocusAfterOneSecondAndReturnsHome) {
  Game g;
  g.workflow().after_greeting = true;
  g.settle();
  Home* first = g.home();
  ASSERT_NE(first, nullptr);
  auto* credits = first->find_as<Credits>("CreditsLayer/Credits");
  ASSERT_NE(credits, nullptr);
  EXPECT_FALSE(credits->visible());

  // Capture starts once the home screen has settled, so the single scene change counted below is
  // the way back from the credits.
  LogCapture logs;
  first->find_as<Button>("UI/MainMenu/CreditsButton")->press();
  // 57 frames here and 6 more below put the two checks on either side of the one-second mark at
  // frame 60.
  g.seconds(0.95);
  EXPECT_NE(g.focused(), credits->backButton());
  g.seconds(0.1);
  EXPECT_EQ(g.focused(), credits->backButton());

  g.tap("ui_accept");
  EXPECT_EQ(logs.count("Credits on_back_button_pressed"), 1);
  g.settle();
  Home* again = g.home();
  ASSERT_NE(again, nullptr);
  // `first` is only compared, not read, since the scene change replaces that home screen with a
  // new one.
  EXPECT_NE(again, first);
  EXPECT_FALSE(again->find_as<Credits>("CreditsLayer/Credits")->visible());
  EXPECT_EQ(logs.count("SceneTransition changeSceneSmoothly"), 1);
}

TEST(CreditsFromHome, EscapeLeavesAndAnUntouchedPageEndsHomeAfter23Seconds) {
  struct Case {
    bool press_escape;
    double leaves_after;
  };
  for (Case c : {Case{true, 1.5}, Case{false, Credits::kRunSecondsWithMask}}) {
    SCOPED_TRACE(c.press_escape);
    Game g;
    g.settle();
    Home* first = g.home();
    first->on_credits_button_pressed();
    double start = g.tree.time();
    if (c.press_escape) {
      g.seconds(1.5);
      // The key is held until the transition runs and released only after that.
      g.input().action_press("ui_cancel");
    }
    ASSERT_TRUE(g.tree.step_until([&] { return g.transition().is_running(); }, 60 * 30));
    // The tolerance of 0.05 s is three frames.
    EXPECT_NEAR(g.tree.time() - start, c.leaves_after, 0.05);
    g.input().action_release("ui_cancel");
    g.settle();
    EXPECT_NE(g.home(), first);
  }
}

TEST(Credits, TheFiveRolesAppearOneByOneInTheirFixedOrder) {
  Game g(endingOptions(false));
  g.settle();
  ASSERT_TRUE(g.untilCredits(120));
  Credits* credits = g.tail()->credits();
  Control* panel = credits->authorPanel();
  // The panel's children are filtered by the known role names, so other nodes in it do not disturb
  // the order.
  std::vector<std::string> order;
  for (const auto& child : panel->children())
    if (std::find(Credits::kRoleNames.begin(), Credits::kRoleNames.end(), child->name()) !=
        Credits::kRoleNames.end())
      order.push_back(child->name());
  EXPECT_EQ(order, (std::vector<std::string>{"TotalDeveloper", "Producer", "Art", "Program",
                                             "MusicAndSound"}));

  // Each role is fully shown before the next one starts to appear, 2.5 s apart.
  double start = g.tree.time();
  // -1 marks a role not yet fully shown; only the first frame at full opacity is stored.
  std::vector<double> shown(Credits::kRoleCount, -1.0);
  // 14 s leaves room for the fifth role, due at 12.5 s.
  for (int frame = 0; frame < 60 * 14; ++frame) {
    g.tree.step();
    for (int i = 0; i < Credits::kRoleCount; ++i)
      if (shown[static_cast<size_t>(i)] < 0 && credits->rolePanel(i)->visible() &&
          credits->rolePanel(i)->opacity() >= 1.0)
        shown[static_cast<size_t>(i)] = g.tree.time() - start;
    for (int i = 1; i < Credits::kRoleCount; ++i)
      if (credits->rolePanel(i)->visible()) {
        EXPECT_GE(credits->rolePanel(i - 1)->opacity(), 1.0)
            << Credits::kRoleNames[static_cast<size_t>(i)];
      }
  }
  for (int i = 0; i < Credits::kRoleCount; ++i)
    EXPECT_NEAR(shown[static_cast<size_t>(i)], 2.5 * (i + 1), 0.05) << i;
}

// Each role says what it stands for: no line under a role repeats another's, in either language.
TEST(Credits, EveryRoleSaysWhatItIs) {
  Game g(endingOptions(false));
  g.settle();
  ASSERT_TRUE(g.untilCredits(120));
  Credits* credits = g.tail()->credits();
  auto& tr = g.context.get<Translation>();
  for (const char* lang : {"zh", "en"}) {
    SCOPED_TRACE(lang);
    tr.set_locale(lang);
    // A set drops duplicates, so its size equals the role count only if all the texts differ.
    std::set<std::string> lines;
    for (int i = 0; i < Credits::kRoleCount; ++i) {
      auto* names = credits->rolePanel(i)->find_as<Label>("Names");
      ASSERT_NE(names, nullptr);
      std::string text = tr.tr(names->key());
      EXPECT_NE(text, names->key());  // translated
      lines.insert(text);
    }
    EXPECT_EQ(lines.size(), static_cast<size_t>(Credits::kRoleCount));
  }
}

// --- The ending ----------------------------------------------------------------------------------

TEST(Ending, CreditsCannotBeSkippedAndEndOnTheHomeScreen22SecondsAfterTheyStart) {
  Game g(endingOptions(false));
  // Capture starts before settle(), so the single smooth change expected at the end also rules out
  // one during start-up.
  LogCapture logs;
  g.settle();
  ASSERT_TRUE(g.untilCredits(120));
  LevelTail* tail = g.tail();
  double start = g.tree.time();
  EXPECT_FALSE(tail->credits()->backButton()->visible());
  EXPECT_FALSE(tail->credits()->background()->visible());

  // Every way out a player might try: the keys, the pause key, the back button itself.
  for (const char* action : {"ui_cancel", "ui_accept", "ui_pause"}) {
    // The three rounds take about three seconds of the credits. `start` was read before them, so a
    // key that cut the run short or held it up would move the end time checked below.
    g.tap(action);
    g.seconds(1.0);
  }
  // Calls press() on the button directly, although it is hidden, to show that the handler stays
  // silent too.
  tail->credits()->backButton()->press();
  EXPECT_EQ(logs.count("Credits on_back_button_pressed"), 0);
  EXPECT_FALSE(g.tree.paused());
  EXPECT_FALSE(tail->hud()->pauseButton()->visible());
  EXPECT_FALSE(tail->hud()->pauseDialog()->visible());

  ASSERT_TRUE(g.tree.step_until([&] { return g.transition().is_running(); }, 60 * 30));
  EXPECT_NEAR(g.tree.time() - start, Credits::kRunSeconds, 0.05);
  // Pins the constant itself; the check above would follow it to another value.
  EXPECT_EQ(Credits::kRunSeconds, 22.0);
  g.settle();
  EXPECT_NE(g.home(), nullptr);
  EXPECT_EQ(logs.count("SceneTransition changeSceneSmoothly"), 1);  // home, once
}

TEST(Ending, WithoutCutScenesTheFriendsAreHomeAndTheStoryFinishes15sIntoTheCredits) {
  Game g(endingOptions(false));
  ASSERT_TRUE(g.tree.step_until([&] { return g.tail() != nullptr; }, 120));
  // Time is taken at the first step that finds the ending, without settle(), which would use up
  // part of the second measured below.
  double built = g.tree.time();
  LevelTail* tail = g.tail();
  EXPECT_TRUE(tail->hasThreePassengers());
  EXPECT_EQ(tail->backgroundSeries()->position().x, -4 * LevelTail::kPanelWidth);
  EXPECT_EQ(tail->scene_index, 0);
  EXPECT_EQ(tail->hotAirBalloon()->position(), LevelTail::kRestPlace);
  EXPECT_FALSE(tail->storyBoard()->hasPlayed());

  auto& progress = g.context.get<GlobalProgress>();
  ASSERT_TRUE(g.untilCredits(120));
  EXPECT_NEAR(g.tree.time() - built, 1.0, 0.05);
  // 897 frames, then 6 more, bracket the 15 s mark at frame 900.
  g.seconds(14.95);
  EXPECT_FALSE(progress.progress.game_plus);
  g.seconds(0.1);
  EXPECT_TRUE(progress.progress.game_plus);
  EXPECT_TRUE(progress.isPigUnlocked());
  EXPECT_EQ(progress.progress.game_max_level, GameScene::LEVEL_TAIL);
  EXPECT_TRUE(tail->hud()->unlockNotice()->visible());
  auto saved = nlohmann::json::parse(readFile(progress.filePath()), nullptr, false);
  ASSERT_FALSE(saved.is_discarded());
  EXPECT_EQ(saved.value("game_plus", false), true);
}

TEST(Ending, EntersWithoutTitleCardAndStartsItsStoryboardFromItsOwnStartUp) {
  Game g(endingOptions(true));
  int finished = 0;
  g.transition().scene_transition_finished.connect([&] { ++finished; });
  auto* title = g.transition().find("ColorRectMask/SceneTitleArea");
  ASSERT_NE(title, nullptr);
  bool title_shown = false;
  bool storyboard_under_cover = false;
  // The condition doubles as a probe run while stepping: both flags latch, so a title or a
  // storyboard seen once under the transition is remembered after it ends.
  g.tree.step_until(
      [&] {
        title_shown = title_shown || title->is_visible_in_tree();
        if (g.tail() && g.transition().is_running())
          storyboard_under_cover = storyboard_under_cover || g.tail()->storyBoard()->isPlaying();
        return g.tail() && !g.transition().is_running();
      },
      600);
  // Three further seconds give a late title or finish signal time to show itself before the
  // checks.
  g.seconds(3.0);
  EXPECT_FALSE(title_shown);
  EXPECT_TRUE(storyboard_under_cover);
  EXPECT_EQ(finished, 0);
  LevelTail* tail = g.tail();
  EXPECT_FALSE(tail->base_level_ready);
  EXPECT_TRUE(tail->player_node_map.empty());
  EXPECT_EQ(tail->storyBoard()->storyData().size(), 9u);
}

TEST(Ending, TheJourneyCrossesFivePanelsPicksThePigUpOnceAndSavesTheBossLevel) {
  Game g(endingOptions(true));
  g.workflow().game_level = GameScene::LEVEL_BOSS;  // as when coming from the boss level
  g.settle();
  LevelTail* tail = g.tail();
  ASSERT_NE(tail, nullptr);
  LogCapture logs;
  Flight f = flyHome(g);

  ASSERT_TRUE(tail->creditsStarted());
  EXPECT_EQ(f.panels, (std::vector<int>{4, 3, 2, 1, 0}));
  EXPECT_TRUE(tail->hasThreePassengers());
  EXPECT_FALSE(tail->pigNpc()->visible());
  EXPECT_EQ(logs.count("LevelTail meetPig"), 1);
  EXPECT_EQ(f.pig_emoji_shows, 1);
  EXPECT_EQ(f.bear_emoji_shows, 2);  // when the storyboard lifts, and on seeing the pig
  EXPECT_EQ(f.bear_emoji_after_boarding, 0);
  // It bobs about its band and never leaves the sky.
  EXPECT_LT(f.min_y, LevelTail::top_limit);
  // Height grows downwards, so the balloon must pass both limits: above the top one and below the
  // bottom one. The fixed bounds that follow cap how far.
  EXPECT_GT(f.max_y, LevelTail::bottom_limit);
  EXPECT_GT(f.min_y, 300.0);
  EXPECT_LT(f.max_y, 1000.0);
  // The balloon may stop up to one frame's travel from its rest place, hence speed / 60.
  EXPECT_NEAR(tail->hotAirBalloon()->position().x, LevelTail::kRestPlace.x,
              LevelTail::speed / 60.0);
  EXPECT_EQ(tail->velocity.x, 0.0);
  EXPECT_FALSE(tail->balloon_moving);

  auto archive =
      nlohmann::json::parse(readFile(g.data_dir + "/archive/game_save.json"), nullptr, false);
  ASSERT_TRUE(archive.is_object());
  ASSERT_FALSE(archive.empty());
  // The first entry may be read only because the archive was found non-empty; a missing field
  // yields -1 and fails.
  EXPECT_EQ(archive.begin()->value("game_level", -1), to_int(GameScene::LEVEL_BOSS));
}

TEST(Ending, TheBalloonBobsInItsBandWithASwingThatDoesNotGrow) {
  Game g(endingOptions(true));
  g.settle();
  ASSERT_NE(g.tail(), nullptr);
  Flight f = flyHome(g);
  // More than 1800 moving frames guarantee the three full windows of 600 that are asserted below.
  ASSERT_GT(f.moving_y.size(), 60u * 30u);
  // The swing of each ten seconds of the flight: the last is no wider than the first.
  std::vector<double> swings;
  // Windows do not overlap and an incomplete last one is left out: 1900 frames give three, and the
  // final 100 are ignored.
  for (size_t from = 0; from + 600 <= f.moving_y.size(); from += 600) {
    auto [lo, hi] = std::minmax_element(f.moving_y.begin() + static_cast<long>(from),
                                        f.moving_y.begin() + static_cast<long>(from + 600));
    swings.push_back(*hi - *lo);
  }
  ASSERT_GE(swings.size(), 3u);
  EXPECT_GT(swings.front(), 10.0);  // it does bob
  // Each window is held against the first, with 2 units to spare, so a swing that grows in the
  // middle of the flight fails as well.
  for (double w : swings) EXPECT_LE(w, swings.front() + 2.0);
  EXPECT_GT(f.min_y, LevelTail::top_limit - 40.0);
  EXPECT_LT(f.max_y, LevelTail::bottom_limit + 40.0);
}

TEST(Ending, AGuestSeesTheWholeEndingButKeepsItsProgressAndArchives) {
  Game g(endingOptions(true));
  // A network game without being its host makes this device a guest; both flags are set before the
  // ending settles.
  g.workflow().is_network_game = true;
  g.workflow().is_room_host = false;
  g.settle();
  auto& progress = g.context.get<GlobalProgress>();
  Progress before = progress.progress;
  Flight f = flyHome(g);
  EXPECT_TRUE(f.pig_boarded);
  ASSERT_TRUE(g.tail()->creditsStarted());
  // Six frames past the run time, the way home must already be under way, so the progress and file
  // checks cover the whole ending.
  g.seconds(Credits::kRunSeconds + 0.1);
  EXPECT_TRUE(g.transition().is_running());
  EXPECT_EQ(progress.progress, before);
  EXPECT_FALSE(std::filesystem::exists(progress.filePath()));
  EXPECT_FALSE(std::filesystem::exists(g.data_dir + "/archive/game_save.json"));
}

}  // namespace
}  // namespace zk
