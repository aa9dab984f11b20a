/*
 * Checks how StoryScript turns story JSON into storyboard lines, roles and dialogue phases, and
 * how it refuses bad input. Text goes straight to parse, or through load with an AssetLocator for
 * files. Results are read from two places: the StoryScript filled as an output argument, and the
 * log lines a LogCapture gathers, so the capture has to exist before the first parse or load. The
 * last test holds the shipped scripts against a table of line counts and speakers.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "element/UI/storyboard.h"
#include "engine/core/log.h"
#include "engine/render/asset_locator.h"

namespace zk::test {
namespace {

// Swaps the log sink for its lifetime and puts the previous one back on destruction, so nested
// captures unwind correctly. The sink holds this object's address, so keep it as a local and don't
// copy or move it. Destruction turns stdout logging on whatever its state was before.
struct LogCapture {
  std::vector<std::string> lines;
  Log::Sink previous;
  LogCapture() {
    previous = Log::set_sink([this](std::string_view l) { lines.emplace_back(l); });
    Log::set_stdout_enabled(false);
  }
  ~LogCapture() {
    Log::set_sink(previous);
    Log::set_stdout_enabled(true);
  }
  // Matches a fragment anywhere in a line, so callers need not know the full log text.
  bool has(std::string_view part) const {
    for (const auto& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
};

constexpr const char* kGood = R"({
  "storyboard": [{"zh": "从前", "en": "Once"}],
  "roles": {"role_bear": "actor/bear/idle_0.svg", "role_fox": "actor/fox/idle_0.svg"},
  "phases": [[{"role": "role_bear", "side": "left", "text": {"zh": "你好", "en": "Hi"}}],
             [{"role": "role_fox", "side": "right", "text": {"zh": "再见", "en": "Bye"}}]]
})";

TEST(StoryScript, ReadsStoryboardRolesAndPhases) {
  LogCapture log;
  StoryScript s;
  ASSERT_TRUE(StoryScript::parse(kGood, "good", s));
  ASSERT_EQ(s.storyboard.size(), 1u);
  EXPECT_EQ(s.storyboard[0].in("zh"), "从前");
  EXPECT_EQ(s.storyboard[0].in("en"), "Once");
  EXPECT_EQ(s.roles.at("role_fox"), "actor/fox/idle_0.svg");
  ASSERT_EQ(s.phases.size(), 2u);
  // phase() counts from 1: phase(2) is phases[1], the fox's line. Numbers outside 1 to 2 give an
  // empty phase here instead of failing.
  EXPECT_EQ(s.phase(2).at(0).side, "right");
  EXPECT_EQ(s.phase(2).at(0).text.in("en"), "Bye");
  EXPECT_TRUE(s.phase(0).empty());
  EXPECT_TRUE(s.phase(3).empty());
}

TEST(StoryScript, RejectsDamagedFilesWithTheReasonAndLeavesNoStory) {
  struct Case {
    std::string text;
    std::string reason;
  };
  const std::vector<Case> cases{
      {"", "not JSON"},
      {"{\"storyboard\": [", "not JSON"},
      {"[1, 2]", "not an object"},
      {R"({"storyboard": {"zh": "a", "en": "b"}})", "\"storyboard\" is not a list"},
      {R"({"storyboard": [{"zh": "a"}]})", "storyboard line 1: \"en\" missing"},
      {R"({"storyboard": [{"zh": 3, "en": "b"}]})", "\"zh\" missing or not text"},
      {R"({"roles": ["role_bear"]})", "\"roles\" is not an object"},
      {R"({"roles": {"role_bear": 5}})", "portrait is not a path"},
      {R"({"roles": {}, "phases": {}})", "\"phases\" is not a list"},
      {R"({"roles": {}, "phases": [{}]})", "phase 1 is not a list"},
      {R"({"roles": {}, "phases": [[{"role": "role_bear", "side": "left", "text": {"zh": "a", "en": "b"}}]]})",
       "role role_bear has no portrait"},
      {R"({"roles": {"r": "p"}, "phases": [[{"role": "r", "side": "middle", "text": {"zh": "a", "en": "b"}}]]})",
       "phase 1 line 1: \"side\""},
      {R"({"roles": {"r": "p"}, "phases": [[{"role": "r", "side": "left", "text": "hi"}]]})",
       "text not an object"},
      {R"({"roles": {"r": "p"}, "phases": [[{"role": "r", "side": "left"}]]})", "no \"text\""},
      {R"({"roles": {"r": "p"}, "phases": [[7]]})", "phase 1 line 1: not an object"},
      {std::string(StoryScript::kMaxFileBytes + 1, ' '), "larger than 1 MiB"},
  };
  for (const Case& c : cases) {
    // Cut to 80 characters because the oversized case would otherwise print over a mebibyte on
    // failure.
    SCOPED_TRACE(c.text.substr(0, 80));
    LogCapture log;
    StoryScript s;
    // Fills s first; otherwise the empty checks below would pass even if a rejected parse left old
    // content in place.
    ASSERT_TRUE(StoryScript::parse(kGood, "good", s));
    EXPECT_FALSE(StoryScript::parse(c.text, "bad.json", s));
    EXPECT_TRUE(log.has("StoryScript load, rejected bad.json: " ) && log.has(c.reason))
        << (log.lines.empty() ? "" : log.lines.back());
    EXPECT_TRUE(s.storyboard.empty());
    EXPECT_TRUE(s.roles.empty());
    EXPECT_TRUE(s.phases.empty());
  }
}

TEST(StoryScript, AMissingFileIsLoggedNotFatal) {
  LogCapture log;
  StoryScript s;
  AssetLocator assets(compiled_asset_dir().data());
  EXPECT_FALSE(StoryScript::load(assets, "no_such_scene", s));
  EXPECT_TRUE(log.has("StoryScript load, rejected story/no_such_scene.json: cannot be read"));
}

// What each story scene tells: storyboard lines, then the speakers of each dialogue phase
// (B bear, F fox, P pig, C crab, M marmot, G penguin, O octopus).
TEST(StoryScript, EveryStorySceneShipsItsWholeScriptInBothLanguages) {
  struct Scene {
    std::string name;
    size_t storyboard;
    // One string per phase, one letter per dialogue line: "FBF" is three lines, fox, bear, fox.
    std::vector<std::string> phases;
  };
  const std::vector<Scene> scenes{
      {"level0", 7, {"BFBFBF", "FB", "FBF", "BFBFBFBFBF"}},
      {"level1_1", 5, {"BFBFB", "CBCFBCF"}},
      {"level1_2", 0, {"BF"}},
      {"level1_3", 0, {"BFC"}},
      {"level2_1", 6, {"BFBFB", "BMBMFBM"}},
      {"level2_2", 0, {"BF", "PBPFPBF"}},
      {"level2_3", 0, {"PFBFBMPF"}},
      {"level3_1", 6, {"BFBF", "GBGFGB"}},
      {"level3_2", 0, {"BF", "GBGBF"}},
      {"level3_3", 0, {"BFBF", "GBF"}},
      {"level_boss", 8, {"BF", "OBFOO", "BFO", "OBF", "O", "BFBF"}},
      {"level_tail", 9, {}},
  };
  const std::map<char, std::string> role{{'B', "role_bear"},    {'F', "role_fox"},
                                         {'P', "role_pig"},     {'C', "role_crab"},
                                         {'M', "role_marmot"},  {'G', "role_penguin"},
                                         {'O', "role_octopus"}};
  LogCapture log;
  AssetLocator assets(compiled_asset_dir().data());
  for (const Scene& scene : scenes) {
    SCOPED_TRACE(scene.name);
    StoryScript s;
    ASSERT_TRUE(StoryScript::load(assets, scene.name, s));
    EXPECT_EQ(s.storyboard.size(), scene.storyboard);
    for (const StoryText& t : s.storyboard) EXPECT_TRUE(!t.zh.empty() && !t.en.empty());
    // parse accepts a portrait such as "p" without looking for the picture, so its existence is
    // checked here.
    for (const auto& [key, picture] : s.roles) EXPECT_TRUE(assets.exists(picture)) << picture;
    // Must stop the test on a mismatch, because the loop indexes scene.phases by the script's own
    // phase number.
    ASSERT_EQ(s.phases.size(), scene.phases.size());
    for (size_t p = 0; p < s.phases.size(); ++p) {
      const std::string& speakers = scene.phases[p];
      ASSERT_EQ(s.phases[p].size(), speakers.size()) << "phase " << p + 1;
      for (size_t i = 0; i < speakers.size(); ++i) {
        const DialogueLine& l = s.phases[p][i];
        EXPECT_EQ(l.role, role.at(speakers[i])) << "phase " << p + 1 << " line " << i + 1;
        // The fox speaks from the right, everybody else from the left.
        EXPECT_EQ(l.side, speakers[i] == 'F' ? "right" : "left");
        EXPECT_TRUE(!l.text.zh.empty() && !l.text.en.empty());
      }
    }
  }
}

}  // namespace
}  // namespace zk::test
