// Win32 behind the window seam: freeglut's own full screen, which on Windows sets the
// state rather than toggling it and puts back the frame and client size it saved, and
// the decoration measured on the window of the current GL context.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "app/window_system.h"

#include "app/glut.h"

namespace {

HWND currentWindow() {
  HDC context = wglGetCurrentDC();
  return context ? WindowFromDC(context) : nullptr;
}

}  // namespace

// There is no window manager to ask: freeglut restyles and places the window itself,
// covering the monitor from its origin, within the turn of the event loop.
bool fullScreenStateSupported() { return currentWindow() != nullptr; }

void requestFullScreenState(bool fullScreen) {
  if (fullScreen)
    glutFullScreen();
  else
    glutLeaveFullScreen();
}

DecorationOffset decorationOffset() {
  HWND window = currentWindow();
  RECT frame;
  POINT client = {0, 0};
  if (!window || !GetWindowRect(window, &frame) || !ClientToScreen(window, &client)) return {0, 0};
  return {static_cast<int>(client.x - frame.left), static_cast<int>(client.y - frame.top)};
}
