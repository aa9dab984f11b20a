/*
 * Checks the level files in the asset directory, the parser's refusals, the playability check and
 * the bodies that a layout builds. JSON text goes through load or parse to a LevelLayout, or to an
 * empty result when it is refused; a layout then goes to playabilityProblems, or to build, which
 * adds its nodes to a scene. The table of scenes holds the expected set-up, so changing the
 * monsters, guard, clue or cliffs of a level file means changing its row as well. The collision
 * test steps the tree after build before it queries the physics world.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/static_body.h"
#include "engine/render/asset_locator.h"
#include "scene/level_layout.h"
#include "tests/engine/tree_fixture.h"

namespace zk {
namespace {

struct SceneSetup {
  const char* file;
  size_t monsters;
  // Empty for a scene without placed monsters. It is dereferenced for each monster in the file, so
  // a row with a count above 0 must name a kind.
  std::optional<MonsterType> kind;
  std::optional<GuardType> guard;
  bool clue;
  bool ice_cliffs;
};

// The count covers only monsters placed in the file. level_boss has 0, and its list of monster
// places is checked apart after the loop.
const SceneSetup kScenes[] = {
    {"level0", 0, {}, {}, true, false},
    {"level1_1", 3, MonsterType::CRAB, GuardType::SHARK, false, false},
    {"level1_2", 5, MonsterType::CRAB, GuardType::SHARK, false, false},
    {"level1_3", 6, MonsterType::CRAB, GuardType::SHARK, true, false},
    {"level2_1", 4, MonsterType::MARMOT, GuardType::COW, false, false},
    {"level2_2", 5, MonsterType::MARMOT, GuardType::COW, false, false},
    {"level2_3", 6, MonsterType::MARMOT, GuardType::COW, true, false},
    {"level3_1", 4, MonsterType::PENGUIN, GuardType::SEAL, false, true},
    {"level3_2", 5, MonsterType::PENGUIN, GuardType::SEAL, false, true},
    {"level3_3", 6, MonsterType::PENGUIN, GuardType::SEAL, true, true},
    {"level_boss", 0, {}, {}, true, false},
    {"level_endless", 0, {}, {}, false, false},
};

AssetLocator assets() { return AssetLocator(compiled_asset_dir().data()); }

TEST(LevelLayoutTest, EveryShippedLayoutLoadsWithItsSetUpAndPlaysWell) {
  for (const auto& s : kScenes) {
    SCOPED_TRACE(s.file);
    auto layout = LevelLayout::load(assets(), std::string("level/") + s.file + ".json");
    // Ends the whole test, not just this scene, because the lines below dereference the layout.
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->monsters.size(), s.monsters);
    for (const auto& m : layout->monsters) EXPECT_EQ(m.type, *s.kind);
    EXPECT_EQ(layout->guard.has_value(), s.guard.has_value());
    // The types are compared only when both sides have a guard; a guard on one side alone has
    // already failed the check above.
    if (s.guard && layout->guard) {
      EXPECT_EQ(layout->guard->type, *s.guard);
    }
    EXPECT_EQ(layout->clue.has_value(), s.clue);
    EXPECT_EQ(layout->ice_cliffs, s.ice_cliffs);
    EXPECT_TRUE(assets().exists(layout->backdrop)) << layout->backdrop;
    // Compared with an empty list instead of asking for empty(), so a failure prints the problems
    // found.
    EXPECT_EQ(layout->playabilityProblems(), std::vector<std::string>{});
  }
  auto boss = LevelLayout::load(assets(), "level/level_boss.json");
  ASSERT_TRUE(boss);
  EXPECT_TRUE(boss->boss);
  // Tied to the game's constant: raising it without adding places to the boss file fails here.
  EXPECT_EQ(boss->monster_places.size(), static_cast<size_t>(kBossSummonMonsterNum));
  EXPECT_EQ(boss->stone_places.size(), 5u);
  EXPECT_EQ(boss->bubble_places.size(), 2u);
}

TEST(LevelLayoutTest, BadFilesAreRefusedWithALogLine) {
  // This and the ground are the two valid parts that the cases combine, leaving one out or adding
  // one bad value. The last check of the test shows that the two together are accepted.
  const char* base_born = R"("born_places": [[100, 100], [200, 100], [300, 100], [400, 100]])";
  const std::string ground = R"("platforms": [{"x": 0, "y": 1300, "w": 2560, "h": 160}])";
  // Each pair is a text and the words its log line must contain. Indexes in the messages start at
  // 0, so born_places[3] is the fourth place. 1e400 is too large for a double, so that text
  // already fails as JSON, before its platform is looked at.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "not a JSON object"},
      {"[1, 2]", "not a JSON object"},
      {"{\"region\": \"x\"", "not a JSON object"},
      {std::string("{") + base_born + "}", "platforms"},
      {"{" + ground + "}", "born_places"},
      {"{" + ground + R"(, "born_places": [[1, 2]]})", "born_places"},
      {"{" + ground + R"(, "born_places": [[1, 2], [1, 2], [1, 2], ["a", 2]]})", "born_places[3]"},
      {std::string(R"({"platforms": [{"x": 0, "y": 1300, "w": -5, "h": 160}], )") + base_born + "}",
       "platforms[0]"},
      {std::string(R"({"platforms": [{"x": 1e400, "y": 0, "w": 5, "h": 5}], )") + base_born + "}",
       "not a JSON object"},
      {std::string(R"({"platforms": [{"x": 0, "y": 0, "w": 50, "h": 50, "style": "lava"}], )") +
           base_born + "}",
       "style"},
      {"{" + ground + ", " + base_born + R"(, "monsters": [{"type": "SHARK", "x": 1, "y": 1}]})",
       "monsters[0].type"},
      {"{" + ground + ", " + base_born + R"(, "region": "../../etc"})", "region"},
      {"{" + ground + ", " + base_born + R"(, "ice_cliffs": 1})", "ice_cliffs"},
  };
  std::vector<std::string> lines;
  auto old = Log::set_sink([&](std::string_view l) { lines.emplace_back(l); });
  Log::set_stdout_enabled(false);
  for (const auto& [text, problem] : cases) {
    SCOPED_TRACE(text);
    lines.clear();
    EXPECT_FALSE(LevelLayout::parse(text, "test.json"));
    // One refusal logs one line, which the next two checks read; the list is cleared at the top of
    // each round for this.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("LevelLayout load failed, test.json"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(problem), std::string::npos) << lines[0];
  }
  lines.clear();
  EXPECT_FALSE(LevelLayout::load(assets(), "level/no_such_level.json"));
  EXPECT_FALSE(lines.empty());
  Log::set_stdout_enabled(true);
  Log::set_sink(old);
  EXPECT_TRUE(LevelLayout::parse("{" + ground + ", " + base_born + "}", "ok.json"));
}

TEST(LevelLayoutTest, PlayabilityCheckFindsBadPlaces) {
  // The fallback has no problems of its own, so what is found below comes from the changes made
  // here.
  LevelLayout l = LevelLayout::fallback();
  EXPECT_TRUE(l.playabilityProblems().empty());
  // Index 1 is reported as born place 2, since these messages count from one.
  l.born_places[1] = {1000.0, 1320.0};                        // inside the floor
  l.born_places[2] = {1560.0, 300.0};                         // a long drop
  l.platforms.push_back({{1800.0, 1200.0, 400.0, 64.0}, LevelLayout::Style::kPlatform});
  // This platform spans y 1120 to 1160 and the one before it starts at 1200, over the same x
  // range. That leaves a gap of 40, the one reported as too tight to fly through.
  l.platforms.push_back({{1800.0, 1120.0, 400.0, 40.0}, LevelLayout::Style::kPlatform});
  auto problems = l.playabilityProblems();
  // Looks for a part of the text in any problem, so neither the order nor the full wording of the
  // messages is fixed.
  auto has = [&](const std::string& what) {
    for (const auto& p : problems)
      if (p.find(what) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has("born place 2 lies inside a platform"));
  EXPECT_TRUE(has("born place 3 has no floor below it"));
  EXPECT_TRUE(has("to fly between"));
}

TEST(LevelLayoutTest, GroundAtAnEdgeContinuesBeyondTheOtherEdge) {
  test::TreeFixture f;
  Node* scene = f.scene();
  auto layout = LevelLayout::load(assets(), "level/level1_1.json");
  ASSERT_TRUE(layout);
  layout->build(*scene);
  f.tree.step();
  auto& world = PhysicsWorld::of(f.tree);
  // True when something on collision layer 1 covers the point.
  auto solid_at = [&](Vec2 p) { return !world.intersect_point(p, kCollisionLayer1, true, false).empty(); };
  // The left floor touches x = 0; its copy stands right of the view where the twins walk.
  EXPECT_TRUE(solid_at({100.0, 1350.0}));
  // Ground repeats at a distance of one view width, 2560: x 100 appears again at 2660, and x 2400
  // at -160.
  EXPECT_TRUE(solid_at({100.0 + 2560.0, 1350.0}));
  EXPECT_TRUE(solid_at({2400.0 - 2560.0, 1350.0}));
  EXPECT_FALSE(solid_at({1280.0, 1350.0}));  // the sea between the two floors
  // The sea is open at 3840 too, so the ground beyond the edge is not one endless floor.
  EXPECT_FALSE(solid_at({1280.0 + 2560.0, 1350.0}));

  // The snow region's cliffs are solid against both edges.
  test::TreeFixture g;
  auto snow = LevelLayout::load(assets(), "level/level3_1.json");
  ASSERT_TRUE(snow);
  snow->build(*g.scene());
  g.tree.step();
  // The world of a second tree, so the floors of level1_1 cannot answer these queries.
  auto& w2 = PhysicsWorld::of(g.tree);
  EXPECT_FALSE(w2.intersect_point({100.0, 900.0}, kCollisionLayer1, true, false).empty());
  EXPECT_FALSE(w2.intersect_point({2460.0, 900.0}, kCollisionLayer1, true, false).empty());
  // Finds the cliff parts by node path, so renaming these nodes where they are built breaks the
  // check.
  EXPECT_NE(g.scene()->find("IceCliffLeft/Trap"), nullptr);
  EXPECT_NE(g.scene()->find("IceCliffRight/Full"), nullptr);
}

}  // namespace
}  // namespace zk
