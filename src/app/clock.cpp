// The real clock: steady wall-clock time, counted from static initialisation.
#include "app/clock.h"

#include <chrono>

namespace {
const auto processStart = std::chrono::steady_clock::now();
}

long long elapsedMilliseconds() {
  auto elapsed = std::chrono::steady_clock::now() - processStart;
  return std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}
