// Plain GLUT behind the window seam, for a GLUT without X11 or Win32 underneath (the
// macOS framework): only GLUT calls, so only what GLUT itself promises.
#include "app/window_system.h"

#include "app/glut.h"

// GLUT's full-screen call asks for the state, not a toggle; what ends it is the
// reshape and move that leaving full screen makes anyway.
bool fullScreenStateSupported() { return true; }

void requestFullScreenState(bool fullScreen) {
  if (fullScreen) glutFullScreen();
}

// freeglut reports the client area but places the frame, and says how big the
// decoration is; a GLUT that cannot say gets back the corner it reported.
DecorationOffset decorationOffset() {
#ifdef GLUT_WINDOW_HEADER_HEIGHT
  return {glutGet(GLUT_WINDOW_BORDER_WIDTH), glutGet(GLUT_WINDOW_HEADER_HEIGHT)};
#else
  return {0, 0};
#endif
}
