// What only the window system knows about our window, what it does differently (as
// data), the requests made to it, and what it is told before the toolkit starts. One
// implementation per platform; this header names none.
#pragma once

#include "app/window_place.h"

// Who makes the window full screen.
enum class FullScreenBy {
  manager,  // a window manager keeps it as a state of the window, asked for and read back
  toolkit,  // the toolkit itself restyles and covers the screen, and restores the window after
  program,  // nobody: the program covers the screen with the window itself
};

// One look at the current window, all in screen pixels, with the platform's facts.
struct WindowLook {
  int clientX;  // client area's top-left corner on the screen
  int clientY;
  int width;  // client area
  int height;
  int decorationLeft;  // the visible frame left of and above the client area
  int decorationTop;
  int screenWidth;  // as the screen is now, which may differ from the start
  int screenHeight;
  FullScreenBy fullScreenBy;
  bool fullScreenState;  // manager or toolkit: it says the window is full screen now
  // A position request may be read other than as the frame's corner (as the client's,
  // or without the border), which shows only in where the window lands.
  bool placementMayMiss;
  // The manager places a window only as it maps it (weston): the one move it makes then is
  // its whole answer to a placement.
  bool placedOnlyAtMap;
  // The window system said no to full screen (a browser does unless the user asked).
  bool fullScreenRefused;
  // How many times so far the window system has said that the window or its frame was
  // configured or mapped, or its full-screen state set; 0 where it says nothing. A look
  // with the same count has heard of no change since the last.
  unsigned long windowEvents;
  // It tells of every change to the window (X11), so frames can wait while the window
  // changes. A page's canvas must be drawn every frame or it shows nothing.
  bool reportsWindowEvents;
  // The window was read whole. A look the window system could not answer (the window
  // gone, a read refused), like a default WindowLook{}, tells nothing and is passed over.
  bool seen;
  // Nothing of the window is on the screen yet, though it may be mapped: a frame is swapped
  // to nobody (X11: the manager has not yet mapped the frame it put the window in).
  bool hidden;
  // Full screen is granted only in answer to the user (a browser): asked at start it is
  // refused at once, so there is no manager's taking the window in to wait for.
  bool fullScreenOnlyForTheUser;
};

WindowLook lookAtWindow();

// Where to create a window that starts full screen and goes back to `windowed`. A
// window system that can be told the windowed place apart from the window's own (X11,
// in the size hints a manager places a window by) creates it covering the screen, so
// that the first frame is drawn at the size it is shown at; the others at `windowed`.
WindowPlace creationPlace(const WindowPlace& windowed, int screenWidth, int screenHeight);

// Asks for the window in or out of full screen where the manager or the toolkit keeps it.
// An explicit request, not a toggle, so repeating it cannot invert the state.
void requestFullScreenState(bool fullScreen);

// Asks for the window's frame at x, y and its client area of width by height.
void placeWindow(int x, int y, int width, int height);

// Called before the toolkit starts, with -display's value (null where not given) and
// whether -indirect was. False where the toolkit could not start with them, which has
// then been said on stderr in one line.
bool beforeToolkitInit(const char* display, bool indirect);

// The frame the window manager gives a new window of the program, as it says before the
// window is shown; none where there is no manager or it does not say.
FrameExtents newWindowFrame();

// The screen's size in pixels as the desktop tells it before the toolkit starts, on
// the display beforeToolkitInit was given, or 0 by 0 where only the toolkit can tell.
void screenSizeBeforeToolkit(int* width, int* height);
