// Ways round the toolkit and X11 window managers that replace Xlib calls, linked into the
// program alone: the window named and made full screen at its first map, and a property
// of a window that is gone read as no property.
#include "platform/x11/x11_workarounds.h"

#include <dlfcn.h>

// The toolkit maps its window inside glutCreateWindow, and a manager reads a window's
// class as it takes the window in, at that map (openbox's per-application rules are
// never applied to a class set later). So the program has an XMapWindow of its own,
// which the dynamic linker finds before Xlib's: it names the window, then maps it with
// Xlib's. The properties stay on the window, so it is named at its first map only: under
// weston every placement maps it again. The program starts full screen, so the window is
// made ready to be mapped full screen there too.
extern "C" int XMapWindow(Display* display, Window window) {
  using MapWindow = int (*)(Display*, Window);
  static const MapWindow xlibMapWindow = reinterpret_cast<MapWindow>(dlsym(RTLD_NEXT, "XMapWindow"));
  static Window named = None;
  if (window != named) {
    identifyWindow(display, window);
    prepareFullScreenMap(display, window);
    named = window;
  }
  // Without Xlib's own (a static Xlib, say), XMapRaised maps the window as well.
  return xlibMapWindow ? xlibMapWindow(display, window) : XMapRaised(display, window);
}

// The toolkit ends the program when a property cannot be read, which is so when the
// window is gone: a manager that was killed leaves the root naming its check window, and
// the toolkit reads that window's property as it starts. X says the same of a window
// without the property, as here, and the toolkit then takes the desktop for one with no
// manager, which it is. Other failures stay failures.
extern "C" int XGetWindowProperty(Display* display, Window window, Atom property, long offset, long length,
                                  Bool remove, Atom type, Atom* actualType, int* format, unsigned long* count,
                                  unsigned long* remaining, unsigned char** value) {
  using GetWindowProperty = int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*,
                                    unsigned long*, unsigned long*, unsigned char**);
  static const GetWindowProperty xlibGetWindowProperty =
      reinterpret_cast<GetWindowProperty>(dlsym(RTLD_NEXT, "XGetWindowProperty"));
  if (!xlibGetWindowProperty) return BadImplementation;
  readFoundWindowGone();
  int status = xlibGetWindowProperty(display, window, property, offset, length, remove, type, actualType,
                                     format, count, remaining, value);
  if (status == Success || !readFoundWindowGone()) return status;
  *actualType = None;
  *format = 0;
  *count = 0;
  *remaining = 0;
  *value = nullptr;
  return Success;
}
