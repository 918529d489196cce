// The desktop seam on X11: the window's class, process, machine and icon, given to it
// before it is first shown.
#include "app/desktop.h"

#include "app/glut.h"
#include "app/icon.h"
#include "platform/x11/x11_workarounds.h"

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

// Named as ICCCM and EWMH have it, for window managers, task bars and tools such as
// xdotool: class, process, machine and icon.
void identifyWindow(Display* display, Window window) {
  // The toolkit sets these two only where a manager has already made their atoms.
  long pid = getpid();
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(&pid), 1);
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
  static const std::vector<long> icon = [] {
    std::vector<long> items;
    for (int size : windowIconSizes) {
      items.push_back(size);
      items.push_back(size);
      for (uint32_t pixel : iconPixels(size)) items.push_back(static_cast<long>(pixel));
    }
    return items;
  }();
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(icon.data()),
                  static_cast<int>(icon.size()));

  // The class last: the server takes a client's requests in order, so whoever finds the
  // window by its class finds the rest of its identity already there.
  char name[] = "tumble", className[] = "Tumble";
  XClassHint classHint = {name, className};
  XSetClassHint(display, window, &classHint);
}

// The toolkit reads DISPLAY as the X display to open, which is meant.
void beforeToolkitInit() {}

// From a connection of its own, the toolkit's not yet open; the display the toolkit
// opens may be another (-display), which the window's own look then shows.
void screenSizeBeforeToolkit(int* width, int* height) {
  *width = *height = 0;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return;
  *width = DisplayWidth(display, DefaultScreen(display));
  *height = DisplayHeight(display, DefaultScreen(display));
  XCloseDisplay(display);
}

void showAsIcon() { glutIconifyWindow(); }
