// How frames keep coming: a toolkit timer on the desktop, the browser's animation
// frames on the web.
#pragma once

// Calls frame() for each frame from now on, as the platform paces them, inside the
// toolkit's event loop, which does not return.
void runFrameLoop(void (*frame)());
