// Where a window goes and how large it is, and the first window's place: read by the
// command line and by the application object alike.
#pragma once

// Frame position and client size of a window.
struct WindowPlace {
  int x, y, width, height;
};

// The widths of a window manager's frame around the client, each side.
struct FrameExtents {
  int left, right, top, bottom;
};

// Window geometry at creation, unless -geometry says otherwise.
constexpr int initialWindowX = 100;
constexpr int initialWindowY = 100;
constexpr int initialWindowWidth = 640;
constexpr int initialWindowHeight = 480;
constexpr WindowPlace standardWindowPlace{initialWindowX, initialWindowY, initialWindowWidth,
                                          initialWindowHeight};
