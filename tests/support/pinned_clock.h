// Tests link this clock instead of the real one, so a frame is drawn at a chosen time.
#pragma once

extern long long pinnedMilliseconds;
