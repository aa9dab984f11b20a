#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>

#include "engine/input/input_map.h"
#include "global/global_archive.h"
#include "global/global_bindings.h"
#include "global/global_progress.h"
#include "global/global_rank.h"
#include "global/global_setting.h"
#include "global/global_volume.h"
#include "global/global_window.h"
#include "persist_fixture.h"

namespace zk {
namespace {

// Files no player wrote: nested without end, far too large, a named pipe in a file's place. Every
// store reads them through the same path, so every store is tried with each.
struct HostileFileTest : test::PersistFixture {
  GlobalSetting::EnvLookup no_env = [](const char*) -> const char* { return nullptr; };
  InputMap input;

  HostileFileTest() {
    input.load_bindings(std::string(ZK_SOURCE_ASSET_DIR) + "/input/bindings.json");
  }

  struct Store {
    const char* file;  // relative to the data directory
    std::function<void()> load;
    size_t too_large;  // bytes no such file reaches
    bool roomy;        // a file of a few hundred kilobytes is not too large in itself
  };
  std::vector<Store> stores() {
    return {
        {"game_setting.json", [this] { GlobalSetting(dir, util, no_env).loadSetting(); }, 10u << 20,
         false},
        {"game_bindings.json", [this] { GlobalBindings(dir, util, input).loadBindings(); },
         10u << 20, true},
        {"game_volume.json", [this] { GlobalVolume(dir, util, nullptr).loadVolume(); }, 10u << 20,
         false},
        {"game_progress.json", [this] { GlobalProgress(dir, util).loadProgress(); }, 10u << 20,
         false},
        {"game_window.json", [this] { GlobalWindow(dir, util).loadWindow(); }, 10u << 20, false},
        {"game_rank.json", [this] { GlobalRank(dir, util).loadRank(); }, 17u << 20, true},
        {"archive/game_save.json", [this] { GlobalArchive(dir, util).loadArchive(); }, 17u << 20,
         true},
    };
  }

  std::string sub_of(const std::string& rel) const {
    return std::filesystem::path(rel).parent_path().string();
  }

  // The store's file was moved aside with the reason logged, and no log line carries the file.
  void expect_refused(const Store& s, std::string_view reason) {
    EXPECT_EQ(set_aside(sub_of(s.file)).size(), 1u) << s.file;
    bool reason_logged = false;
    for (const auto& l : lines) {
      EXPECT_LT(l.size(), 2000u) << s.file << ": " << l.substr(0, 200);
      if (l.find("file damaged (") != std::string::npos && l.find(reason) != std::string::npos &&
          l.find("moved aside") != std::string::npos)
        reason_logged = true;
    }
    EXPECT_TRUE(reason_logged) << s.file << " should say: " << reason;
  }
  void clear_out() {
    std::filesystem::remove_all(dir);
    files::make_dirs(dir);
    lines.clear();
  }
};

TEST_F(HostileFileTest, DeepOrHugeFilesAreSetAsideUnwalked) {
  auto nested = [](size_t levels) {
    return "{\"0\":" + std::string(levels, '[') + std::string(levels, ']') + "}";
  };
  const std::string deep = std::string(1000, '[') + std::string(1000, ']');
  const std::string deep_object = nested(1000);
  // As deep as the files that crashed the game at every start; small files are refused as too
  // large before their depth is looked at.
  const std::string deepest = nested(100000);
  for (const Store& s : stores()) {
    for (const std::string* text : {&deep, &deep_object, &deepest}) {
      if (text == &deepest && !s.roomy) continue;
      write(s.file, *text);
      s.load();
      expect_refused(s, "nested deeper than");
      clear_out();
    }
  }
  for (const Store& s : stores()) {
    // Well-formed JSON: a long string beside valid content.
    write(s.file, "{\"actions\":{},\"note\":\"" + std::string(s.too_large, 'x') + "\"}");
    s.load();
    expect_refused(s, "file too large");
    clear_out();
  }
}

TEST_F(HostileFileTest, NamedPipeInAFilesPlaceIsSetAsideWithoutWaiting) {
  for (const Store& s : stores()) {
    files::make_dirs(std::filesystem::path(path(s.file)).parent_path().string());
    ASSERT_EQ(::mkfifo(path(s.file).c_str(), 0600), 0) << s.file;
    auto done = std::async(std::launch::async, s.load);
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      // A reader stuck in open(2): give it a writer so the test can end, and fail.
      int w = ::open(path(s.file).c_str(), O_WRONLY | O_NONBLOCK);
      ADD_FAILURE() << s.file << ": the load waited on the pipe";
      done.wait();
      if (w >= 0) ::close(w);
    }
    expect_refused(s, "not a regular file");
    clear_out();
  }
}

TEST_F(HostileFileTest, VolumesOutOfRangeAreClampedBeforeConversion) {
  struct Case {
    const char* text;
    int music, effects;
  };
  for (const Case& c : {Case{R"({"music":1e10,"effects":-1e10})", 100, 0},
                        Case{R"({"music":1e308,"effects":-1e308})", 100, 0},
                        Case{R"({"music":4294967396,"effects":2147483648})", 100, 100},
                        Case{R"({"music":99.6,"effects":0.4})", 100, 0}}) {
    write("game_volume.json", c.text);
    GlobalVolume v(dir, util, nullptr);
    v.loadVolume();
    EXPECT_EQ(v.music, c.music) << c.text;
    EXPECT_EQ(v.effects, c.effects) << c.text;
    clear_out();
  }
}

TEST_F(HostileFileTest, BindingsKeepWhatReadsAndSkipOnlyTheBadEntry) {
  write("game_bindings.json", R"({"version":1,"actions":{
      "fly_j":[{"key":"U"}],
      "throw_k":[{"key":"NoSuchKey"},{"key":"I"}],
      "borrow_l":[{"key":"bogus"}],
      "ui_accept":[{"key":"Q"}]}})");
  size_t accept_before = input.bindings("ui_accept").size();
  GlobalBindings b(dir, util, input);
  b.loadBindings();
  EXPECT_EQ(b.keyLabel("fly_j"), "U");
  ASSERT_EQ(input.bindings("throw_k").size(), 1u) << "only the bad entry is dropped";
  EXPECT_EQ(b.keyLabel("throw_k"), "I");
  EXPECT_EQ(b.keyLabel("borrow_l"), "L") << "an action with nothing readable keeps its keys";
  EXPECT_EQ(input.bindings("ui_accept").size(), accept_before) << "not the player's to bind";
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.starts_with("GlobalBindings loadBindings file damaged (") &&
           l.find("bad binding of throw_k skipped") != std::string::npos &&
           l.find("keeping what was valid") != std::string::npos;
  }));
  ASSERT_EQ(set_aside().size(), 1u);

  // What was kept is the file now, and reads back whole.
  InputMap fresh;
  fresh.load_bindings(std::string(ZK_SOURCE_ASSET_DIR) + "/input/bindings.json");
  GlobalBindings again(dir, util, fresh);
  again.loadBindings();
  EXPECT_EQ(again.keyLabel("fly_j"), "U");
  EXPECT_EQ(again.keyLabel("throw_k"), "I");
  EXPECT_EQ(set_aside().size(), 1u);
}

TEST(JsonDepthTest, CountsOnlyBracketsOutsideStrings) {
  struct Case {
    const char* text;
    int max_depth;
    bool within;
  };
  for (const Case& c :
       {Case{"[[1]]", 2, true}, Case{"[[1]]", 1, false}, Case{R"({"a":{"b":[]}})", 2, false},
        Case{R"(["[[[[[", "{{{{"])", 1, true}, Case{R"(["\"[[[[", 1])", 1, true},
        Case{R"(["\\", [[]]])", 2, false}, Case{"", 0, true}}) {
    EXPECT_EQ(GlobalUtil::JsonDepthWithin(c.text, c.max_depth), c.within) << c.text;
  }
}

}  // namespace
}  // namespace zk
