// Fuzz target of the volume loader: any bytes as "game_volume.json" load without a crash, and what
// the load leaves loads again clean.
#include "global/global_volume.h"
#include "tests/fuzz/store_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  auto& r = zk::fuzz::rig();
  r.run("game_volume.json", bytes, size,
        [&r] { zk::GlobalVolume(r.dir, r.util, nullptr).loadVolume(); });
  return 0;
}
