// The window seam on Win32: the window of the current GL context is the GLUT window.
// freeglut's own full screen serves here: on Windows it sets the state rather than
// toggling it, covers the monitor from its origin, and puts back the frame position and
// client size it saved, all within one turn of the event loop.
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include "app/window_system.h"

#include "app/glut.h"

#include <cstdlib>
#include <cstring>

WindowLook lookAtWindow() {
  WindowLook look{};
  HDC context = wglGetCurrentDC();
  HWND window = context ? WindowFromDC(context) : nullptr;
  RECT frame, client;
  POINT origin = {0, 0};
  if (!window || !GetWindowRect(window, &frame) || !GetClientRect(window, &client) ||
      !ClientToScreen(window, &origin))
    return look;
  look.clientX = origin.x;
  look.clientY = origin.y;
  look.width = client.right;
  look.height = client.bottom;
  look.decorationLeft = origin.x - frame.left;
  look.decorationTop = origin.y - frame.top;

  // The monitor the window is on, as full screen covers it.
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfo(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) {
    look.screenWidth = monitor.rcMonitor.right - monitor.rcMonitor.left;
    look.screenHeight = monitor.rcMonitor.bottom - monitor.rcMonitor.top;
  }
  // No window manager to ask: the toolkit restyles and places the window itself.
  look.fullScreenBy = FullScreenBy::toolkit;
  look.fullScreenState = glutGet(GLUT_FULL_SCREEN) != 0;
  // freeglut moves the frame's corner to the position asked, as GetWindowRect reports it.
  look.placementMayMiss = false;
  look.seen = true;
  return look;
}

WindowPlace creationPlace(const WindowPlace& windowed, int, int) { return windowed; }

void requestFullScreenState(bool fullScreen) {
  if (fullScreen)
    glutFullScreen();
  else
    glutLeaveFullScreen();
}

void placeWindow(int x, int y, int width, int height) {
  glutReshapeWindow(width, height);
  glutPositionWindow(x, y);
}

// freeglut on Windows takes DISPLAY for the name of a display device, as -display gives
// one. Where DISPLAY is set (MSYS2, Cygwin, WSL, Wine) it names an X display instead,
// which freeglut cannot open and complains about on stderr; such a name is dropped. A
// device name (\\.\DISPLAY2), or -display on the command line, still reaches it. The
// window's icon and the program's version are the executable's resources.
bool beforeToolkitInit(const char*, bool) {
  const char* name = std::getenv("DISPLAY");
  if (name && std::strncmp(name, "\\\\.\\", 4) != 0) _putenv("DISPLAY=");
  return true;
}

// Windows says the frame only once a window has one.
FrameExtents newWindowFrame() { return {}; }

void screenSizeBeforeToolkit(int* width, int* height) {
  *width = GetSystemMetrics(SM_CXSCREEN);
  *height = GetSystemMetrics(SM_CYSCREEN);
}
