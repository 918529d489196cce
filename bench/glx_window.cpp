// glx_window.cpp: see glx_window.h.
#include "glx_window.h"

#include <cstdio>
#include <ctime>

bool openGlxWindow(int width, int height, bool map, GlxWindow* out) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "cannot open display\n");
    return false;
  }
  // The two flags stand alone while each size takes a value. The 1s are minimums, and None ends
  // the list.
  int attributes[] = {
      GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 1, GLX_GREEN_SIZE, 1, GLX_BLUE_SIZE, 1, GLX_DEPTH_SIZE, 1,
      None};
  XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes);
  if (!visual) {
    std::fprintf(stderr, "no double-buffered RGBA visual\n");
    return false;
  }
  Window root = RootWindow(display, visual->screen);
  XSetWindowAttributes set{};
  // The chosen visual may differ from the root's, and a window cannot then inherit the root's
  // colormap: creation would fail with BadMatch.
  set.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
  // Exposure is selected before mapping, so the wait below cannot miss its event.
  set.event_mask = ExposureMask | StructureNotifyMask;
  Window window =
      XCreateWindow(display, root, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                    visual->depth, InputOutput, visual->visual, CWColormap | CWEventMask, &set);
  GLXContext context = glXCreateContext(display, visual, nullptr, True);
  XFree(visual);
  if (!context || !glXMakeCurrent(display, window, context)) {
    std::fprintf(stderr, "cannot make a GLX context current\n");
    return false;
  }
  if (map) {
    XMapWindow(display, window);
    XEvent event;
    // XNextEvent flushes the map request, then blocks; events before the Expose, such as
    // MapNotify, are dropped.
    do XNextEvent(display, &event);
    while (event.type != Expose);
  }
  *out = {display, window, context};
  return true;
}

long long monotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // The LL factor keeps the product 64-bit: 2 s and 5 ns give 2000000005.
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

GLuint uploadRgbaTexture(const unsigned char* rgba, int side) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // The default minifying filter needs mipmaps; with level 0 alone the texture would be
  // incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  // GL copies the side * side * 4 bytes before returning, so the caller may free them.
  glTexImage2D(GL_TEXTURE_2D, 0, 4, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  return name;
}
