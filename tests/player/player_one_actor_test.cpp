// A player and its wrap-around twin are one player: what happens to one copy happens to the player,
// and the other copy shows it.

#include <cmath>

#include "element/bubble.h"
#include "element/stone.h"
#include "engine/audio/sound_player.h"
#include "engine/core/timer.h"
#include "engine/render/animated_sprite.h"
#include "tests/player/player_fixture.h"

namespace zk::test {
namespace {

// Offset from the body's global position to its left balloon; a monster placed there touches that
// balloon.
constexpr Vec2 kLeftBalloon{-65.0, -149.0};

// Both copies agree on everything the player decides.
void expectCopiesAgree(PlayerPivot* w, const std::string& why) {
  // Position is left out on purpose, as the copies stand 2560 px apart. Speeds are compared
  // exactly, without a tolerance, so both copies must hold the same value and not two separately
  // computed ones. Failures are recorded without stopping, so one call can report several fields
  // that differ.
  Player* a = w->body();
  Player* b = w->ghost();
  EXPECT_EQ(a->action, b->action) << why;
  EXPECT_EQ(a->lives, b->lives) << why;
  EXPECT_EQ(a->balloons, b->balloons) << why;
  EXPECT_EQ(a->speed, b->speed) << why;
  EXPECT_EQ(a->face_direction, b->face_direction) << why;
  EXPECT_EQ(a->velocity, b->velocity) << why;
  EXPECT_EQ(a->wander_direction, b->wander_direction) << why;
  EXPECT_EQ(a->bodyShape()->disabled(), b->bodyShape()->disabled()) << why;
  EXPECT_EQ(a->sprite()->flip_h(), b->sprite()->flip_h()) << why;
  EXPECT_EQ(a->sprite()->animation(), b->sprite()->animation()) << why;
}

TEST(OnePlayer, ADeadPlayerDiesOnBothCopiesWhateverKilledIt) {
  struct Case {
    const char* what;
    // The lambdas capture nothing, so a plain function pointer holds them; each gets the wrapper
    // and chooses the copy it hits.
    void (*kill)(PlayerPivot*);
  } cases[] = {
      {"last balloon", [](PlayerPivot* w) { w->body()->injured(true); w->body()->injured(false); }},
      {"spike", [](PlayerPivot* w) { w->body()->meetProp("prop_1", PropType::SPIKE); }},
      // A guard's kill through the copy it touched, whichever copy that is.
      {"guard on the twin",
       [](PlayerPivot* w) {
         w->ghost()->left_balloon_explode();
         w->ghost()->right_balloon_explode();
         w->ghost()->die();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerFixture f;
    PlayerPivot* w = f.spawn("zephyrkin_1", {1000.0, PlayerFixture::kStandingY});
    f.tree.step_frames(10);
    c.kill(w);
    f.tree.step();
    for (Player* p : {w->body(), w->ghost()}) {
      EXPECT_EQ(p->action, PlayerAction::DIE);
      EXPECT_TRUE(p->bodyShape()->disabled());
      EXPECT_FALSE(p->leftBalloonArea()->monitoring());
      EXPECT_FALSE(p->rightBalloonArea()->monitoring());
    }
    // A life is dropped one second after death. These 70 frames go past the 60 needed, so the
    // lives are compared after the drop and not before it.
    f.tree.step_frames(70);
    expectCopiesAgree(w, c.what);
    EXPECT_EQ(w->ghost()->balloons, 0);
    EXPECT_EQ(w->ghost()->lives, w->body()->lives);
  }
}

// Held play puts a living body into IDLE, so this guards the order of the two rules: dying wins
// over being held. The 120 frames also run past the one second after which a life is dropped.
TEST(OnePlayer, ADyingBodyStaysDyingWhilePlayIsHeld) {
  PlayerFixture f;
  PlayerPivot* w = f.spawn("zephyrkin_0", {1000.0, 300.0});
  f.tree.step_frames(5);
  w->body()->die();
  f.level->playing = false;
  f.tree.step_frames(120);
  for (Player* p : {w->body(), w->ghost()}) {
    EXPECT_EQ(p->action, PlayerAction::DIE);
    EXPECT_TRUE(p->bodyShape()->disabled());
    EXPECT_EQ(p->sprite()->animation(), "bear_drop");
  }
  f.level->playing = true;
  f.tree.step();
  EXPECT_EQ(w->body()->action, PlayerAction::DIE) << "DIE is left only at rebirth";
}

TEST(OnePlayer, TwoHitsOnOneBalloonInOneStepSendOneInjury) {
  PlayerFixture f;
  // Injuries are sent out only in a network game, and the count of sent messages below needs them.
  f.level->network = true;
  PlayerPivot* w = f.spawn("zephyrkin_0", {1000.0, PlayerFixture::kStandingY});
  f.tree.step_frames(10);
  const Vec2 at = w->body()->global_position() + kLeftBalloon;
  // Both monsters stand on the same balloon before the next step, so both touches fall into it.
  // The first takes the balloons from 2 to 1; the second finds that balloon gone, and must neither
  // take the right one nor send a message.
  for (const char* id : {"monster_1", "monster_2"}) {
    auto* m = f.level->add<FakeMonster>(id);
    m->set_position(at);
  }
  f.tree.step_frames(2);
  EXPECT_EQ(w->body()->balloons, 1);
  EXPECT_EQ(w->ghost()->balloons, 1);
  EXPECT_EQ(f.sender.count(API_PLAYER_INJURED), 1) << "the ignored hit is not reported";
}

TEST(OnePlayer, AReceivedInjuryBurstsEachBalloonAtMostOnce) {
  PlayerFixture f;
  PlayerPivot* w = f.spawn("zephyrkin_2", {1000.0, PlayerFixture::kStandingY});
  f.tree.step_frames(10);
  const PlayerInjuredData left{"zephyrkin_2", true, "", ""};
  // The same message twice stands for a repeated delivery. Balloons go 2, 1, 1, and only the
  // message for the other side brings them to 0 and the player to DIE.
  w->processPlayerInjured(left);
  w->processPlayerInjured(left);
  for (Player* p : {w->body(), w->ghost()}) {
    EXPECT_EQ(p->balloons, 1);
    EXPECT_NE(p->action, PlayerAction::DIE);
  }
  w->processPlayerInjured(PlayerInjuredData{"zephyrkin_2", false, "", ""});
  EXPECT_EQ(w->body()->action, PlayerAction::DIE);
  EXPECT_EQ(w->ghost()->action, PlayerAction::DIE);
}

TEST(OnePlayer, EventsThePlayerCannotTakeChangeNothing) {
  PlayerFixture f;
  PlayerPivot* w = f.spawn("zephyrkin_3", {1000.0, PlayerFixture::kStandingY});
  f.tree.step_frames(10);
  // The wrapper registered under the id must stay the same object, since an accepted rebirth would
  // put a new one in its place.
  w->processPlayerReborn(PlayerRebornData{"zephyrkin_3"});
  EXPECT_EQ(f.level->count("reborn:"), 0) << "a living player is not reborn";
  EXPECT_EQ(f.level->player_node_map.get("zephyrkin_3"), w);
  ASSERT_EQ(w->body()->throwables, 0);
  w->processPlayerThrow(PlayerThrowData{"zephyrkin_3", "zephyrkin_3-throwable_1",
                                        ThrowableType::BANANA, {1000.0, 900.0}, {1.0, 0.0}});
  EXPECT_TRUE(f.level->thrown.empty()) << "nothing held, nothing thrown";
  EXPECT_EQ(w->body()->effectPlayer()->sound(), "");
}

// A player steered to the right across the edge at x = 2560, with a speed boost.
struct EdgeRun {
  PlayerFixture f;
  // Members are initialised in the order they are declared, so f has to stay above w, whose
  // initialiser already spawns into it. The start lies 260 px before the edge.
  PlayerPivot* w = f.spawn("zephyrkin_0", {2300.0, PlayerFixture::kStandingY});
  EdgeRun() {
    f.tree.step_frames(5);
    w->body()->meetProp("prop_1", PropType::BOOST);
    f.input.action_press("ui_right");
  }
};

TEST(OnePlayer, ABoostAndTheFacingCrossTheEdge) {
  EdgeRun run;
  bool switched = false;
  // Eight seconds is only a ceiling; the run ends on the first frame that shows the twin. The
  // copies are compared on that frame as well, which is where a value left behind on the old copy
  // would show.
  for (int i = 0; i < 60 * 8 && !switched; ++i) {
    run.f.tree.step();
    switched = run.w->getPlayer() == run.w->ghost();
    expectCopiesAgree(run.w, fmt::format("frame {}", i));
  }
  ASSERT_TRUE(switched) << "the player never crossed the edge";
  Player* shown = run.w->getPlayer();
  EXPECT_DOUBLE_EQ(shown->speed, 250.0 + kPlayerDeltaSpeed) << "the boost lasts across the edge";
  EXPECT_TRUE(shown->sprite()->flip_h()) << "facing right";
  EXPECT_TRUE(run.w->body()->sprite()->flip_h());
  // The twin comes in at the left side of the level, so a small x proves the wrap and not just a
  // change of copy.
  EXPECT_LT(shown->levelPosition().x, 100.0);
}

TEST(OnePlayer, ABotKeepsOneCourseAcrossTheEdge) {
  PlayerFixture f;
  PlayerPivot* w = f.level->spawn("zephyrkin_1", PlayerType::P2, {2450.0, 700.0}, true);
  EXPECT_FALSE(w->body()->behaviourTimer()->is_stopped());
  EXPECT_TRUE(w->ghost()->behaviourTimer()->is_stopped()) << "one decision stream";
  // A bot that falls out is replaced along with its wrapper, which leaves w dangling. The
  // reference is asked after each step, before w is touched again.
  NodeRef<PlayerPivot> alive = w->ref<PlayerPivot>();
  int switches = 0, frames = 0;
  Player* shown = w->getPlayer();
  for (int i = 0; i < 60 * 40; ++i, ++frames) {
    f.tree.step();
    if (!alive) break;  // fell out: a new wrapper took over
    expectCopiesAgree(w, fmt::format("frame {}", i));
    if (w->getPlayer() != shown && w->getPlayer()) {
      ++switches;
      shown = w->getPlayer();
    }
    // Stops at the first frame that disagrees, since a difference between the copies would
    // otherwise be reported again for up to 2400 frames.
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_GE(frames, 60 * 5) << "the bot fell out early";
}

TEST(OnePlayer, OnlyTheCopyOnScreenIsHeard) {
  EdgeRun run;
  Player* mirror = nullptr;
  std::string mirror_sound;
  int crossings = 0;
  for (int i = 0; i < 60 * 8; ++i) {
    run.f.tree.step();
    Player* other = run.w->mirror();
    // The copy that has just left the screen may still carry a sound it started while it was
    // shown. Its current sound therefore becomes the new baseline, and only a change after that
    // counts as the mirror starting one.
    if (other != mirror) {
      // mirror is null on the first pass, which only sets the baseline, so that pass is not
      // counted as a crossing.
      crossings += mirror != nullptr;
      mirror = other;
      mirror_sound = other->effectPlayer()->sound();
    }
    ASSERT_FALSE(other->loopPlayer()->is_playing()) << "frame " << i;
    ASSERT_EQ(other->effectPlayer()->sound(), mirror_sound) << "the mirror starts no sound, frame " << i;
    ASSERT_TRUE(run.w->lead()->loopPlayer()->is_playing()) << "walking is heard, frame " << i;
  }
  EXPECT_GE(crossings, 1);
}

TEST(HeldPlay, StonesAndBubblesMoveOnWhilePlayIsHeld) {
  PlayerFixture f;
  f.level->playing = false;
  auto* stone = f.level->add<Stone>("Stone");
  stone->set_position({500.0, 100.0});
  auto* bubble = f.level->add<Bubble>("Bubble");
  bubble->set_position({500.0, 600.0});
  bubble->setDirection({1.0, 0.0});
  f.tree.step_frames(30);
  EXPECT_GT(stone->position().y, 130.0);
  // More than 100 px in 30 frames means over 200 px/s on average, so a bubble that only drifts a
  // little would fail.
  EXPECT_GT(bubble->position().x, 600.0);
}

}  // namespace
}  // namespace zk::test

namespace zk::test {
namespace {

TEST(RemoteDrawing, ARemotePlayerGlidesBetweenSnapshotsAndKeepsTheReceivedPlace) {
  PlayerFixture f;
  PlayerPivot* w = f.level->spawn("zephyrkin_5", PlayerType::P2, {600.0, 500.0}, false,
                                  ControlMode::REMOTE);
  f.tree.step_frames(3);
  PlayerStateData s = w->getPlayerState();
  // truth is the last received x and last_drawn the x shown in the previous frame; each drawn
  // place has to lie between the two.
  double truth = 600.0, last_drawn = 600.0;
  int glides = 0;
  for (int frame = 0; frame < 120; ++frame) {
    // 30 snapshots a second, 10 px apart; the one at frame 60 is late by a broadcast.
    if (frame % 2 == 0 && frame != 60) {
      // Frame 62 makes up for the missing snapshot: truth stays at 900 from frame 58 and then
      // jumps to 920, which keeps the average at 300 px/s, the velocity sent along.
      truth += frame == 62 ? 20.0 : 10.0;
      s.location = {truth, 500.0};
      s.velocity = {300.0, 0.0};
      w->processPlayerState(s);
    }
    f.tree.step();
    EXPECT_DOUBLE_EQ(w->lead()->levelPosition().x, truth) << "the truth, frame " << frame;
    // Smoothing moves the bodies only for the picture, on this signal. Before it the step must
    // have put the received place back, which the check above proves for each frame.
    f.tree.pre_draw.emit();
    const double drawn = w->lead()->levelPosition().x;
    EXPECT_GE(drawn, last_drawn - 1e-9) << "never back, frame " << frame;
    EXPECT_LE(drawn, truth + 1e-9) << "never ahead of the truth, frame " << frame;
    if (frame > 10) {
      EXPECT_LE(truth - drawn, 20.0 + 1e-9) << "about a broadcast behind, frame " << frame;
    }
    // Counts frames that moved forward yet stayed short of the truth. Drawing straight at the
    // snapshots would give none.
    glides += drawn > last_drawn + 1e-9 && drawn < truth - 1e-9;
    EXPECT_NEAR(std::abs(w->mirror()->levelPosition().x - drawn), 2560.0, 1e-6);
    last_drawn = drawn;
  }
  EXPECT_GT(glides, 30) << "drawn between snapshots, not in steps";
  // No snapshot came before this step, so it shows that the drawn place is undone by the step
  // itself and not by new data.
  f.tree.step();
  EXPECT_DOUBLE_EQ(w->lead()->levelPosition().x, truth);
}

// The smoothing holds a picture back only as far as the network is uneven: snapshots that come
// each frame are drawn where they say in the frame they arrive; bursty ones are glided over.
TEST(RemoteDrawing, SmoothingDelayFollowsTheUnevennessOfArrivals) {
  const double frame = 1.0 / 60.0;
  struct Case {
    const char* name;
    double early;  // every other snapshot comes this much early and the next as much late
    bool held_back;
  };
  // With 0.6 of a frame the gaps between arrivals alternate between 0.4 and 1.6 frames, while the
  // average rate stays one a frame.
  for (const Case& c : {Case{"steady", 0.0, false}, Case{"bursty", 0.6 * frame, true}}) {
    SnapshotSmoother s;
    double worst = 0.0;
    // Places advance 5 px a frame. The first 61 rounds are left out of worst, so the delay has
    // time to settle before it is judged.
    for (int i = 0; i < 240; ++i) {
      const double arrive = i * frame + (i % 2 ? -c.early : 0.0);
      s.received({i * 5.0, 0.0}, arrive);
      // Taken in as a frame starts, drawn a frame later.
      if (i > 60) worst = std::max(worst, std::abs(s.offset((i + 1) * frame).x));
    }
    // Comparing with held_back tests both directions: steady arrivals must stay within half a
    // pixel, and bursty ones must go beyond it.
    EXPECT_EQ(worst > 0.5, c.held_back) << c.name << ", " << worst << " px";
    EXPECT_EQ(s.delay() > 0.25 * frame, c.held_back) << c.name << ", " << s.delay();
    EXPECT_LE(worst, 10.0) << c.name;
  }
}

}  // namespace
}  // namespace zk::test
