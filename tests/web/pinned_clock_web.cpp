// The page test's clock: the time the test puts in Module.pinnedMilliseconds (0 until
// it does), so a frame is drawn at a chosen angle.
#include "app/clock.h"

#include <emscripten.h>

namespace {
EM_JS(double, pinnedMilliseconds, (), { return Module.pinnedMilliseconds || 0; });
}

long long elapsedMilliseconds() { return static_cast<long long>(pinnedMilliseconds()); }
