// What the program's replacements of Xlib calls (x11_workarounds.cpp, which only the
// program links) ask of the window seam (window_system_x11.cpp).
#pragma once

#include <X11/Xlib.h>

// Names the window for the desktop: class, process, machine and icon.
void identifyWindow(Display* display, Window window);

// Whether an X error the program's handler let pass since the last call was a property
// read of a window that is gone.
bool readFoundWindowGone();

// Readies the window, not yet mapped, to be shown full screen from its first frame.
void prepareFullScreenMap(Display* display, Window window);
