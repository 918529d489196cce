// The program's one view of time: wall-clock milliseconds since it started.
// The program links the real clock; tests link their own to pin the angle.
#pragma once

long long elapsedMilliseconds();
