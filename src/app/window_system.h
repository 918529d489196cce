// Facts about our window that only the X server knows: whether a window manager
// runs, and how far its decoration moves our client area from the frame it places.
#pragma once

struct DecorationOffset {
    int left;
    int top;
};

// True when a window manager manages (or has reparented) the current window.
bool windowManagerRunning();

// Client-area origin minus frame origin for the current window; 0, 0 when undecorated.
DecorationOffset decorationOffset();
