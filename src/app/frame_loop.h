// How frames keep coming, and how the program ends: a toolkit timer and exit() on the
// desktop; the browser's animation frames on the web, where ending stops that loop and
// hands the status to the page. Each frame_loop_*.cpp implements both.
#pragma once

// Calls frame() for each frame from now on, as the platform paces them, inside the
// toolkit's event loop, which does not return.
void runFrameLoop(void (*frame)());

// Ends the program with this exit status.
[[noreturn]] void endProgram(int status);
