#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "persist_fixture.h"

namespace zk {
namespace {

using FilesTest = test::PersistFixture;

TEST_F(FilesTest, AtomicWriteReplacesWholeFileAndLeavesNoTemporary) {
  std::string p = path("a.json");
  ASSERT_TRUE(files::write_file_atomic(p, std::string(100000, 'x')));
  ASSERT_TRUE(files::write_file_atomic(p, "short"));
  EXPECT_EQ(files::read_file(p), "short");
  EXPECT_EQ(files::list_files(dir), std::vector<std::string>{"a.json"});

  std::string error;
  EXPECT_FALSE(files::write_file_atomic(path("no/such/dir/a.json"), "x", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(files::read_file(dir, &error));  // a directory is not a file
  EXPECT_FALSE(files::read_file(path("missing"), &error));
  EXPECT_FALSE(files::read_file(p, &error, 3));  // over the size cap
}

TEST_F(FilesTest, DataDirectoryFollowsOverrideThenXdgThenHome) {
  const char* old_xdg = std::getenv("XDG_DATA_HOME");
  std::string saved_xdg = old_xdg ? old_xdg : "";
  std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("XDG_DATA_HOME", "/x/data", 1);
  setenv("HOME", "/home/kin", 1);
  EXPECT_EQ(files::user_data_dir("/given/dir/"), "/given/dir");
  EXPECT_EQ(files::user_data_dir(), "/x/data/zephyrkin");
  setenv("XDG_DATA_HOME", "relative", 1);  // not absolute: ignored
  EXPECT_EQ(files::user_data_dir(), "/home/kin/.local/share/zephyrkin");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(files::user_data_dir(), "/home/kin/.local/share/zephyrkin");
  EXPECT_TRUE(files::user_data_dir("rel").starts_with("/"));
  if (old_xdg) setenv("XDG_DATA_HOME", saved_xdg.c_str(), 1);
  setenv("HOME", saved_home.c_str(), 1);
}

// A writer killed at a random moment of a save leaves the old file or the new one, whole.
TEST_F(FilesTest, WriterKilledMidSaveLeavesOldOrNewFile) {
  const std::string p = path("game_save.json");
  const std::string a(300000, 'a');
  const std::string b(200000, 'b');
  ASSERT_TRUE(files::write_file_atomic(p, a));
  for (int round = 0; round < 12; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0;; ++i) files::write_file_atomic(p, i % 2 ? a : b);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(300 + round * 700));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    auto content = files::read_file(p);
    ASSERT_TRUE(content);
    EXPECT_TRUE(*content == a || *content == b) << "round " << round << ", size " << content->size();
  }
}

}  // namespace
}  // namespace zk
