// Fuzz target of the rank table loader: any bytes as "game_rank.json" load without a crash, and
// what the load leaves loads again clean.
#include "global/global_rank.h"
#include "tests/fuzz/store_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  auto& r = zk::fuzz::rig();
  r.run("game_rank.json", bytes, size, [&r] { zk::GlobalRank(r.dir, r.util).loadRank(); });
  return 0;
}
