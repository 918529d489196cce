// The window seam in plain GLUT calls, for a GLUT with neither X11 nor Win32 beneath it
// (the macOS framework), so it knows only what GLUT reports.
#include "app/window_system.h"

#include "app/glut.h"

namespace {

// GLUT cannot be asked whether the window is full screen; it is what was last asked.
bool fullScreenAsked = false;

}  // namespace

// GLUT reports no decoration, so none is taken off; where the toolkit places the frame
// rather than the client area, the window state corrects the one miss that makes.
WindowLook lookAtWindow() {
  WindowLook look{};
  look.clientX = glutGet(GLUT_WINDOW_X);
  look.clientY = glutGet(GLUT_WINDOW_Y);
  look.width = glutGet(GLUT_WINDOW_WIDTH);
  look.height = glutGet(GLUT_WINDOW_HEIGHT);
  look.screenWidth = glutGet(GLUT_SCREEN_WIDTH);
  look.screenHeight = glutGet(GLUT_SCREEN_HEIGHT);
  // No manager to ask: GLUT's own full screen covers the screen and is left by placing.
  look.fullScreenBy = FullScreenBy::toolkit;
  look.fullScreenState = fullScreenAsked;
  // GLUT does not say whether a position is the frame's corner or the client's.
  look.placementMayMiss = true;
  look.seen = true;
  return look;
}

WindowPlace creationPlace(const WindowPlace& windowed, int, int) { return windowed; }

// GLUT ends full screen by a reshape or a move: the window goes back to where it was
// created, and the window state then puts it where the user last had it.
void requestFullScreenState(bool fullScreen) {
  fullScreenAsked = fullScreen;
  if (fullScreen) {
    glutFullScreen();
  } else {
    glutReshapeWindow(glutGet(GLUT_INIT_WINDOW_WIDTH), glutGet(GLUT_INIT_WINDOW_HEIGHT));
    glutPositionWindow(glutGet(GLUT_INIT_WINDOW_X), glutGet(GLUT_INIT_WINDOW_Y));
  }
}

void placeWindow(int x, int y, int width, int height) {
  glutReshapeWindow(width, height);
  glutPositionWindow(x, y);
}

// The system names and shows the program from its bundle or executable, and only the
// toolkit tells the screen's size.
bool beforeToolkitInit(const char*, bool) { return true; }
FrameExtents newWindowFrame() { return {}; }
void screenSizeBeforeToolkit(int* width, int* height) { *width = *height = 0; }
