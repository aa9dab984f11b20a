// Fuzz target of the settings loader: any bytes as "game_setting.json" load without a crash, and
// what the load leaves loads again clean.
#include "global/global_setting.h"
#include "tests/fuzz/store_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  auto& r = zk::fuzz::rig();
  r.run("game_setting.json", bytes, size, [&r] {
    zk::GlobalSetting(r.dir, r.util, [](const char*) -> const char* {
      return nullptr;
    }).loadSetting();
  });
  return 0;
}
