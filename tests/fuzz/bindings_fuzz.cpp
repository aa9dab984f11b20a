// Fuzz target of the bindings loader: any bytes as "game_bindings.json" load without a crash over
// the game's own bindings, and what the load leaves loads again clean.
#include <string>

#include "engine/input/input_map.h"
#include "global/global_bindings.h"
#include "tests/fuzz/store_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  auto& r = zk::fuzz::rig();
  r.run("game_bindings.json", bytes, size, [&r] {
    zk::InputMap input;
    input.load_bindings(std::string(ZK_SOURCE_ASSET_DIR) + "/input/bindings.json");
    zk::GlobalBindings(r.dir, r.util, input).loadBindings();
  });
  return 0;
}
