#include <gtest/gtest.h>

#include <string>

#include "engine/input/input_map.h"

namespace zk::test {
namespace {

// A map read by hand (no tree): every read sees the process sample.
struct HandMap {
  HandMap() {
    for (const char* a : {"fly_j", "fly_f", "move_left"}) input.add_action(a);
  }
  InputMap input;
};

TEST(InputMapReads, OneBufferRewrittenWithAnotherNameReadsTheOtherAction) {
  HandMap m;
  m.input.action_press("fly_f");
  m.input.sample_process();
  std::string name = "fly_j";
  EXPECT_FALSE(m.input.is_action_pressed(name));
  // The same buffer (short names live inside the string), now holding another action's name.
  const char* place = name.data();
  name[4] = 'f';
  ASSERT_EQ(name.data(), place);
  EXPECT_TRUE(m.input.is_action_pressed(name));
  name[0] = 'x';  // now names no action at all
  EXPECT_FALSE(m.input.is_action_pressed(name));
  EXPECT_FALSE(m.input.has_action(name));
}

TEST(InputMapReads, LongIdleStretchesStillSeeEveryChange) {
  HandMap m;
  for (int i = 0; i < 50; ++i) m.input.sample_process();
  // A tap between two samples, after the map has long been still.
  m.input.action_press("fly_j");
  m.input.action_release("fly_j");
  m.input.sample_process();
  EXPECT_TRUE(m.input.is_action_just_pressed("fly_j"));
  EXPECT_TRUE(m.input.is_action_pressed("fly_j"));
  m.input.sample_process();
  EXPECT_TRUE(m.input.is_action_just_released("fly_j"));
  for (int i = 0; i < 5; ++i) m.input.sample_process();
  EXPECT_FALSE(m.input.is_action_just_released("fly_j"));
  EXPECT_FALSE(m.input.is_action_pressed("fly_j"));

  // A change of strength alone (held all along) reaches the next sample.
  m.input.action_press("move_left", 0.4);
  for (int i = 0; i < 5; ++i) m.input.sample_process();
  EXPECT_DOUBLE_EQ(m.input.get_action_strength("move_left"), 0.4);
  m.input.action_press("move_left", 0.9);
  m.input.sample_process();
  EXPECT_DOUBLE_EQ(m.input.get_action_strength("move_left"), 0.9);
  EXPECT_FALSE(m.input.is_action_just_pressed("move_left"));
  // A name that named nothing names the action added under it later.
  const std::string late = "late";
  EXPECT_FALSE(m.input.is_action_pressed(late));
  m.input.add_action(late);
  m.input.action_press(late);
  m.input.sample_process();
  EXPECT_TRUE(m.input.is_action_just_pressed(late));
}

}  // namespace
}  // namespace zk::test
