// How the program ends: exit() on the desktop; on the web the loop stops and the
// status goes to the page. Each frame_loop_*.cpp implements it, since ending is
// stopping that platform's loop.
#pragma once

// Ends the program with this exit status.
[[noreturn]] void endProgram(int status);
