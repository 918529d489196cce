// X11 queries behind the window seam; the current GLX drawable is the GLUT window.
#include "app/window_system.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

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

// The window id stored in a WINDOW-typed property, or None.
Window windowProperty(Display* display, Window window, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* value = nullptr;
  Window result = None;
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count,
                         &remaining, &value) == Success &&
      type == XA_WINDOW && format == 32 && count == 1)
    result = *reinterpret_cast<Window*>(value);
  if (value) XFree(value);
  return result;
}

// The ancestor just below the root: the frame a window manager put around us, or ourselves.
Window topLevelAncestor(Display* display, Window window) {
  for (;;) {
    Window root = None, parent = None, *children = nullptr;
    unsigned int childCount = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &childCount)) return window;
    if (children) XFree(children);
    if (parent == root || parent == None) return window;
    window = parent;
  }
}

// The outer top-left corner of a window on the screen, its X border included.
void absoluteOrigin(Display* display, Window window, int* x, int* y) {
  Window child = None;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, x, y, &child);
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes)) {
    *x -= attributes.border_width;
    *y -= attributes.border_width;
  }
}

}  // namespace

bool fullScreenStateSupported() {
  Display* display = glXGetCurrentDisplay();
  if (!display) return false;
  IgnoreXErrors guard(display);
  Window root = DefaultRootWindow(display);
  // A compliant manager points the root at a check window that points at itself;
  // a stale pointer left by a manager that has gone does not count.
  Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  Window checkWindow = windowProperty(display, root, check);
  if (checkWindow == None || windowProperty(display, checkWindow, check) != checkWindow) return false;

  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* value = nullptr;
  bool supported = false;
  Atom fullScreenAtom = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  if (XGetWindowProperty(display, root, XInternAtom(display, "_NET_SUPPORTED", False), 0, 4096, False,
                         XA_ATOM, &type, &format, &count, &remaining, &value) == Success &&
      type == XA_ATOM && format == 32) {
    const Atom* atoms = reinterpret_cast<const Atom*>(value);
    for (unsigned long i = 0; i < count && !supported; ++i) supported = atoms[i] == fullScreenAtom;
  }
  if (value) XFree(value);
  return supported;
}

void requestFullScreenState(bool fullScreen) {
  Display* display = glXGetCurrentDisplay();
  Window window = glXGetCurrentDrawable();
  if (!display || !window) return;
  Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  Atom fullScreenAtom = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  constexpr long removeState = 0, addState = 1, normalApplication = 1;

  // A window the manager has not taken in yet reads its initial state from the property.
  if (fullScreen)
    XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&fullScreenAtom), 1);

  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = state;
  event.xclient.format = 32;
  event.xclient.data.l[0] = fullScreen ? addState : removeState;
  event.xclient.data.l[1] = static_cast<long>(fullScreenAtom);
  event.xclient.data.l[3] = normalApplication;
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &event);
  XFlush(display);
}

DecorationOffset decorationOffset() {
  Display* display = glXGetCurrentDisplay();
  Window window = glXGetCurrentDrawable();
  if (!display || !window) return {0, 0};
  int clientX = 0, clientY = 0, frameX = 0, frameY = 0;
  absoluteOrigin(display, window, &clientX, &clientY);
  absoluteOrigin(display, topLevelAncestor(display, window), &frameX, &frameY);
  return {clientX - frameX, clientY - frameY};
}
