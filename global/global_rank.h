#pragma once

#include <string>

#include "global/global_struct.h"

namespace zk {

class GlobalUtil;

// The endless mode's rank table, longest survival first, kept in "game_rank.json".
class GlobalRank {
 public:
  GlobalRank(const std::string& data_dir, const GlobalUtil& util);

  RankTotal rank_total;

  // A damaged file is moved aside; its intact rows are kept, broken rows dropped.
  void loadRank();
  void addRankRecord(const RankRecord& rank_record);
  void sortRank();
  bool saveRank();
  // Whether the record's duration equals the leader's (false on an empty table): the new-record
  // badge, given after the record was added, ties included.
  bool checkTopRecord(const RankRecord& rank_record) const;

  std::string filePath() const { return path_; }

 private:
  std::string path_;
  const GlobalUtil& util_;
};

}  // namespace zk
