#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/lobby_archive_panel.h"

namespace zk {
namespace {

// The saves list: newest first by date, then by time of day; equal stamps keep the order they
// were stored in; a stamp that is not a number counts as the oldest.
TEST(LobbyArchiveOrder, NewestFirstWithTiesKeptInOrder) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> stored;  // id, update time
    std::vector<std::string> listed;                           // ids as listed
  };
  const Case cases[] = {
      {"the date decides before the time of day",
       {{"a", "20260101_235959"}, {"b", "20260102_000001"}},
       {"b", "a"}},
      {"a later time of day on the same date",
       {{"a", "20260101_080000"}, {"b", "20260101_200000"}},
       {"b", "a"}},
      {"equal stamps stay in stored order while a newer one moves ahead of them",
       {{"a", "20260101_100000"}, {"b", "20260101_100000"}, {"c", "20260102_100000"}},
       {"c", "a", "b"}},
      {"a stamp that is no number is the oldest",
       {{"bad", "yesterday"}, {"a", "20260101_100000"}},
       {"a", "bad"}},
  };
  for (const Case& c : cases) {
    std::vector<Archive> archives;
    for (const auto& [id, time] : c.stored) {
      Archive a;
      a.archive_id = id;
      a.update_time = time;
      archives.push_back(a);
    }
    LobbyArchivePanel::sortNewestFirst(archives);
    std::vector<std::string> ids;
    for (const Archive& a : archives) ids.push_back(a.archive_id);
    EXPECT_EQ(ids, c.listed) << c.what;
  }
}

}  // namespace
}  // namespace zk
