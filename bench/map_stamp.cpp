// map_stamp.cpp: tells when a window is shown again. Listens on the window, prints
// "listening" once it does, then, at the window's next MapNotify, its CLOCK_MONOTONIC
// time in nanoseconds, and ends.
// Usage: tumble_map_stamp WINDOW (an id, as xdotool prints it)
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

int main(int argc, char** argv) {
  Display* display = argc == 2 ? XOpenDisplay(nullptr) : nullptr;
  if (!display) {
    std::fprintf(stderr, "usage: tumble_map_stamp WINDOW, with DISPLAY set\n");
    return 2;
  }
  Window window = std::strtoul(argv[1], nullptr, 0);
  XSelectInput(display, window, StructureNotifyMask);
  XSync(display, False);
  std::printf("listening\n");
  std::fflush(stdout);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type != MapNotify) continue;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("%lld\n", now.tv_sec * 1000000000LL + now.tv_nsec);
    return 0;
  }
}
