/*
 * Takes the Unix start time once and measures elapsed time on the steady clock, so changing the
 * system time does not make a running RealClock jump.
 */
#include "engine/core/clock.h"

namespace zk {

int64_t wall_unix_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

RealClock::RealClock() : Clock(wall_unix_seconds()), start_(std::chrono::steady_clock::now()) {}

double RealClock::now() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

}  // namespace zk
