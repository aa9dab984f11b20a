// Fuzz target of the progress loader: any bytes as "game_progress.json" load without a crash, and
// what the load leaves loads again clean.
#include "global/global_progress.h"
#include "tests/fuzz/store_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  auto& r = zk::fuzz::rig();
  r.run("game_progress.json", bytes, size,
        [&r] { zk::GlobalProgress(r.dir, r.util).loadProgress(); });
  return 0;
}
