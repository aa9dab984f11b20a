// Fuzz target of the window size loader: any bytes as "game_window.json" load without a crash,
// and what the load leaves loads again clean.
#include "global/global_window.h"
#include "tests/fuzz/store_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  auto& r = zk::fuzz::rig();
  r.run("game_window.json", bytes, size, [&r] { zk::GlobalWindow(r.dir, r.util).loadWindow(); });
  return 0;
}
