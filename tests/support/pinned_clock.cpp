// The program's clock, pinned to whatever the test sets.
#include "support/pinned_clock.h"

#include "app/clock.h"

long long pinnedMilliseconds = 0;

long long elapsedMilliseconds() { return pinnedMilliseconds; }
