/*
 * Tries the file layer beneath the stores on a real directory: atomic replacement, refused reads,
 * the choice of data directory and the clearing of leftover temporaries. Two tests fork a child
 * that saves in an endless loop, stop it with SIGKILL, and then inspect from the parent what is
 * left on disk.
 */
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "persist_fixture.h"

namespace zk {
namespace {

using FilesTest = test::PersistFixture;

TEST_F(FilesTest, AtomicWriteReplacesWholeFileAndLeavesNoTemporary) {
  std::string p = path("a.json");
  ASSERT_TRUE(files::write_file_atomic(p, std::string(100000, 'x')));
  // Far shorter than the first write, so a save that wrote over the old bytes without replacing
  // the file would leave a tail of x's.
  ASSERT_TRUE(files::write_file_atomic(p, "short"));
  EXPECT_EQ(files::read_file(p), "short");
  EXPECT_EQ(files::list_files(dir), std::vector<std::string>{"a.json"});

  std::string error;
  // The missing parent folders are not created; callers must make them first.
  EXPECT_FALSE(files::write_file_atomic(path("no/such/dir/a.json"), "x", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(files::read_file(dir, &error));  // a directory is not a file
  EXPECT_FALSE(files::read_file(path("missing"), &error));
  EXPECT_FALSE(files::read_file(p, &error, 3));  // over the size cap
}

TEST_F(FilesTest, DataDirectoryFollowsOverrideThenXdgThenHome) {
  const char* old_xdg = std::getenv("XDG_DATA_HOME");
  // Copied at once, because the setenv calls below may invalidate the pointer getenv returned.
  std::string saved_xdg = old_xdg ? old_xdg : "";
  std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("XDG_DATA_HOME", "/x/data", 1);
  setenv("HOME", "/home/kin", 1);
  // An explicit directory is used as given, less its trailing slash, and gets no "zephyrkin"
  // folder appended.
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
  // The delay before the kill grows from 300 to 8000 microseconds, so the rounds hit different
  // stages of a save.
  for (int round = 0; round < 12; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The loop has no exit, so the child never returns into the test code and can end only by a
      // signal. The two texts differ in letter and length, so a mixture would equal neither.
      for (int i = 0;; ++i) files::write_file_atomic(p, i % 2 ? a : b);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(300 + round * 700));
    kill(child, SIGKILL);
    int status = 0;
    // Reaping the child first makes sure nobody is still writing when the file is read.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    auto content = files::read_file(p);
    ASSERT_TRUE(content);
    EXPECT_TRUE(*content == a || *content == b) << "round " << round << ", size " << content->size();
  }
}

TEST_F(FilesTest, OnlyOurStaleTemporariesAreRemoved) {
  const std::string p = path("game_rank.json");
  ASSERT_TRUE(files::write_file_atomic(p, "[]"));
  // A killed save leaves its temporary: the writer's own name, beside the file.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (;;) files::write_file_atomic(p, std::string(4 << 20, 'r'));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  std::vector<std::string> left;
  for (const auto& n : files::list_files(dir))
    if (n != "game_rank.json") left.push_back(n);
  // The child writes one file at a time, so it leaves one temporary at most, and none if the kill
  // fell between two saves.
  ASSERT_LE(left.size(), 1u);
  for (const auto& n : left) EXPECT_TRUE(files::is_atomic_temp_name(n)) << n;

  // A name of ours has something before ".zksave-" and exactly six letters or digits after it. The
  // foreign names each break one part: another marker, three characters, a "!", nothing in front,
  // seven characters.
  const std::vector<std::string> ours = {"game_setting.json.zksave-aB3x9Q", "game_save.json.zksave-000000"};
  const std::vector<std::string> foreign = {"notes.tmpABCDEF", "a.json.zksave-abc", "a.json.zksave-abc!ef",
                                            ".zksave-abcdef", "a.json.zksave-abcdefg"};
  for (const auto& n : ours) write(n, "half");
  for (const auto& n : foreign) write(n, "theirs");
  write("fresh.json.zksave-Zz9Zz9", "a save under way");
  std::filesystem::create_symlink(path("game_rank.json"), path("link.json.zksave-LINK00"));
  std::filesystem::create_directory(path("dir.json.zksave-DIR000"));
  auto old = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(2);
  // Everything is aged except the fresh file, whose recent time must save it, and the link,
  // because last_write_time would follow it to its target.
  for (const auto& n : files::list_files(dir))
    if (n != "fresh.json.zksave-Zz9Zz9" && n != "link.json.zksave-LINK00")
      std::filesystem::last_write_time(path(n), old);

  std::vector<std::string> want = ours;
  want.insert(want.end(), left.begin(), left.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(files::remove_stale_files(dir, files::is_atomic_temp_name), want);
  for (const auto& n : foreign) EXPECT_TRUE(files::exists(path(n))) << n;
  for (const char* kept : {"fresh.json.zksave-Zz9Zz9", "link.json.zksave-LINK00", "dir.json.zksave-DIR000", "game_rank.json"})
    EXPECT_TRUE(files::exists(path(kept))) << kept;
  auto content = files::read_file(p);  // the file itself is whole, old or new
  ASSERT_TRUE(content);
  EXPECT_TRUE(*content == "[]" || content->size() == size_t{4} << 20);
}

}  // namespace
}  // namespace zk
