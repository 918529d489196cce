// The desktop seam on Windows: the window's icon and the program's version are the
// executable's resources, so only the environment needs a look here.
#include "app/desktop.h"

#include "app/glut.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

// freeglut on Windows takes DISPLAY for the name of a display device, as -display gives
// one. Where DISPLAY is set (MSYS2, Cygwin, WSL, Wine) it names an X display instead,
// which freeglut cannot open and complains about on stderr; such a name is dropped. A
// device name (\\.\DISPLAY2), or -display on the command line, still reaches it.
bool beforeToolkitInit(const char*, bool) {
  const char* name = std::getenv("DISPLAY");
  if (name && std::strncmp(name, "\\\\.\\", 4) != 0) _putenv("DISPLAY=");
  return true;
}

FrameExtents newWindowFrame() { return {}; }

void screenSizeBeforeToolkit(int* width, int* height) {
  *width = GetSystemMetrics(SM_CXSCREEN);
  *height = GetSystemMetrics(SM_CYSCREEN);
}

void showAsIcon() { glutIconifyWindow(); }
