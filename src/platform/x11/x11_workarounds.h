// The program's ways round what the toolkit and X11 window managers do, in
// x11_workarounds.cpp, which only the program links: two of them replace Xlib calls.
#pragma once

#include <X11/Xlib.h>

// Names the window for the desktop: class, process, machine and icon (desktop_x11.cpp).
void identifyWindow(Display* display, Window window);

// Whether an X error the program's handler let pass since the last call was a property
// read of a window that is gone (desktop_x11.cpp).
bool readFoundWindowGone();

// Readies the window, not yet mapped, to be shown full screen from its first frame
// (window_system_x11.cpp).
void prepareFullScreenMap(Display* display, Window window);

// Places the window under a manager that reads a position only as it maps a window;
// set where x11_workarounds.cpp is linked, null elsewhere (a test binary).
extern void (*placeByMappingAgain)(Display* display, Window window, int x, int y, int width, int height);
