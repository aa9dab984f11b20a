/*
 * Feeds key and gamepad events, or presses made by code, to the input map, steps a headless tree
 * and checks which named actions read as held, just pressed or just released. An event goes to the
 * map at once, but the tests look at the result after a tree step, because the fixture attaches
 * the map to the tree that samples it. Some tests put a probe node in the scene, which records the
 * answers from inside the physics and process callbacks; others ask the map directly after a step.
 * The last two tests turn to the binding text: refusing bad input and a round trip.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/node2d.h"
#include "engine/input/actions.h"
#include "engine/input/scripted_input.h"
#include "interaction_fixture.h"

namespace zk::test {
namespace {

// Records what one action looked like in every physics and process step.
class Probe : public Node {
 public:
  Probe(InputMap& in, std::string action) : Node("Probe"), in_(in), action_(std::move(action)) {}
  struct Seen {
    bool held, just_pressed, just_released;
  };
  // One entry per callback, so an index is a step number counted from when the probe was added.
  // The fixture's own first step runs before that and is not in the lists.
  std::vector<Seen> physics, process;

 protected:
  void _physics_process(double) override { physics.push_back(seen()); }
  void _process(double) override { process.push_back(seen()); }

 private:
  // Asks the map from inside the running callback, so the answer may depend on the phase: in a
  // frame with three physics steps only the first sees a press as new, while that frame's process
  // step sees it too.
  Seen seen() const {
    return {in_.is_action_pressed(action_), in_.is_action_just_pressed(action_), in_.is_action_just_released(action_)};
  }
  // A reference into the fixture's context. The fixture declares the context before the tree, so
  // the tree and its nodes are destroyed first.
  InputMap& in_;
  std::string action_;
};

TEST(InputMap, JustPressedOnceThenHeldThenJustReleased) {
  InteractionFixture f;
  auto* probe = f.scene()->add<Probe>(f.input, "fly_j");
  f.scene()->add<ScriptedInput>()->press("fly_j", 1).release("fly_j", 4);
  f.tree.step_frames(6);
  // Frame 0: nothing; 1: just pressed; 2-3: held; 4: just released; 5: nothing.
  std::vector<std::array<bool, 3>> want = {{false, false, false}, {true, true, false}, {true, false, false},
                                           {true, false, false},  {false, false, true}, {false, false, false}};
  // Stops the test on a wrong count, since the loop below indexes the recorded steps.
  ASSERT_EQ(probe->physics.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    // One row serves both phases, as each frame here runs one physics and one process step. Note
    // that held is already false in the frame of just_released.
    for (auto* seen : {&probe->physics[i], &probe->process[i]}) {
      EXPECT_EQ(seen->held, want[i][0]) << "frame " << i;
      EXPECT_EQ(seen->just_pressed, want[i][1]) << "frame " << i;
      EXPECT_EQ(seen->just_released, want[i][2]) << "frame " << i;
    }
  }
}

TEST(InputMap, PressSeenOnceWhenAFrameRunsSeveralPhysicsSteps) {
  InteractionFixture f;
  auto* probe = f.scene()->add<Probe>(f.input, "throw_k");
  // Fills index 0 of both lists with no key down, so the frame under test starts at index 1.
  f.tree.step();
  f.input.handle_event(InputEvent::key(SDLK_k, true));
  f.tree.frame(3.0 / 60.0, 3);  // a slow rendered frame catching up
  // One step before plus three in the slow frame make 4 physics entries, but only 1 + 1 = 2
  // process entries.
  ASSERT_EQ(probe->physics.size(), 4u);
  EXPECT_TRUE(probe->physics[1].just_pressed);
  // If the press were new again in the second and third step, one key press would count as three
  // throws.
  EXPECT_FALSE(probe->physics[2].just_pressed);
  EXPECT_FALSE(probe->physics[3].just_pressed);
  EXPECT_TRUE(probe->physics[3].held);
  ASSERT_EQ(probe->process.size(), 2u);
  EXPECT_TRUE(probe->process[1].just_pressed);
  // A frame with no physics step at all: the press still reaches the next physics step.
  f.input.handle_event(InputEvent::key(SDLK_k, false));
  // The key was still held from the first half, so the release before this line is what makes it a
  // fresh press.
  f.input.handle_event(InputEvent::key(SDLK_k, true));
  f.tree.frame(0.004, 0);
  f.tree.step();
  // The frame without physics steps added no entry, so the last entry belongs to the step just
  // run.
  EXPECT_TRUE(probe->physics.back().just_pressed);
}

TEST(InputMap, TapBetweenTwoFramesIsNotLost) {
  InteractionFixture f;
  auto* probe = f.scene()->add<Probe>(f.input, "fly_j");
  f.input.handle_event(InputEvent::key(SDLK_j, true));
  // Both events arrive before a step has run. Sampling only the final key state would show
  // nothing, so the map has to spread the tap: pressed and held in step 0, released in step 1.
  f.input.handle_event(InputEvent::key(SDLK_j, false));
  f.tree.step_frames(2);
  EXPECT_TRUE(probe->physics[0].just_pressed && probe->physics[0].held);
  EXPECT_TRUE(probe->physics[1].just_released && !probe->physics[1].held);
}

TEST(InputMap, SeatsOnTheKeyboardAreIndependent) {
  InteractionFixture f;
  f.input.handle_event(InputEvent::key(SDLK_j, true));  // P1 flies
  f.input.handle_event(InputEvent::key(SDLK_a, true));  // P2 moves left
  f.tree.step();
  EXPECT_TRUE(f.input.is_action_pressed("fly_j"));
  EXPECT_FALSE(f.input.is_action_pressed("fly_f"));
  EXPECT_TRUE(f.input.is_action_pressed("move_left"));
  // Despite its prefix, ui_left steers player one, so player two's A key must not set it.
  EXPECT_FALSE(f.input.is_action_pressed("ui_left"));
  // Code (a bot) can hold P2's fly while the keyboard lets go of P1's.
  f.input.action_press("fly_f");
  f.input.handle_event(InputEvent::key(SDLK_j, false));
  f.tree.step();
  EXPECT_TRUE(f.input.is_action_pressed("fly_f"));
  EXPECT_FALSE(f.input.is_action_pressed("fly_j"));
  EXPECT_TRUE(f.input.is_action_just_released("fly_j"));
}

TEST(InputMap, CodeAndDeviceHoldTheSameActionTogether) {
  InteractionFixture f;
  f.input.action_press("ui_accept");
  f.input.handle_event(InputEvent::key(SDLK_RETURN, true));
  // Takes back only the press made by code. Return is still down, and the action stays held until
  // its last source lets go.
  f.input.action_release("ui_accept");
  f.tree.step();
  EXPECT_TRUE(f.input.is_action_pressed("ui_accept"));
  f.input.handle_event(InputEvent::key(SDLK_RETURN, false));
  f.tree.step();
  EXPECT_FALSE(f.input.is_action_pressed("ui_accept"));
}

// Which fly action the first and second gamepad's A button press, by local seat count.
TEST(InputMap, GamepadsServeSeatsByTheSeatCount) {
  struct Case {
    int seats;
    const char* pad0_fly;
    const char* pad1_fly;
  };
  // With one or two seats the pads fly seats one and two. With three the first pad goes to seat
  // three and the second stays on seat two; with four they fly seats three and four.
  for (Case c : {Case{1, "fly_j", "fly_f"}, Case{2, "fly_j", "fly_f"}, Case{3, "fly3", "fly_f"}, Case{4, "fly3", "fly4"}}) {
    InteractionFixture f;
    f.input.handle_event(InputEvent::pad_added(10));
    f.input.handle_event(InputEvent::pad_added(11));
    // Set after both pads were added, so the map has to deal out pads it already knows again.
    f.input.set_local_seat_count(c.seats);
    for (int pad : {10, 11}) {
      const char* want = pad == 10 ? c.pad0_fly : c.pad1_fly;
      f.input.handle_event(InputEvent::pad_button(pad, SDL_CONTROLLER_BUTTON_A, true));
      f.tree.step();
      for (auto& seat : actions::kSeatActions)
        EXPECT_EQ(f.input.is_action_pressed(seat.fly), seat.fly == want)
            << "seats " << c.seats << ", pad " << pad << ", " << seat.fly;
      EXPECT_TRUE(f.input.is_action_pressed("ui_accept"));  // every pad drives menus
      // Let go and stepped before the other pad's turn, or this pad's fly action would still be
      // held when the next round expects only one.
      f.input.handle_event(InputEvent::pad_button(pad, SDL_CONTROLLER_BUTTON_A, false));
      f.tree.step();
    }
  }
}

TEST(InputMap, StickOfASeatThreePadSteersItAndMenusButNotSeatOne) {
  InteractionFixture f;
  f.input.handle_event(InputEvent::pad_added(3));
  f.input.set_local_seat_count(3);
  f.input.handle_event(InputEvent::pad_axis(3, SDL_CONTROLLER_AXIS_LEFTX, -0.3));  // inside the dead zone
  f.tree.step();
  EXPECT_FALSE(f.input.is_action_pressed("move_left3"));
  f.input.handle_event(InputEvent::pad_axis(3, SDL_CONTROLLER_AXIS_LEFTX, -0.9));
  f.tree.step();
  EXPECT_TRUE(f.input.is_action_pressed("move_left3"));
  // The strength is the size of the axis value without its sign, and it is not rescaled for the
  // dead zone: -0.9 reads as 0.9.
  EXPECT_NEAR(f.input.get_action_strength("move_left3"), 0.9, 1e-9);
  // Menu focus has its own action, apart from the ui_left that steers seat one.
  EXPECT_TRUE(f.input.is_action_pressed("ui_focus_left"));
  EXPECT_FALSE(f.input.is_action_pressed("ui_left"));
}

TEST(InputMap, UnpluggingAPadReleasesWhatItHeldAndHandsSeatsOn) {
  InteractionFixture f;
  f.input.handle_event(InputEvent::pad_added(5));
  f.input.handle_event(InputEvent::pad_added(6));
  f.input.handle_event(InputEvent::pad_button(5, SDL_CONTROLLER_BUTTON_A, true));
  f.tree.step();
  ASSERT_TRUE(f.input.is_action_pressed("fly_j"));
  // No button-up event is sent for the held A button, so the map itself must drop what pad 5 was
  // holding.
  f.input.handle_event(InputEvent::pad_removed(5));
  f.tree.step();
  EXPECT_FALSE(f.input.is_action_pressed("fly_j"));
  EXPECT_EQ(f.input.get_connected_joypads(), std::vector<int>{6});
  EXPECT_EQ(f.input.gamepad_for_seat(1), 6);
  // A pad serves one seat at a time: moving pad 6 to seat 2 leaves seat 1 with none, which reads
  // as -1.
  f.input.assign_gamepad(2, 6);
  EXPECT_EQ(f.input.gamepad_for_seat(2), 6);
  EXPECT_EQ(f.input.gamepad_for_seat(1), -1);
}

TEST(InputMap, BadBindingFilesKeepTheGameControllable) {
  InteractionFixture f;
  for (const char* garbage : {"", "{", "[1,2]", "{\"actions\": 3}", "\xff\xfe"}) {
    // A text refused as a whole must leave the bindings loaded by the fixture in place.
    EXPECT_FALSE(f.input.load_bindings_text(garbage)) << garbage;
    EXPECT_FALSE(f.input.bindings("fly_j").empty()) << "bindings lost after: " << garbage;
  }
  EXPECT_FALSE(f.input.load_bindings("/nonexistent/bindings.json"));
  // A bad entry is skipped, the rest is read.
  EXPECT_FALSE(f.input.load_bindings_text(
      R"({"actions": {"fly_j": [{"key": "NoSuchKey"}, {"key": "Q"}, {"button": "a", "pad": "seat9"}, 5]}})"));
  // False does not mean that nothing changed here. Of the four entries only Q can be used, and it
  // replaces the earlier list for fly_j, so the size is 1.
  ASSERT_EQ(f.input.bindings("fly_j").size(), 1u);
  f.input.handle_event(InputEvent::key(SDLK_q, true));
  f.tree.step();
  EXPECT_TRUE(f.input.is_action_pressed("fly_j"));
}

TEST(InputMap, BindingsSurviveAWriteAndReadBack) {
  InteractionFixture f;
  std::string text = f.input.bindings_text();
  InputMap other;
  ASSERT_TRUE(other.load_bindings_text(text));
  // Compares the parsed bindings rather than two texts, so the layout of the written text does not
  // matter.
  for (const std::string& name : f.input.action_names())
    EXPECT_EQ(other.bindings(name), f.input.bindings(name)) << name;
}

}  // namespace
}  // namespace zk::test
