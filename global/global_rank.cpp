/*
 * Keeps the endless mode's results in a table ordered by duration and mirrors it to a JSON array.
 * For a finished game the order of calls is addRankRecord, which also sorts, then checkTopRecord,
 * which compares with the first row, and saveRank to reach the file. Loading judges row by row, so
 * one broken row does not cost the others.
 */
#include "global/global_rank.h"

#include <utility>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "global/global_util.h"

namespace zk {

namespace {
// No row is ever removed: room for some hundred thousand games of about seventy bytes each.
constexpr GlobalUtil::JsonLimits kRankFileLimits{size_t{8} << 20, 4};

ordered_json rank_to_json(const RankTotal& table) {
  // Starting from an array makes an empty table write [] and not null, which loadRank would report
  // as damage.
  ordered_json j = ordered_json::array();
  for (const auto& r : table) j.push_back(r.to_json());
  return j;
}
}  // namespace

GlobalRank::GlobalRank(const std::string& data_dir, const GlobalUtil& util)
    : path_(files::join(files::user_data_dir(data_dir), kRankFilePath)), util_(util) {}

void GlobalRank::loadRank() {
  log("GlobalRank loadRank");
  auto file = GlobalUtil::ReadJsonFile(path_, kRankFileLimits);
  if (file.state == GlobalUtil::JsonFile::State::kMissing) {
    log("GlobalRank loadRank file not exist");
    return;
  }
  ReadIssues issues;
  RankTotal table;
  if (file.state == GlobalUtil::JsonFile::State::kDamaged) {
    issues.push_back(file.problem);
  } else if (!file.json.is_array()) {
    issues.push_back(fmt::format("not an array but {}", file.json.type_name()));
  } else {
    for (size_t i = 0; i < file.json.size(); ++i) {
      // Each row has its own issue list, joined below into one entry such as "row 3 dropped:
      // total_score: missing, record_time: missing".
      ReadIssues row;
      if (auto rec = RankRecord::from_json(file.json[i], &row)) {
        table.push_back(*rec);
      } else {
        std::string why;
        for (const auto& r : row) why += (why.empty() ? "" : ", ") + r;
        issues.push_back(fmt::format("row {} dropped: {}", i, why));
      }
    }
  }
  // Rows keep their file order, as loading does not sort. An unreadable file leaves the table
  // empty.
  rank_total = std::move(table);
  if (!issues.empty() && util_.SetAsideDamagedFile(path_, "GlobalRank loadRank", issues))
    GlobalUtil::WriteJsonFile(path_, rank_to_json(rank_total), "GlobalRank loadRank write");
  log("GlobalRank loadRank success, rank_total: {}",
      GlobalUtil::ShortText(GlobalUtil::DumpJson(rank_to_json(rank_total))));
}

void GlobalRank::addRankRecord(const RankRecord& rank_record) {
  log("GlobalRank addRankRecord");
  rank_total.push_back(rank_record);
  sortRank();
}

void GlobalRank::sortRank() {
  log("GlobalRank sortRank");
  // Exchange sort: equal durations are never exchanged directly, so a new record appended to a
  // sorted table lands behind the older records it ties with.
  const size_t n = rank_total.size();
  // Writing i + 1 < n avoids the wrap of n - 1 on an empty table. With 30, 20, 10 and a new 25, i
  // = 1 swaps 20 and 25, then i = 2 swaps 10 and 20, giving 30, 25, 20, 10.
  for (size_t i = 0; i + 1 < n; ++i)
    for (size_t j = i + 1; j < n; ++j)
      if (rank_total[i].total_duration < rank_total[j].total_duration) std::swap(rank_total[i], rank_total[j]);
}

bool GlobalRank::saveRank() {
  log("GlobalRank saveRank");
  std::string text;
  if (!GlobalUtil::WriteJsonFile(path_, rank_to_json(rank_total), "GlobalRank saveRank", &text)) return false;
  log("GlobalRank saveRank success, text: {}", GlobalUtil::ShortText(text));
  return true;
}

// Relies on a sorted table that already holds the record: against a leader of 90, a new 100 gives
// false before it is added and true after.
bool GlobalRank::checkTopRecord(const RankRecord& rank_record) const {
  return !rank_total.empty() && rank_record.total_duration == rank_total.front().total_duration;
}

}  // namespace zk
