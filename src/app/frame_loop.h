// How frames keep coming and how the program ends: a toolkit timer and exit() on the
// desktop, the browser's animation frames and a report to the page on the web.
#pragma once

// Calls frame() for each frame from now on, as the platform paces them, inside the
// toolkit's event loop, which does not return.
void runFrameLoop(void (*frame)());

// Ends the program with this exit status.
[[noreturn]] void endProgram(int status);
