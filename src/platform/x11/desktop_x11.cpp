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
#include <poll.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The icon sizes a task bar and a window switcher pick from; the larger ones are for
// the icon files.
constexpr int windowIconSizes[] = {16, 32, 48};

// The toolkit's display: -display's, or DISPLAY's where null.
const char* toolkitDisplay = nullptr;

// How long the manager is given to say what frame it would give a window.
constexpr int frameAnswerMs = 1000;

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

// One 32-bit item of a property, as a long; false where the property has none.
bool readItem(Display* display, Window window, Atom property, Atom type, long* item) {
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* value = nullptr;
  bool read = XGetWindowProperty(display, window, property, 0, 1, False, type, &actualType, &format, &count,
                                 &remaining, &value) == Success &&
              actualType == type && format == 32 && count == 1;
  if (read) *item = *reinterpret_cast<const long*>(value);
  if (value) XFree(value);
  return read;
}

// Whether the check window names the manager so; `name` is short.
bool managerNamed(Display* display, Window check, const char* name) {
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* value = nullptr;
  bool named = XGetWindowProperty(display, check, XInternAtom(display, "_NET_WM_NAME", False), 0, 16, False,
                                  utf8, &type, &format, &count, &remaining, &value) == Success &&
               type == utf8 && format == 8 && count == std::strlen(name) &&
               std::memcmp(value, name, count) == 0;
  if (value) XFree(value);
  return named;
}

// Whether a running manager, one whose check window points at itself, lists the atom
// and acts on it. Fluxbox 1.3 lists _NET_REQUEST_FRAME_EXTENTS and leaves it unanswered.
bool managerSupports(Display* display, Atom wanted) {
  Window root = DefaultRootWindow(display);
  Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  long named = None, itself = None;
  if (!readItem(display, root, check, XA_WINDOW, &named) ||
      !readItem(display, static_cast<Window>(named), check, XA_WINDOW, &itself) || itself != named ||
      managerNamed(display, static_cast<Window>(named), "Fluxbox"))
    return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* value = nullptr;
  bool listed = false;
  constexpr long mostAtoms = 1024;
  if (XGetWindowProperty(display, root, XInternAtom(display, "_NET_SUPPORTED", False), 0, mostAtoms, False,
                         XA_ATOM, &type, &format, &count, &remaining, &value) == Success &&
      type == XA_ATOM && format == 32) {
    const long* atoms = reinterpret_cast<const long*>(value);
    for (unsigned long i = 0; i < count && !listed; ++i) listed = static_cast<Atom>(atoms[i]) == wanted;
  }
  if (value) XFree(value);
  return listed;
}

// Waits for the window's property to change, up to `ms`; false if it did not.
bool propertyChanged(Display* display, Window window, Atom property, int ms) {
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == PropertyNotify && event.xproperty.window == window &&
          event.xproperty.atom == property)
        return true;
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    long long waited = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (waited >= ms) return false;
    pollfd connection = {ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(ms - waited));
  }
}

}  // namespace

// Asked of the manager for a plain window that is never shown, on a connection of its
// own: the toolkit's connection is not to be had before its window is created, and the
// window's place is needed to create it.
FrameExtents newWindowFrame() {
  FrameExtents frame{};
  Display* display = XOpenDisplay(toolkitDisplay);
  if (!display) return frame;
  Atom request = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
  Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
  if (managerSupports(display, request)) {
    Window root = DefaultRootWindow(display);
    // Without the program's class: tools that find the program by its class are not to
    // find this window too. A manager's rule for the class is then not in the answer.
    Window probe = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, probe, PropertyChangeMask);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = probe;
    event.xclient.message_type = request;
    event.xclient.format = 32;
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
    long sides[4] = {0, 0, 0, 0};  // left, right, top, bottom
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* value = nullptr;
    if (propertyChanged(display, probe, extents, frameAnswerMs) &&
        XGetWindowProperty(display, probe, extents, 0, 4, False, XA_CARDINAL, &type, &format, &count,
                           &remaining, &value) == Success &&
        type == XA_CARDINAL && format == 32 && count == 4)
      std::memcpy(sides, value, sizeof sides);
    if (value) XFree(value);
    // Sides beyond any real frame are not taken.
    constexpr long widestSide = 1024;
    if (std::all_of(sides, sides + 4, [](long side) { return side >= 0 && side <= widestSide; }))
      frame = {static_cast<int>(sides[0]), static_cast<int>(sides[1]), static_cast<int>(sides[2]),
               static_cast<int>(sides[3])};
    XDestroyWindow(display, probe);
  }
  XCloseDisplay(display);
  return frame;
}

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
  // Mesa's libGL makes every context indirect where this says so, as -indirect does.
  const char* mesaIndirect = std::getenv("LIBGL_ALWAYS_INDIRECT");
  bool mesaAsks =
      mesaIndirect && (std::strcmp(mesaIndirect, "1") == 0 || strcasecmp(mesaIndirect, "true") == 0 ||
                       strcasecmp(mesaIndirect, "y") == 0 || strcasecmp(mesaIndirect, "yes") == 0);
  if ((indirect || mesaAsks) && !makesIndirectContexts(display)) {
    std::fprintf(stderr,
                 "tumble: %s: the X server at %s makes no indirect GLX contexts (Xorg and Xvfb "
                 "do when started with +iglx)\n",
                 indirect ? "-indirect" : "LIBGL_ALWAYS_INDIRECT", name ? name : "DISPLAY");
    return false;
  }
  toolkitDisplay = display;
  return true;
}

// From a connection of its own, the toolkit's not yet open; the display the toolkit
// opens may be another (-display), which the window's own look then shows.
void screenSizeBeforeToolkit(int* width, int* height) {
  *width = *height = 0;
  Display* display = XOpenDisplay(toolkitDisplay);
  if (!display) return;
  *width = DisplayWidth(display, DefaultScreen(display));
  *height = DisplayHeight(display, DefaultScreen(display));
  XCloseDisplay(display);
}

void showAsIcon() { glutIconifyWindow(); }
