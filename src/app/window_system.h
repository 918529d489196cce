// What only the window system knows about our window, and the full-screen request made
// directly to the window manager. One implementation per platform; this header names none.
#pragma once

// One look at the current window, all in screen pixels.
struct WindowLook {
  int clientX;  // client area's top-left corner on the screen
  int clientY;
  int width;  // client area
  int height;
  int decorationLeft;  // the manager's visible frame left of and above the client area
  int decorationTop;
  int screenWidth;  // as the screen is now, which may differ from the start
  int screenHeight;
  bool managerKeepsFullScreen;  // a window manager runs that keeps windows full screen on request
  bool fullScreenState;         // and it says our window is full screen now
};

WindowLook lookAtWindow();

// Asks the window manager to put the current window in or out of full screen.
// An explicit request, not a toggle, so repeating it cannot invert the state.
void requestFullScreenState(bool fullScreen);
