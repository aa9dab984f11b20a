/*
 * Boots one-player games into story levels and steps their frames to check how an introduction
 * hands over to play, with cut-scenes on and off. The harness looks up the level and its director
 * anew on each call, because the current scene can change, and its waits poll a condition under a
 * limit in game time. Pages are turned through the dialogue's own handler once its next indicator
 * shows. Other tests add damaged story files, a held skip action and a replay of the same level,
 * and compare the state in which play starts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "element/UI/dialogue.h"
#include "element/UI/hud.h"
#include "element/UI/skip_hint.h"
#include "engine/ui/texture_button.h"
#include "element/player_pivot.h"
#include "engine/input/input_map.h"
#include "element/UI/storyboard.h"
#include "element/monster_pivot.h"
#include "element/player.h"
#include "element/prop.h"
#include "engine/core/log.h"
#include "engine/core/timer.h"
#include "engine/render/animated_sprite.h"
#include "engine/render/asset_locator.h"
#include "engine/render/camera.h"
#include "engine/render/sprite.h"
#include "engine/ui/base_button.h"
#include "scene/base_level.h"
#include "scene/level0.h"
#include "scene/level_boss.h"
#include "element/boss.h"
#include "scene/story_director.h"
#include "tests/workflow/game_fixture.h"

namespace zk::test {
namespace {

// A headless one-player game booted straight into a story level, quiet on stdout.
struct StoryGame {
  // Declared before the game, so logging is off before the fixture is built and comes back on
  // after the fixture is destroyed, members being destroyed in reverse order.
  struct Quiet {
    Quiet() { Log::set_stdout_enabled(false); }
    ~Quiet() { Log::set_stdout_enabled(true); }
  } quiet;
  GameFixture game;

  static CommandLine options(const std::string& scene, bool cutscene) {
    CommandLine o;
    o.scene = scene;
    o.players = 1;
    o.bots = 0;
    o.cutscene = cutscene;
    return o;
  }
  StoryGame(const std::string& scene, bool cutscene) : game(options(scene, cutscene)) {}

  // Null while the current scene is not a level, as during booting; director() and npc() pass that
  // null on, so conditions that poll them have to test for it.
  BaseLevel* level() { return dynamic_cast<BaseLevel*>(game.tree.current_scene()); }
  StoryDirector* director() {
    BaseLevel* lv = level();
    return lv ? lv->find_as<StoryDirector>("StoryDirector") : nullptr;
  }
  Player* npc(const char* name) {
    BaseLevel* lv = level();
    return lv ? lv->find_as<Player>(name) : nullptr;
  }
  // The added half rounds to the nearest frame: 1.05 s is 63 frames even if the product comes out
  // slightly below 63.
  void seconds(double s) { game.tree.step_frames(static_cast<int>(s * 60.0 + 0.5)); }
  bool until(const std::function<bool()>& cond, double max_seconds) {
    return game.tree.step_until(cond, static_cast<int>(max_seconds * 60.0));
  }
  // Runs on, turning each page as soon as its line is shown, until `cond` holds.
  bool turnPagesUntil(const std::function<bool()>& cond, double max_seconds) {
    // The page is turned inside the polled condition, before `cond` is read, so `cond` sees the
    // state after the press.
    return until(
        [this, &cond] {
          StoryDirector* d = director();
          if (d && d->dialogue()->isRunning() && d->dialogue()->nextIndicator()->visible())
            d->dialogue()->on_next_pressed();
          return cond();
        },
        max_seconds);
  }
  // The whole introduction, until play starts.
  bool playThrough(double max_seconds) {
    // The level is looked up on each poll, so the wait may begin before the level scene exists.
    return turnPagesUntil([this] { return level() && level()->level_ready; }, max_seconds);
  }
  // Needs a current level. An entry whose reference is empty is skipped, so the count can be lower
  // than the size of the map.
  int visibleMonsters() {
    int n = 0;
    for (const auto& [id, ref] : level()->monster_node_map)
      if (ref && ref->visible()) ++n;
    return n;
  }
};

TEST(StoryLevelsTest, WithoutCutScenesPlayStartsAtOnceAndTheCastStaysHidden) {
  struct Case {
    const char* scene;
    int monsters;
    bool pig;
  };
  // The last column tells whether the level has a PigNPC node at all; the bear and the fox are
  // expected in all five levels.
  const std::vector<Case> cases = {
      {"level1_1", 3, false}, {"level1_3", 6, false}, {"level2_2", 5, true},
      {"level2_3", 6, true},  {"level3_1", 4, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scene);
    StoryGame g(c.scene, false);
    // The base level is ready before play is: the monsters already show here while level_ready is
    // still false, and 63 frames later it must be true.
    ASSERT_TRUE(g.until([&] { return g.level() && g.level()->base_level_ready; }, 10.0));
    EXPECT_FALSE(g.level()->level_ready);
    EXPECT_EQ(g.visibleMonsters(), c.monsters);
    g.seconds(1.05);
    EXPECT_TRUE(g.level()->level_ready);
    StoryDirector* d = g.director();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->storyBoard()->hasPlayed());
    EXPECT_FALSE(d->dialogue()->isRunning());
    EXPECT_EQ(d->dialogue_phase, 0);
    for (const char* name : {"BearNPC", "FoxNPC"}) {
      ASSERT_NE(g.npc(name), nullptr) << name;
      EXPECT_FALSE(g.npc(name)->visible()) << name;
    }
    if (c.pig) {
      ASSERT_NE(g.npc("PigNPC"), nullptr);
      EXPECT_FALSE(g.npc("PigNPC")->visible());
    } else {
      // Here the node itself is absent, which differs from the hidden bear and fox.
      EXPECT_EQ(g.npc("PigNPC"), nullptr);
    }
  }
}

TEST(StoryLevelsTest, WithoutCutScenesLevelOneOneHandsOutTheThrowPropAfterTwentyTwoSeconds) {
  StoryGame g("level1_1", false);
  ASSERT_TRUE(g.until([&] { return g.level() && g.level()->level_ready; }, 12.0));
  BaseLevel* lv = g.level();
  lv->prop_generate_timer->stop();  // only the schedule releases props now
  // Reads the level's map afresh on each call, so props added since the last call are counted.
  auto throws = [lv] {
    int n = 0;
    for (const auto& [id, ref] : lv->prop_node_map)
      if (ref && ref->prop_type == PropType::THROW) ++n;
    return n;
  };
  // 21.8 s is 1308 frames with no throw prop; the next 24 frames reach 22.2 s, so the two checks
  // close in on the 22 s mark from both sides.
  g.seconds(21.8);
  EXPECT_EQ(throws(), 0);
  g.seconds(0.4);
  EXPECT_EQ(throws(), 1);
}

TEST(StoryLevelsTest, WithoutCutScenesTheBalloonIsGoneAndTheClueComesASecondLater) {
  StoryGame g("level0", false);
  ASSERT_TRUE(g.until([&] { return g.level() && g.level()->level_ready; }, 10.0));
  auto* lv = dynamic_cast<Level0*>(g.level());
  ASSERT_NE(lv, nullptr);
  EXPECT_DOUBLE_EQ(lv->camera()->zoom(), 1.0);
  // Without cut-scenes the balloon is not flown off, so its distance from its starting place has
  // to show it as taken from the outset.
  EXPECT_GE(lv->hotBalloon()->position().x - lv->kHotBalloonPlace.x, Level0::kBalloonTaken);
  EXPECT_FALSE(lv->is_clue_showed);
  g.seconds(1.05);
  EXPECT_TRUE(lv->is_clue_showed);
}

TEST(StoryLevelsTest, WithCutScenesTheStoryboardThenTheFirstPhasePlayBeforePlay) {
  StoryGame g("level1_1", true);
  ASSERT_TRUE(g.until([&] { return g.director() != nullptr; }, 1.0));
  StoryDirector* d = g.director();
  EXPECT_TRUE(d->storyBoard()->isPlaying());
  // The monsters stay hidden as long as the introduction runs; they are checked again after the
  // long wait below.
  EXPECT_EQ(g.visibleMonsters(), 0);
  ASSERT_TRUE(g.until([&] { return d->storyBoard()->hasPlayed(); }, 20.0));
  EXPECT_EQ(d->dialogue_phase, 0);
  // The friends fly in, then they talk.
  ASSERT_TRUE(g.until([&] { return d->dialogue()->isRunning(); }, 6.0));
  // The phase number goes up when a talk begins, not when it ends: it is 0 after the storyboard
  // and 1 while the first talk runs.
  EXPECT_EQ(d->dialogue_phase, 1);
  EXPECT_EQ(d->dialogue()->contentList().size(), d->script().phase(1).size());
  EXPECT_TRUE(g.npc("BearNPC")->visible());
  // The tight tolerance shows that the flight has ended, and is not just close to its end, when
  // the talk opens.
  EXPECT_NEAR(g.npc("BearNPC")->position().x, 300.0, 1e-6);
  EXPECT_NEAR(g.npc("FoxNPC")->position().x, 500.0, 1e-6);
  // Nobody turns the page: the level waits on the talk.
  g.seconds(30.0);
  EXPECT_FALSE(g.level()->level_ready);
  EXPECT_EQ(g.visibleMonsters(), 0);
  ASSERT_TRUE(g.playThrough(60.0));
  EXPECT_EQ(d->dialogue_phase, 2);
  EXPECT_EQ(g.visibleMonsters(), 3);
  // The friends may still be leaving when play starts, so they get 66 frames before they must be
  // hidden.
  g.seconds(1.1);
  EXPECT_FALSE(g.npc("BearNPC")->visible());
  EXPECT_FALSE(g.npc("FoxNPC")->visible());
}

TEST(StoryLevelsTest, EveryIntroductionPlaysToTheEndAndStartsPlay) {
  struct Case {
    const char* scene;
    int phases;
    bool storyboard;
  };
  // Phases is the number of talks in the level's script, and the last column tells whether a
  // storyboard comes first. After a full introduction dialogue_phase must equal that number, so a
  // talk left out or played twice fails the test.
  const std::vector<Case> cases = {
      {"level0", 4, true},    {"level1_1", 2, true},  {"level1_2", 1, false},
      {"level1_3", 1, false}, {"level2_1", 2, true},  {"level2_2", 2, false},
      {"level2_3", 1, false}, {"level3_1", 2, true},  {"level3_2", 2, false},
      {"level3_3", 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scene);
    StoryGame g(c.scene, true);
    ASSERT_TRUE(g.playThrough(240.0));
    StoryDirector* d = g.director();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(static_cast<int>(d->script().phases.size()), c.phases);
    EXPECT_EQ(d->dialogue_phase, c.phases);
    EXPECT_EQ(d->storyBoard()->hasPlayed(), c.storyboard);
    EXPECT_FALSE(d->dialogue()->isRunning());
    g.seconds(1.1);
    // Not all levels have the three friends, so a null lookup is passed over here and not counted
    // as a failure.
    for (const char* name : {"BearNPC", "FoxNPC", "PigNPC"})
      if (Player* p = g.npc(name)) {
        EXPECT_FALSE(p->visible()) << name;
      }
    EXPECT_EQ(g.visibleMonsters(), static_cast<int>(g.level()->monster_node_map.size()));
  }
}

TEST(StoryLevelsTest, LevelZeroWidensTheCameraAndTheHandTakesTheBalloon) {
  StoryGame g("level0", true);
  ASSERT_TRUE(g.until([&] { return g.director() != nullptr; }, 1.0));
  auto* lv = dynamic_cast<Level0*>(g.level());
  ASSERT_NE(lv, nullptr);
  // Has to be read before the introduction is played, since the camera is back at 1.0 by the time
  // play starts.
  EXPECT_GT(lv->camera()->zoom(), 1.0);
  EXPECT_FALSE(lv->bossHand()->visible());
  StoryDirector* d = g.director();
  ASSERT_TRUE(g.playThrough(240.0));
  EXPECT_DOUBLE_EQ(lv->camera()->zoom(), 1.0);
  EXPECT_FALSE(lv->hotBalloon()->visible());
  EXPECT_FALSE(lv->bossHand()->visible());
  EXPECT_TRUE(lv->is_clue_showed);
  EXPECT_EQ(d->dialogue_phase, 4);
}

// With cut-scenes the boss fight is told in six talks: three before it, one after the boss's
// first life, two after its defeat, and only then the clue comes out.
TEST(StoryLevelsTest, TheBossFightIsToldAroundItsPhases) {
  StoryGame g("level_boss", true);
  ASSERT_TRUE(g.playThrough(240.0));
  auto* lv = dynamic_cast<LevelBoss*>(g.level());
  ASSERT_NE(lv, nullptr);
  Boss* boss = lv->boss();
  StoryDirector* d = g.director();
  EXPECT_EQ(lv->dialogue_phase, 3);
  EXPECT_EQ(boss->phase, 1);
  EXPECT_DOUBLE_EQ(lv->camera()->zoom(), 1.0);
  // Keeps the boss from acting on its timer while the hits are dealt and the phases are checked.
  boss->actionTimer()->stop();
  // Ten of these hits use up one life, which moves the boss from phase 1 to 2 and, the second
  // time, from 2 to 3.
  auto hit = [boss](int times) {
    for (int i = 0; i < times; ++i) boss->weak_injured(BossWeakPoint::LEFT_HAND, "", "");
  };
  // The flag drops when a life ends and returns after the talks, so it serves as the end condition
  // for turning pages.
  auto playing = [&g] { return g.game.workflow().game_playing; };

  hit(10);
  g.seconds(0.1);
  EXPECT_EQ(boss->phase, 2);
  EXPECT_FALSE(playing());
  ASSERT_TRUE(g.until([&] { return d->dialogue()->isRunning(); }, 10.0));
  EXPECT_EQ(lv->dialogue_phase, 4);
  ASSERT_TRUE(g.turnPagesUntil(playing, 60.0));
  // Stopped again for the second life, so the boss stays idle whether or not the talk set the
  // timer going.
  boss->actionTimer()->stop();

  hit(10);
  g.seconds(0.1);
  EXPECT_EQ(boss->phase, 3);
  // The clue is still held back right after the defeat; it may come out only once talks five and
  // six are over.
  EXPECT_FALSE(lv->is_clue_showed);
  ASSERT_TRUE(g.turnPagesUntil(playing, 90.0));
  EXPECT_EQ(lv->dialogue_phase, 6);
  EXPECT_FALSE(lv->bossMini()->visible());
  g.seconds(0.1);
  EXPECT_TRUE(lv->is_clue_showed);
}

// A copy of the game's assets (by links) in which some story files are broken or missing.
struct BrokenStories {
  std::filesystem::path root;
  explicit BrokenStories(const std::vector<std::string>& broken, const std::string& missing) {
    namespace fs = std::filesystem;
    root = fs::temp_directory_path() / ("zk_broken_stories_" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process id may have left, since creating a link
    // over an existing name would throw.
    fs::remove_all(root);
    // The story directory is a real one and not a link, so single files in it can be replaced or
    // left out without touching the source assets.
    fs::create_directories(root / "story");
    fs::path source = ZK_SOURCE_ASSET_DIR;
    for (const auto& entry : fs::directory_iterator(source))
      if (entry.path().filename() != "story")
        fs::create_directory_symlink(entry.path(), root / entry.path().filename());
    for (const auto& entry : fs::directory_iterator(source / "story")) {
      std::string stem = entry.path().stem().string();
      if (stem == missing) continue;
      // A broken file keeps its name but holds JSON that stops in the middle of an object, so it
      // can be opened but not parsed.
      if (std::find(broken.begin(), broken.end(), stem) != broken.end())
        std::ofstream(root / "story" / entry.path().filename()) << "{\"phases\": [[{\"role\": 4";
      else
        fs::create_symlink(entry.path(), root / "story" / entry.path().filename());
    }
    ::setenv(AssetLocator::kEnvOverride, root.c_str(), 1);
  }
  // Removing the tree deletes the links themselves and not the files they point to. The override
  // goes first, so that it never names a deleted directory.
  ~BrokenStories() {
    ::unsetenv(AssetLocator::kEnvOverride);
    std::filesystem::remove_all(root);
  }
};

TEST(StoryLevelsTest, ABrokenOrMissingStoryFileStillLeadsToPlay) {
  // Must outlive the games in the loop, which look for their assets through the override it sets.
  BrokenStories assets({"level1_1", "level2_2"}, "level1_3");
  for (const char* scene : {"level1_1", "level2_2", "level1_3"}) {
    SCOPED_TRACE(scene);
    StoryGame g(scene, true);
    ASSERT_TRUE(g.playThrough(60.0));
    // An unreadable story ends up as an empty script, and the level still goes on to play with all
    // its monsters showing.
    EXPECT_TRUE(g.director()->script().phases.empty());
    EXPECT_EQ(g.visibleMonsters(), static_cast<int>(g.level()->monster_node_map.size()));
  }
}

}  // namespace
}  // namespace zk::test

namespace zk::test {
namespace {

// What play starts with: where the cast and the players stand and what shows.
struct PlayStart {
  // Facts are kept as text, so two starts compare with a plain equality and a mismatch prints
  // readably. Positions are rounded to a tenth and opacity to a hundredth, which hides tiny
  // numeric differences.
  std::vector<std::string> facts;

  // A missing node becomes "none", so a level without a pig compares equal to itself instead of
  // crashing.
  static std::string at(const Node2D* n) {
    if (!n) return "none";
    return fmt::format("{} {:.1f},{:.1f} shown {} alpha {:.2f}", n->name(), n->position().x, n->position().y,
                       n->is_visible_in_tree(), n->modulate().a);
  }
  // Needs a running level with its director. The facts are in a fixed order, with the boss and its
  // camera added only in the boss level, so only snapshots of the same scene can be compared.
  static PlayStart of(StoryGame& g) {
    PlayStart s;
    BaseLevel* lv = g.level();
    auto& wf = g.game.workflow();
    s.facts.push_back(fmt::format("playing {} ready {} pause {}", wf.game_playing, lv->level_ready,
                                  lv->hud()->pauseButton()->visible()));
    for (const char* npc : {"BearNPC", "FoxNPC", "PigNPC"}) s.facts.push_back(at(g.npc(npc)));
    for (const auto& [id, ref] : lv->player_node_map) s.facts.push_back(id + " " + at(ref.get()));
    for (const auto& [id, ref] : lv->monster_node_map) s.facts.push_back(id + " " + at(ref.get()));
    for (const auto& [id, ref] : lv->prop_node_map) s.facts.push_back(id + " " + at(ref.get()));
    s.facts.push_back("dialogue shown " + std::to_string(g.director()->dialogue()->visible()));
    s.facts.push_back("phase " + std::to_string(g.director()->dialogue_phase));
    if (auto* boss = dynamic_cast<LevelBoss*>(lv)) {
      s.facts.push_back(fmt::format("boss phase {} lives {} shown {}", boss->boss()->phase, boss->boss()->lives,
                                    boss->boss()->is_visible_in_tree()));
      if (boss->camera()) s.facts.push_back(fmt::format("zoom {:.3f}", boss->camera()->zoom()));
    }
    return s;
  }
};

TEST(SkipIntroTest, HoldingEscapeStartsPlayAsTheIntroductionsEndWould) {
  for (const char* scene : {"level1_1", "level_boss"}) {
    SCOPED_TRACE(scene);
    StoryGame played(scene, true);
    ASSERT_TRUE(played.playThrough(240.0));
    // Taken on the frame play becomes ready, and once more 2.5 s later; the skipped game is
    // sampled at the same two moments, so props released early in play have to match as well.
    PlayStart end_of_intro = PlayStart::of(played);
    played.seconds(2.5);  // the first props of play
    PlayStart into_play = PlayStart::of(played);

    StoryGame skipped(scene, true);
    skipped.seconds(2.0);  // the storyboard begins
    StoryDirector* d = skipped.director();
    ASSERT_TRUE(d->inScriptedScene());
    ASSERT_TRUE(d->skipHint()->available());
    auto& input = skipped.game.context.get<InputMap>();
    input.action_press("ui_skip");
    skipped.seconds(0.5);
    EXPECT_FALSE(skipped.level()->level_ready);  // half a second is not enough
    EXPECT_GT(d->skipHint()->heldSeconds(), 0.4);
    // The wait below is limited to 60 steps, yet the frame count must grow by more than 1200.
    // Skipping therefore runs many tree frames in a step and does not jump over the scene, which
    // is how the same end state is reached.
    uint64_t frames_before = skipped.game.tree.frame_count();
    ASSERT_TRUE(skipped.until([&] { return skipped.level()->level_ready; }, 1.0));
    input.action_release("ui_skip");
    EXPECT_GT(skipped.game.tree.frame_count() - frames_before, 60u * 20u);  // the scene ran on fast
    // Fast running must be switched off by the time play starts, or play itself would race ahead.
    EXPECT_FALSE(skipped.game.tree.fast_forward());
    EXPECT_FALSE(d->skipping());
    EXPECT_FALSE(d->skipHint()->available());
    EXPECT_EQ(PlayStart::of(skipped).facts, end_of_intro.facts);
    skipped.seconds(2.5);
    EXPECT_EQ(PlayStart::of(skipped).facts, into_play.facts);
  }
}

TEST(StoryLevelsTest, ThePrologueSpeakersStandClearOfTheDialoguePanel) {
  StoryGame g("level0", true);
  // Holds each phase once, in the order met, so the final comparison also proves that all four
  // talks were measured.
  std::vector<int> talks;
  ASSERT_TRUE(g.until(
      [&] {
        if (g.level() && g.level()->level_ready) return true;
        StoryDirector* d = g.director();
        if (!d || !d->dialogue()->isRunning() || !d->dialogue()->nextIndicator()->visible()) return false;
        // Turns the page when the lambda is left, after the measurements, whichever return is
        // taken. Without it on the early return, a talk of several pages would never move on.
        struct Turn {
          Dialogue* dialogue;
          ~Turn() { dialogue->on_next_pressed(); }
        } turn{d->dialogue()};
        // Only the first page of a talk is measured; later pages are just turned.
        if (!talks.empty() && talks.back() == d->dialogue_phase) return false;
        talks.push_back(d->dialogue_phase);
        // Where the friends are on screen (through the level's camera), their feet included.
        auto* camera = g.level()->find_as<Camera>("Camera");
        const double panel_top = d->dialogue()->contentPanel()->position().y;
        for (const char* name : {"BearNPC", "FoxNPC"}) {
          Player* p = g.npc(name);
          // The feet lie 62 px below the node's position in level space. The camera transform is
          // applied after that offset, so a changed zoom scales it too, and the result can be
          // compared with the panel's screen position.
          Vec2 feet = p->global_position() + Vec2{0.0, 62.0};
          if (camera) feet = camera->view_transform().apply(feet);
          EXPECT_TRUE(p->is_visible_in_tree()) << name << ", talk " << d->dialogue_phase;
          EXPECT_LT(feet.y, panel_top) << name << ", talk " << d->dialogue_phase;
          EXPECT_GT(feet.y, 0.0) << name << ", talk " << d->dialogue_phase;
        }
        return false;
      },
      240.0));
  EXPECT_EQ(talks, (std::vector<int>{1, 2, 3, 4}));
}

TEST(SkipIntroTest, NoSkipInANetworkGameAndAReplaySkipsTheStoryboard) {
  StoryGame g("level1_1", true);
  g.game.workflow().is_network_game = true;
  g.seconds(2.0);
  EXPECT_FALSE(g.director()->skipHint()->available());
  // Called directly as well, since hiding the hint alone would not prove that the skip itself is
  // refused.
  g.director()->skipScene();
  EXPECT_FALSE(g.director()->skipping());
  g.game.workflow().is_network_game = false;

  // The same level again, straight after itself: the story is known, no storyboard. (A scene
  // change waits for the one under way.)
  ASSERT_TRUE(g.until([&] { return !g.game.transition().is_running(); }, 5.0));
  ASSERT_TRUE(g.game.workflow().transferScene(GameScene::LEVEL1_1));
  // On a replay the storyboard counts as played although it was never shown, so waiting for
  // hasPlayed works in both cases.
  ASSERT_TRUE(g.until([&] { return g.director() && g.director()->storyBoard()->hasPlayed(); }, 5.0));
  EXPECT_FALSE(g.director()->storyBoard()->visible());
  EXPECT_FALSE(g.director()->storyBoard()->isPlaying());
}

}  // namespace
}  // namespace zk::test
