// The window seam on X11 (Xlib, EWMH): the current GLX drawable is the GLUT window. The
// display and the options the toolkit opens it with are checked first, X errors said in one
// line, and the window named (class, process, machine, icon) before it is first shown.
#include "app/window_system.h"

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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <vector>

namespace {

// The atoms the seam names, interned together on the first connection that needs one;
// an atom is the server's, the same on every connection to it.
struct Atoms {
  Atom utf8String, wmName, supportingWmCheck, supported, requestFrameExtents, frameExtents, wmPid, wmIcon,
      wmStateOfIcccm, wmState, wmStateFullScreen;
};
const char* const atomNames[] = {"UTF8_STRING", "_NET_WM_NAME", "_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED",
                                 "_NET_REQUEST_FRAME_EXTENTS", "_NET_FRAME_EXTENTS", "_NET_WM_PID",
                                 "_NET_WM_ICON", "WM_STATE", "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN"};
static_assert(sizeof(Atoms) == sizeof atomNames / sizeof atomNames[0] * sizeof(Atom), "a name for each atom");

// What the window manager does, as far as the program needs to know.
struct ManagerFacts {
  Window pointedAt = None;       // the check window the root pointed at when these were read
  bool keepsFullScreen = false;  // a manager is running and keeps full screen as a state
  bool placesOnlyAtMap = false;  // weston's
};

// All the seam keeps of the X server between calls.
struct X11State {
  const char* toolkitDisplay = nullptr;  // -display's, or DISPLAY's where null
  bool atomsInterned = false;
  Atoms atoms{};
  // An X error the program's handler let pass was a property read of a window that is gone.
  bool windowGoneOnRead = false;
  bool managerRead = false;
  ManagerFacts manager;
  // The seam's own connection, to hear of the window; null where the server would not
  // take a second one, and then nothing is heard of the window.
  bool listeningOpened = false;
  Display* listening = nullptr;
  Window heardWindow = None, heardFrame = None;
  unsigned long windowEvents = 0;
  // The place the window goes back to from full screen, which the toolkit's size hints
  // give as the created window's until the first map.
  WindowPlace windowedPlace = standardWindowPlace;
} x11;

const Atoms& atoms(Display* display) {
  if (!x11.atomsInterned) {
    XInternAtoms(display, const_cast<char**>(atomNames), sizeof atomNames / sizeof atomNames[0], False,
                 reinterpret_cast<Atom*>(&x11.atoms));
    x11.atomsInterned = true;
  }
  return x11.atoms;
}

// The icon sizes a task bar and a window switcher pick from; the larger ones are for
// the icon files.
constexpr int windowIconSizes[] = {16, 32, 48};

// How long the manager is given to say what frame it would give a window.
constexpr int frameAnswerMs = 1000;

// In place of Xlib's own handler, which prints a report of many lines and exits 1.
int sayXError(Display* display, XErrorEvent* error) {
  // A property of a window that is gone reads as no property (x11_workarounds.cpp). A
  // window manager that was killed leaves the root's _NET_SUPPORTING_WM_CHECK naming its
  // check window, which the toolkit reads as it starts: such a desktop has no manager.
  if (error->error_code == BadWindow && error->request_code == X_GetProperty) {
    x11.windowGoneOnRead = true;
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

// A window named in a property may already be gone; asking about it must not
// reach the toolkit's error handler, which ends the program.
class IgnoreXErrors {
 public:
  explicit IgnoreXErrors(Display* display) : display(display) {
    XSync(display, False);
    previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~IgnoreXErrors() {
    XSync(display, False);
    XSetErrorHandler(previous);
  }
  IgnoreXErrors(const IgnoreXErrors&) = delete;
  IgnoreXErrors& operator=(const IgnoreXErrors&) = delete;

 private:
  Display* display;
  XErrorHandler previous;
};

// Up to `capacity` 32-bit items of a property of the given type; the number read.
unsigned long readProperty(Display* display, Window window, Atom property, Atom type, long* items,
                           unsigned long capacity) {
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* value = nullptr;
  unsigned long read = 0;
  if (XGetWindowProperty(display, window, property, 0, static_cast<long>(capacity), False, type, &actualType,
                         &format, &count, &remaining, &value) == Success &&
      actualType == type && format == 32) {
    // Xlib hands 32-bit items back as longs.
    const long* values = reinterpret_cast<const long*>(value);
    for (; read < count && read < capacity; ++read) items[read] = values[read];
  }
  if (value) XFree(value);
  return read;
}

Window windowProperty(Display* display, Window window, Atom property) {
  long value = None;
  return readProperty(display, window, property, XA_WINDOW, &value, 1) == 1 ? static_cast<Window>(value) : None;
}

bool hasAtom(Display* display, Window window, Atom property, Atom wanted) {
  constexpr unsigned long capacity = 1024;
  long atomsRead[capacity];
  unsigned long count = readProperty(display, window, property, XA_ATOM, atomsRead, capacity);
  for (unsigned long i = 0; i < count; ++i)
    if (static_cast<Atom>(atomsRead[i]) == wanted) return true;
  return false;
}

// The check window a running manager points the root at, which points at itself; None
// where there is none, or a stale pointer left by a manager that has gone.
Window managerCheckWindow(Display* display) {
  Atom check = atoms(display).supportingWmCheck;
  Window named = windowProperty(display, DefaultRootWindow(display), check);
  return named != None && windowProperty(display, named, check) == named ? named : None;
}

// Whether the check window names the manager so; `name` is short.
bool managerNamed(Display* display, Window check, const char* name) {
  Atom utf8 = atoms(display).utf8String;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* value = nullptr;
  bool named = XGetWindowProperty(display, check, atoms(display).wmName, 0, 16, False, utf8, &type, &format,
                                  &count, &remaining, &value) == Success &&
               type == utf8 && format == 8 && count == std::strlen(name) &&
               std::memcmp(value, name, count) == 0;
  if (value) XFree(value);
  return named;
}

// Whether a running manager lists the atom and acts on it. Fluxbox 1.3 lists
// _NET_REQUEST_FRAME_EXTENTS and leaves it unanswered.
bool managerSupports(Display* display, Atom wanted) {
  Window check = managerCheckWindow(display);
  return check != None && !managerNamed(display, check, "Fluxbox") &&
         hasAtom(display, DefaultRootWindow(display), atoms(display).supported, wanted);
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

// Whether the manager has taken the window in: it sets WM_STATE when it does.
bool takenIn(Display* display, Window window) {
  long wmState = 0;
  Atom property = atoms(display).wmStateOfIcccm;
  return readProperty(display, window, property, property, &wmState, 1) == 1;
}

// Read again only when the root points at another check window: another manager has
// taken over, or the one there has gone. A compliant manager points the root at a check
// window that points at itself; a stale pointer left by a manager that has gone does not
// count.
const ManagerFacts& managerFacts(Display* display) {
  Window pointedAt = windowProperty(display, DefaultRootWindow(display), atoms(display).supportingWmCheck);
  if (x11.managerRead && pointedAt == x11.manager.pointedAt) return x11.manager;
  x11.manager = ManagerFacts{};
  x11.manager.pointedAt = pointedAt;
  x11.managerRead = true;
  if (pointedAt == None || windowProperty(display, pointedAt, atoms(display).supportingWmCheck) != pointedAt)
    return x11.manager;
  x11.manager.keepsFullScreen =
      hasAtom(display, DefaultRootWindow(display), atoms(display).supported, atoms(display).wmStateFullScreen);
  // weston's X window manager (weston 10) takes only the size from a configure request
  // on a window it manages; it places a window only as it maps it.
  x11.manager.placesOnlyAtMap = managerNamed(display, pointedAt, "Weston WM");
  return x11.manager;
}

// The ancestor just below the root: the frame a window manager put around us, or ourselves.
// Managers nest a client two or three deep; a deeper tree is not a frame worth following.
Window topLevelAncestor(Display* display, Window window) {
  constexpr int deepestFrame = 16;
  for (int depth = 0; depth < deepestFrame; ++depth) {
    Window root = None, parent = None, *children = nullptr;
    unsigned int childCount = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &childCount)) return window;
    if (children) XFree(children);
    if (parent == root || parent == None) return window;
    window = parent;
  }
  return window;
}

// How far the client area sits inside the frame's outer top-left corner, the frame's X
// border included. Read inside the frame rather than as two places on the screen: a
// manager moving the frame between two such reads would show a frame of another size.
// False where the server could not say.
bool offsetInFrame(Display* display, Window window, Window frame, int* x, int* y) {
  Window child = None;
  XWindowAttributes attributes;
  if (!XTranslateCoordinates(display, window, frame, 0, 0, x, y, &child) ||
      !XGetWindowAttributes(display, frame, &attributes))
    return false;
  *x += attributes.border_width;
  *y += attributes.border_width;
  return true;
}

// What the server has said about the window and its frame so far, heard on a connection
// of the seam's own, so that the toolkit's events stay the toolkit's. Read inside an
// IgnoreXErrors guard: a frame may be gone by the time it is listened to.
unsigned long windowEventsSoFar(Display* own, Window window, Window frame) {
  if (window != x11.heardWindow) {
    XSelectInput(own, window, StructureNotifyMask | PropertyChangeMask);
    x11.heardWindow = window;
  }
  if (frame != x11.heardFrame) {
    if (frame != window) XSelectInput(own, frame, StructureNotifyMask);
    x11.heardFrame = frame;
  }
  // Everything the server sent before this look is in.
  XSync(own, False);
  while (XPending(own) > 0) {
    XEvent event;
    XNextEvent(own, &event);
    // Every change of the window's structure counts (weston's placement unmaps it,
    // frames it anew and maps it), of its properties only the full-screen state.
    if (event.type != PropertyNotify || event.xproperty.atom == atoms(own).wmState) ++x11.windowEvents;
  }
  return x11.windowEvents;
}

// Unmapped, told where the window is, and mapped again. weston takes the place from the
// last ConfigureNotify it saw for the window, not from the window's own position, which
// it keeps inside its frame; the hints say the position is the program's own, for a
// manager that reads them at map.
void mapAgainAt(Display* display, Window window, int x, int y, int width, int height) {
  XUnmapWindow(display, window);
  if (XSizeHints* hints = XAllocSizeHints()) {
    long supplied = 0;
    XGetWMNormalHints(display, window, hints, &supplied);
    hints->flags |= USPosition | PPosition;
    hints->x = x;
    hints->y = y;
    XSetWMNormalHints(display, window, hints);
    XFree(hints);
  }
  Window root = DefaultRootWindow(display);
  XEvent where{};
  where.xconfigure.type = ConfigureNotify;
  where.xconfigure.event = root;
  where.xconfigure.window = window;
  where.xconfigure.x = x;
  where.xconfigure.y = y;
  where.xconfigure.width = width;
  where.xconfigure.height = height;
  XSendEvent(display, root, False, SubstructureNotifyMask, &where);
  XMapWindow(display, window);
  XFlush(display);
}

}  // namespace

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
  x11.toolkitDisplay = display;
  return true;
}

// On the connection the seam keeps to hear of the window, opened here to the display
// the toolkit is given, before the toolkit's own: the program opens one connection
// beside the toolkit's at start, not two.
void screenSizeBeforeToolkit(int* width, int* height) {
  *width = *height = 0;
  Display* display = XOpenDisplay(x11.toolkitDisplay);
  if (!display) return;
  *width = DisplayWidth(display, DefaultScreen(display));
  *height = DisplayHeight(display, DefaultScreen(display));
  x11.listening = display;
  x11.listeningOpened = true;
}

// Asked of the manager for a plain window that is never shown, on a connection of its
// own: the toolkit's connection is not to be had before its window is created, and the
// window's place is needed to create it.
FrameExtents newWindowFrame() {
  FrameExtents frame{};
  Display* display = XOpenDisplay(x11.toolkitDisplay);
  if (!display) return frame;
  Atom request = atoms(display).requestFrameExtents;
  Atom extents = atoms(display).frameExtents;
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
  bool gone = x11.windowGoneOnRead;
  x11.windowGoneOnRead = false;
  return gone;
}

// Named as ICCCM and EWMH have it, for window managers, task bars and tools such as
// xdotool: class, process, machine and icon.
void identifyWindow(Display* display, Window window) {
  // The toolkit sets these two only where a manager has already made their atoms.
  long pid = getpid();
  XChangeProperty(display, window, atoms(display).wmPid, XA_CARDINAL, 32,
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
  // This runs inside the toolkit's window creation, which no exception may cross: with
  // no memory for the icon, the window goes without one.
  static const std::vector<long> icon = [] {
    std::vector<long> items;
    try {
      for (int size : windowIconSizes) {
        items.push_back(size);
        items.push_back(size);
        for (uint32_t pixel : iconPixels(size)) items.push_back(static_cast<long>(pixel));
      }
    } catch (const std::bad_alloc&) {
      items.clear();
    }
    return items;
  }();
  if (!icon.empty()) {
    XChangeProperty(display, window, atoms(display).wmIcon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(icon.data()), static_cast<int>(icon.size()));
  }

  // The class last: the server takes a client's requests in order, so whoever finds the
  // window by its class finds the rest of its identity already there.
  char name[] = "tumble", className[] = "Tumble";
  XClassHint classHint = {name, className};
  XSetClassHint(display, window, &classHint);
}

WindowLook lookAtWindow() {
  WindowLook look{};
  Display* display = glXGetCurrentDisplay();
  Window window = glXGetCurrentDrawable();
  if (!display || !window) return look;
  IgnoreXErrors guard(display);

  // Read now rather than at start-up: the screen may have been resized since.
  Window root = None;
  int x = 0, y = 0;
  unsigned int width = 0, height = 0, border = 0, depth = 0;
  // A read that fails (the window gone, the server refusing) is no look at all: the next
  // one tells. A 0x0 window from a failed read would pass for one a manager shrank.
  if (!XGetGeometry(display, DefaultRootWindow(display), &root, &x, &y, &width, &height, &border, &depth))
    return WindowLook{};
  look.screenWidth = static_cast<int>(width);
  look.screenHeight = static_cast<int>(height);
  if (!XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth)) return WindowLook{};
  look.width = static_cast<int>(width);
  look.height = static_cast<int>(height);
  Window child = None;
  if (!XTranslateCoordinates(display, window, root, 0, 0, &look.clientX, &look.clientY, &child))
    return WindowLook{};
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return WindowLook{};
  look.hidden = attributes.map_state != IsViewable;

  // A compositing manager's frame window also holds invisible borders and shadows, so
  // its own word on the visible frame comes first; without it, the frame window is it.
  Window frame = topLevelAncestor(display, window);
  long extents[4] = {0, 0, 0, 0};  // left, right, top, bottom
  if (readProperty(display, window, atoms(display).frameExtents, XA_CARDINAL, extents, 4) == 4) {
    look.decorationLeft = static_cast<int>(extents[0]);
    look.decorationTop = static_cast<int>(extents[2]);
  } else if (!offsetInFrame(display, window, frame, &look.decorationLeft, &look.decorationTop)) {
    return WindowLook{};
  }

  const ManagerFacts& manager = managerFacts(display);
  bool managed = manager.keepsFullScreen;
  look.fullScreenBy = managed ? FullScreenBy::manager : FullScreenBy::program;
  // Until the manager has taken the window in (it sets WM_STATE then), the state on the
  // window is the one the program wrote, not the manager's word.
  look.fullScreenState = managed && takenIn(display, window) &&
                         hasAtom(display, window, atoms(display).wmState, atoms(display).wmStateFullScreen);
  // Managers read a configure request their own way: as the frame's corner (ICCCM's
  // north-west gravity), as the client's, or as the frame's without its X border.
  look.placementMayMiss = true;
  look.placedOnlyAtMap = manager.placesOnlyAtMap;
  // Without a connection to listen on, frames must not wait for events that never come.
  if (!x11.listeningOpened) {
    x11.listening = XOpenDisplay(DisplayString(display));
    x11.listeningOpened = true;
  }
  if (Display* own = x11.listening) {
    look.windowEvents = windowEventsSoFar(own, window, frame);
    look.reportsWindowEvents = true;
  }
  look.seen = true;
  return look;
}

void requestFullScreenState(bool fullScreen) {
  Display* display = glXGetCurrentDisplay();
  Window window = glXGetCurrentDrawable();
  if (!display || !window) return;
  Atom state = atoms(display).wmState;
  Atom fullScreenAtom = atoms(display).wmStateFullScreen;
  constexpr long removeState = 0, addState = 1, normalApplication = 1;

  // A window the manager has not taken in yet reads its first state from the property;
  // once managed, the property is the manager's to write.
  bool managed = takenIn(display, window);
  if (!managed) {
    if (fullScreen)
      XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&fullScreenAtom), 1);
    else
      XDeleteProperty(display, window, state);
  }

  auto send = [&](long action) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = state;
    event.xclient.format = 32;
    event.xclient.data.l[0] = action;
    event.xclient.data.l[1] = static_cast<long>(fullScreenAtom);
    event.xclient.data.l[3] = normalApplication;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
  };
  // Full screen asked of a managed window whose state already says so: the manager took
  // the state without covering the screen (awesome, from the property at the first map),
  // and would take another "add" as nothing to do. Out and in again, it covers it.
  if (managed && fullScreen && hasAtom(display, window, atoms(display).wmState, atoms(display).wmStateFullScreen))
    send(removeState);
  // Also sent before the window is managed: a manager that takes it in meanwhile has
  // already read the property and acts on the message instead.
  send(fullScreen ? addState : removeState);
  XFlush(display);
}

WindowPlace creationPlace(const WindowPlace& windowed, int screenWidth, int screenHeight) {
  x11.windowedPlace = windowed;
  return {0, 0, screenWidth, screenHeight};
}

// A manager that keeps full screen reads the state from the property as it takes the
// window in; where the program covers the screen itself, the window is given the
// screen's size before anything is shown. The size hints say the windowed place, as a
// user's: a manager that never saw the window windowed places it there, and so may a
// user who looks. Leaving full screen is the window state's business, which knows where
// the window was asked to be.
void prepareFullScreenMap(Display* display, Window window) {
  IgnoreXErrors guard(display);
  if (XSizeHints* hints = XAllocSizeHints()) {
    long supplied = 0;
    XGetWMNormalHints(display, window, hints, &supplied);
    hints->flags |= USPosition | USSize;
    hints->x = x11.windowedPlace.x;
    hints->y = x11.windowedPlace.y;
    hints->width = x11.windowedPlace.width;
    hints->height = x11.windowedPlace.height;
    XSetWMNormalHints(display, window, hints);
    XFree(hints);
  }
  if (managerFacts(display).keepsFullScreen) {
    Atom fullScreen = atoms(display).wmStateFullScreen;
    XChangeProperty(display, window, atoms(display).wmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&fullScreen), 1);
    return;
  }
  Screen* screen = DefaultScreenOfDisplay(display);
  XMoveResizeWindow(display, window, 0, 0, static_cast<unsigned>(WidthOfScreen(screen)),
                    static_cast<unsigned>(HeightOfScreen(screen)));
}

// Where the program covers the screen itself, every F11 moves and sizes the window
// between full screen and its place, in one request. The toolkit makes two, a move and
// then a resize, which the manager carries out in turn: the window would stand a moment
// at its new place at its old size (on its way to full screen, 640x480 at the screen's
// corner), and a pointer over the window before and after would be over the desktop
// meanwhile, where a manager whose focus follows the pointer (twm) sends a key pressed
// then. The toolkit hears of the new size from the server, as of any other. Where a
// manager keeps full screen, it restores the window itself and the placement after that
// goes through the toolkit, as the window state learnt those managers' readings of it
// (icewm, asked in one request as it restores the window, takes the position as the
// client's, and the correction that follows as the frame's). A manager that places a
// window only as it maps it is given the place by mapping the window again.
void placeWindow(int x, int y, int width, int height) {
  Display* display = glXGetCurrentDisplay();
  Window window = glXGetCurrentDrawable();
  if (display && window) {
    IgnoreXErrors guard(display);
    const ManagerFacts& manager = managerFacts(display);
    if (manager.placesOnlyAtMap) {
      glutReshapeWindow(width, height);
      mapAgainAt(display, window, x, y, width, height);
      return;
    }
    if (!manager.keepsFullScreen) {
      XMoveResizeWindow(display, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
      XFlush(display);
      return;
    }
  }
  glutReshapeWindow(width, height);
  glutPositionWindow(x, y);
}
