// Fuzz target of the save archive loader: any bytes as "archive/game_save.json" load without a
// crash, and what the load leaves loads again clean.
#include "global/global_archive.h"
#include "tests/fuzz/store_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  auto& r = zk::fuzz::rig();
  r.run("archive/game_save.json", bytes, size,
        [&r] { zk::GlobalArchive(r.dir, r.util).loadArchive(); });
  return 0;
}
