/*
 * Checks how one animated sprite is compared with another and how it is made to match it. The
 * first test prepares a fresh pair for each case and asks same_animation_as in both directions.
 * The second takes one lead and one mirror through a list of changes, calls
 * actor_mirror::sprite_like after each and compares what the two sprites report. Its steps build
 * on the state left by the earlier ones, so their order matters.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "element/actor_mirror.h"
#include "engine/render/animated_sprite.h"
#include "engine/render/sprite_frames.h"

namespace zk::test {
namespace {

// Three-frame animations at 10 frames a second; a name ending in '!' plays once.
std::shared_ptr<const SpriteFrames> framesOf(std::vector<std::string> names) {
  auto f = std::make_shared<SpriteFrames>();
  for (auto& n : names) {
    SpriteFrames::Animation a;
    a.frames = {"a.svg", "b.svg", "c.svg"};
    a.fps = 10.0;
    // The '!' stays part of the name, so the animation is later played as "burst!". Names must not
    // be empty, because back() needs a last character.
    a.loop = n.back() != '!';
    // The name is moved away here, so the loop flag has to be worked out from it before this line.
    f->add(std::move(n), std::move(a));
  }
  return f;
}

// Whether two sprites show the same animation, whichever of them has looked theirs up, whether
// they share their frames or only the names, and after the frames or the animation changed.
TEST(MirrorCopy, SameAnimationWhateverWasLookedUp) {
  auto shared = framesOf({"walk", "fly"});
  // Equal in content to shared but a separate object, so cases that mix the two fail if sprites
  // are compared by the identity of their frames alone.
  auto copy = framesOf({"walk", "fly"});
  struct Case {
    const char* what;
    std::function<void(AnimatedSprite&, AnimatedSprite&)> set;
    bool same;
  };
  const std::vector<Case> cases = {
      {"shared frames, one name", [&](auto& a, auto& b) { a.set_frames(shared); b.set_frames(shared); a.play("walk"); b.play("walk"); }, true},
      {"shared frames, two names", [&](auto& a, auto& b) { a.set_frames(shared); b.set_frames(shared); a.play("walk"); b.play("fly"); }, false},
      {"equal frames apart, one name", [&](auto& a, auto& b) { a.set_frames(shared); b.set_frames(copy); a.play("walk"); b.play("walk"); }, true},
      {"equal frames apart, two names", [&](auto& a, auto& b) { a.set_frames(shared); b.set_frames(copy); a.play("walk"); b.play("fly"); }, false},
      {"looked up, then one plays on", [&](auto& a, auto& b) {
         a.set_frames(shared); b.set_frames(shared); a.play("walk"); b.play("walk");
         (void)a.same_animation_as(b);
         // The change comes after a comparison that answered for "walk" on both sides; an answer
         // kept from that call would now be stale, as the names differ.
         b.play("fly");
       }, false},
      {"looked up, then one takes other frames", [&](auto& a, auto& b) {
         a.set_frames(shared); b.set_frames(shared); a.play("walk"); b.play("walk");
         (void)a.same_animation_as(b);
         // The frames object is replaced while the chosen name stays "walk", so the pair must
         // still count as the same after the earlier comparison.
         b.set_frames(copy);
       }, true},
      {"names before any frames", [&](auto& a, auto& b) { a.play("walk"); b.play("walk"); }, true},
      {"names before frames on one side", [&](auto& a, auto& b) { a.play("walk"); b.set_frames(shared); b.play("fly"); }, false},
      {"nothing chosen on either", [&](auto& a, auto& b) { a.set_frames(shared); b.set_frames(shared); }, true},
      {"chosen on one only", [&](auto& a, auto& b) { a.set_frames(shared); b.set_frames(shared); b.set_animation("fly"); }, false},
  };
  for (const auto& c : cases) {
    // New sprites for each case, so no animation or lookup carries over from the case before.
    AnimatedSprite a("A"), b("B");
    c.set(a, b);
    EXPECT_EQ(a.same_animation_as(b), c.same) << c.what;
    // Asks with the roles swapped, and after the first call has run, so the answer must not depend
    // on the direction or on which sprite was asked first.
    EXPECT_EQ(b.same_animation_as(a), c.same) << c.what << " (the other way)";
  }
}

// The mirror's sprite takes the lead's animation, play state, frame and place after every kind
// of change of the lead's, also when the mirror ran ahead on its own in between.
TEST(MirrorCopy, SpriteFollowsItsLeadThroughChanges) {
  auto frames = framesOf({"walk", "fly", "burst!"});
  AnimatedSprite lead("Lead"), mirror("Mirror");
  lead.set_frames(frames);
  mirror.set_frames(frames);
  // The steps hold references to both sprites and nothing is reset between them: the flip,
  // rotation and scale set by "moves and turns" still apply in the four steps after it. At 10
  // frames a second, advancing by 0.1 is one frame, the mirror's 0.25 is two and a half, and 1.0
  // runs well past the 0.3 seconds of "burst!".
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"plays", [&] { lead.play("walk"); }},
      {"advances", [&] { lead.advance(0.1); }},
      {"mirror runs ahead", [&] { mirror.advance(0.25); }},
      {"stops", [&] { lead.stop(); }},
      {"picks without playing", [&] { lead.set_animation("fly"); }},
      {"sets a frame", [&] { lead.set_frame(2); }},
      {"plays backwards", [&] { lead.play_backwards("walk"); }},
      {"moves and turns", [&] { lead.set_position({3.0, -4.0}); lead.set_flip_h(true); lead.set_rotation(0.5); lead.set_scale({2.0, 2.0}); }},
      {"hides", [&] { lead.hide(); }},
      {"plays once to the end", [&] { lead.play("burst!"); lead.advance(1.0); }},
      {"mirror plays something else", [&] { mirror.play("fly"); }},
      {"mirror's frames come anew", [&] { mirror.set_frames(framesOf({"walk", "fly", "burst!"})); }},
  };
  for (const auto& [what, step] : steps) {
    step();
    // The mirror is the sprite written to and the lead is the source. In the steps that touch only
    // the mirror the lead is unchanged, so the copy must notice the mirror's own drift and not
    // just changes of the lead.
    actor_mirror::sprite_like(&mirror, &lead);
    EXPECT_EQ(mirror.animation(), lead.animation()) << what;
    EXPECT_EQ(mirror.is_playing(), lead.is_playing()) << what;
    EXPECT_EQ(mirror.frame(), lead.frame()) << what;
    EXPECT_EQ(mirror.position(), lead.position()) << what;
    EXPECT_EQ(mirror.flip_h(), lead.flip_h()) << what;
    EXPECT_EQ(mirror.rotation(), lead.rotation()) << what;
    EXPECT_EQ(mirror.scale(), lead.scale()) << what;
    EXPECT_EQ(mirror.visible(), lead.visible()) << what;
  }
}

}  // namespace
}  // namespace zk::test
