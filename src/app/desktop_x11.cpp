// The desktop seam on X11: the window's class, process, machine and icon, as window
// managers, task bars and tools such as xdotool look for them (ICCCM and EWMH).
#include "app/desktop.h"

#include "app/icon.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <climits>
#include <vector>

namespace {

// The icon sizes a task bar and a window switcher pick from; the larger ones are for
// the icon files.
constexpr int windowIconSizes[] = {16, 32, 48};

}  // namespace

// The toolkit reads DISPLAY as the X display to open, which is meant.
void beforeToolkitInit() {}

void identifyWindow() {
  Display* display = glXGetCurrentDisplay();
  Window window = glXGetCurrentDrawable();
  if (!display || !window) return;

  char name[] = "tumble", className[] = "Tumble";
  XClassHint classHint = {name, className};
  XSetClassHint(display, window, &classHint);

  // The toolkit sets these two only where a manager has already made their atoms.
  long pid = getpid();
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&pid), 1);
  char host[HOST_NAME_MAX + 1] = {};
  if (gethostname(host, sizeof host - 1) == 0) {
    char* hosts[] = {host};
    XTextProperty machine;
    if (XStringListToTextProperty(hosts, 1, &machine)) {
      XSetWMClientMachine(display, window, &machine);
      XFree(machine.value);
    }
  }

  // Width, height, then the pixels, for each size; Xlib takes 32-bit items as longs.
  std::vector<long> icon;
  for (int size : windowIconSizes) {
    icon.push_back(size);
    icon.push_back(size);
    for (uint32_t pixel : iconPixels(size)) icon.push_back(static_cast<long>(pixel));
  }
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(icon.data()), static_cast<int>(icon.size()));
  XFlush(display);
}
