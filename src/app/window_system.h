// Facts about our window that only the X server knows, and the full-screen request
// made directly to the window manager.
#pragma once

struct DecorationOffset {
  int left;
  int top;
};

// True when a window manager runs that keeps windows full screen on request.
bool fullScreenStateSupported();

// Asks the window manager to put the current window in or out of full screen.
// An explicit request, not a toggle, so repeating it cannot invert the state.
void requestFullScreenState(bool fullScreen);

// Client-area origin minus frame origin for the current window; 0, 0 when undecorated.
DecorationOffset decorationOffset();
