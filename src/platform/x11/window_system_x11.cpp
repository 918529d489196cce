// The window seam on X11 (Xlib, EWMH): the current GLX drawable is the GLUT window.
#include "app/window_system.h"

#include "app/glut.h"
#include "platform/x11/x11_workarounds.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

namespace {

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
unsigned long readProperty(Display* display, Window window, const char* name, Atom type, long* items,
                           unsigned long capacity) {
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* value = nullptr;
  unsigned long read = 0;
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, static_cast<long>(capacity),
                         False, type, &actualType, &format, &count, &remaining, &value) == Success &&
      actualType == type && format == 32) {
    // Xlib hands 32-bit items back as longs.
    const long* values = reinterpret_cast<const long*>(value);
    for (; read < count && read < capacity; ++read) items[read] = values[read];
  }
  if (value) XFree(value);
  return read;
}

Window windowProperty(Display* display, Window window, const char* name) {
  long value = None;
  return readProperty(display, window, name, XA_WINDOW, &value, 1) == 1 ? static_cast<Window>(value) : None;
}

bool hasAtom(Display* display, Window window, const char* property, const char* atomName) {
  constexpr unsigned long capacity = 1024;
  long atoms[capacity];
  unsigned long count = readProperty(display, window, property, XA_ATOM, atoms, capacity);
  Atom wanted = XInternAtom(display, atomName, False);
  for (unsigned long i = 0; i < count; ++i)
    if (static_cast<Atom>(atoms[i]) == wanted) return true;
  return false;
}

// weston's X window manager (weston 10) takes only the size from a configure request
// on a window it manages; it places a window only as it maps it.
bool namedWeston(Display* display, Window check) {
  Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* name = nullptr;
  constexpr char weston[] = "Weston WM";
  bool found = XGetWindowProperty(display, check, XInternAtom(display, "_NET_WM_NAME", False), 0, 16, False,
                                  utf8, &type, &format, &count, &remaining, &name) == Success &&
               type == utf8 && format == 8 && count == sizeof weston - 1 &&
               std::memcmp(name, weston, sizeof weston - 1) == 0;
  if (name) XFree(name);
  return found;
}

// Whether the manager has taken the window in: it sets WM_STATE when it does.
bool takenIn(Display* display, Window window) {
  long wmState = 0;
  return readProperty(display, window, "WM_STATE", XInternAtom(display, "WM_STATE", False), &wmState, 1) == 1;
}

// What the window manager does, as far as the program needs to know.
struct ManagerFacts {
  Window pointedAt = None;       // the check window the root pointed at when these were read
  bool keepsFullScreen = false;  // a manager is running and keeps full screen as a state
  bool placesOnlyAtMap = false;  // weston's
};

// Read again only when the root points at another check window: another manager has
// taken over, or the one there has gone. A compliant manager points the root at a check
// window that points at itself; a stale pointer left by a manager that has gone does not
// count.
const ManagerFacts& managerFacts(Display* display) {
  static ManagerFacts facts;
  static bool read = false;
  Window check = windowProperty(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK");
  if (read && check == facts.pointedAt) return facts;
  facts = ManagerFacts{};
  facts.pointedAt = check;
  read = true;
  if (check == None || windowProperty(display, check, "_NET_SUPPORTING_WM_CHECK") != check) return facts;
  facts.keepsFullScreen =
      hasAtom(display, DefaultRootWindow(display), "_NET_SUPPORTED", "_NET_WM_STATE_FULLSCREEN");
  facts.placesOnlyAtMap = namedWeston(display, check);
  return facts;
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

// The seam's own connection to the server, opened once; null where the server would not
// take a second one, and then nothing is heard of the window.
Display* listeningConnection(Display* display) {
  static Display* own = XOpenDisplay(DisplayString(display));
  return own;
}

// What the server has said about the window and its frame so far, heard on a connection
// of the seam's own, so that the toolkit's events stay the toolkit's. Read inside an
// IgnoreXErrors guard: a frame may be gone by the time it is listened to.
unsigned long windowEventsSoFar(Display* own, Window window, Window frame) {
  static Window heardWindow = None, heardFrame = None;
  static const Atom fullScreenState = XInternAtom(own, "_NET_WM_STATE", False);
  static unsigned long count = 0;
  if (window != heardWindow) {
    XSelectInput(own, window, StructureNotifyMask | PropertyChangeMask);
    heardWindow = window;
  }
  if (frame != heardFrame) {
    if (frame != window) XSelectInput(own, frame, StructureNotifyMask);
    heardFrame = frame;
  }
  // Everything the server sent before this look is in.
  XSync(own, False);
  while (XPending(own) > 0) {
    XEvent event;
    XNextEvent(own, &event);
    // Every change of the window's structure counts (weston's placement unmaps it,
    // frames it anew and maps it), of its properties only the full-screen state.
    if (event.type != PropertyNotify || event.xproperty.atom == fullScreenState) ++count;
  }
  return count;
}

}  // namespace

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
  if (readProperty(display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL, extents, 4) == 4) {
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
                         hasAtom(display, window, "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN");
  // Managers read a configure request their own way: as the frame's corner (ICCCM's
  // north-west gravity), as the client's, or as the frame's without its X border.
  look.placementMayMiss = true;
  look.placedOnlyAtMap = manager.placesOnlyAtMap;
  // Without a connection to listen on, frames must not wait for events that never come.
  if (Display* own = listeningConnection(display)) {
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
  Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  Atom fullScreenAtom = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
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
  if (managed && fullScreen && hasAtom(display, window, "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN"))
    send(removeState);
  // Also sent before the window is managed: a manager that takes it in meanwhile has
  // already read the property and acts on the message instead.
  send(fullScreen ? addState : removeState);
  XFlush(display);
}

namespace {
// The place the window goes back to from full screen, which the toolkit's size hints
// give as the created window's until the first map.
WindowPlace windowedPlace = standardWindowPlace;
}  // namespace

WindowPlace creationPlace(const WindowPlace& windowed, int screenWidth, int screenHeight) {
  windowedPlace = windowed;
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
    hints->x = windowedPlace.x;
    hints->y = windowedPlace.y;
    hints->width = windowedPlace.width;
    hints->height = windowedPlace.height;
    XSetWMNormalHints(display, window, hints);
    XFree(hints);
  }
  if (managerFacts(display).keepsFullScreen) {
    Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&fullScreen), 1);
    return;
  }
  Screen* screen = DefaultScreenOfDisplay(display);
  XMoveResizeWindow(display, window, 0, 0, static_cast<unsigned>(WidthOfScreen(screen)),
                    static_cast<unsigned>(HeightOfScreen(screen)));
}

// Through the toolkit, which keeps its own idea of the window's place and size, except
// the place under a manager that would drop it.
void placeWindow(int x, int y, int width, int height) {
  glutReshapeWindow(width, height);
  Display* display = glXGetCurrentDisplay();
  Window window = glXGetCurrentDrawable();
  if (display && window && placeByMappingAgain) {
    IgnoreXErrors guard(display);
    if (managerFacts(display).placesOnlyAtMap) {
      placeByMappingAgain(display, window, x, y, width, height);
      return;
    }
  }
  glutPositionWindow(x, y);
}

void (*placeByMappingAgain)(Display*, Window, int, int, int, int);
