// The desktop seam on X11: the display and the options the toolkit opens it with, checked
// first, X errors said in one line, and the window's class, process, machine and icon,
// given to it before it is first shown.
#include "app/desktop.h"

#include "app/command_line.h"
#include "app/glut.h"
#include "app/icon.h"
#include "platform/x11/x11_workarounds.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The icon sizes a task bar and a window switcher pick from; the larger ones are for
// the icon files.
constexpr int windowIconSizes[] = {16, 32, 48};

bool windowGoneOnRead = false;

// In place of Xlib's own handler, which prints a report of many lines and exits 1.
int sayXError(Display* display, XErrorEvent* error) {
  // A property of a window that is gone reads as no property (x11_workarounds.cpp). A
  // window manager that was killed leaves the root's _NET_SUPPORTING_WM_CHECK naming its
  // check window, which the toolkit reads as it starts: such a desktop has no manager.
  if (error->error_code == BadWindow && error->request_code == X_GetProperty) {
    windowGoneOnRead = true;
    return 0;
  }
  char text[256] = "";
  XGetErrorText(display, error->error_code, text, sizeof text);
  std::fprintf(stderr, "tumble: the X server refused a request (%d.%d): %s\n", error->request_code,
               error->minor_code, text);
  std::exit(1);
}

// Whether the X server makes indirect GLX contexts, which Xorg and Xvfb do only when
// started with +iglx; asked on a connection of its own, before the toolkit asks for one.
// Where the display or GLX is not there at all, the toolkit is left to say so.
bool makesIndirectContexts(const char* displayName) {
  Display* display = XOpenDisplay(displayName);
  if (!display) return true;
  bool made = true;
  int errorBase = 0, eventBase = 0, count = 0;
  static const int rgba[] = {GLX_RENDER_TYPE, GLX_RGBA_BIT, None};
  GLXFBConfig* configs = nullptr;
  if (glXQueryExtension(display, &errorBase, &eventBase) &&
      (configs = glXChooseFBConfig(display, DefaultScreen(display), rgba, &count)) && count > 0) {
    static bool refused;
    refused = false;
    XSync(display, False);
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) {
      refused = true;
      return 0;
    });
    GLXContext context = glXCreateNewContext(display, configs[0], GLX_RGBA_TYPE, nullptr, False);
    XSync(display, False);
    if (context) glXDestroyContext(display, context);
    XSync(display, False);
    XSetErrorHandler(previous);
    made = context && !refused;
  }
  if (configs) XFree(configs);
  XCloseDisplay(display);
  return made;
}

}  // namespace

bool readFoundWindowGone() {
  bool gone = windowGoneOnRead;
  windowGoneOnRead = false;
  return gone;
}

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

// The toolkit opens -display's display, or DISPLAY's, which is meant; what it would
// start with and then fail on with Xlib's report is refused here in one line.
bool beforeToolkitInit(const char* display, bool indirect) {
  XSetErrorHandler(sayXError);
  const char* name = display ? display : std::getenv("DISPLAY");
  if (name && !screenNumberFits(name)) {
    printDisplayRefusal(stderr, display ? "-display" : "DISPLAY", name);
    return false;
  }
  if (indirect && !makesIndirectContexts(display)) {
    std::fprintf(stderr, "tumble: -indirect: the X server at %s makes no indirect GLX contexts (Xorg and Xvfb "
                 "do when started with +iglx)\n", name ? name : "DISPLAY");
    return false;
  }
  return true;
}

void showAsIcon() { glutIconifyWindow(); }
