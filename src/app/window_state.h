// The window's full-screen state: what the user wants, where the window goes back to,
// and what to ask of the window system next, decided from looks at the window alone.
#pragma once

#include "app/window_system.h"

// What to ask of the window system after a look.
struct WindowRequest {
  enum Kind { none, fullScreenState, place } kind;
  bool fullScreen;  // fullScreenState: in or out
  int x, y;         // place: the position request, as the toolkit makes it
  int width, height;
};

class WindowState {
 public:
  // The window has just been created at this frame position and client size, and the
  // program starts full screen.
  void start(int x, int y, int width, int height, long long nowMs);
  void toggle();  // F11
  // Whether update() needs a look: a change is under way or a key is waiting. An idle
  // window is not looked at, so a drawn frame costs no round trip to the window system.
  bool busy() const;
  WindowRequest update(const WindowLook& look, long long nowMs);

  bool fullScreen;  // what the user last asked for
  int windowX;      // frame origin, decoration included, to go back to
  int windowY;
  int windowWidth;  // client area to go back to
  int windowHeight;

 private:
  static bool isFullScreen(const WindowLook& look);
  WindowRequest beginChange(const WindowLook& look, bool windowIsTheUsers, long long nowMs);
  WindowRequest verify(const WindowLook& look, long long nowMs);
  WindowRequest place(int x, int y, int width, int height, const WindowLook& look, long long nowMs);
  struct Target {
    int x, y, width, height;  // frame origin, client size
  };
  Target target(const WindowLook& look) const;
  bool onTarget(const WindowLook& look) const;
  bool stateReached(const WindowLook& look) const;
  bool landed(const WindowLook& look, long long nowMs) const;

  int presses;           // F11 presses not yet taken into account
  bool asked;            // the state last asked of the window system
  bool changing;         // asked, and not yet seen where it landed
  bool reachedInChange;  // the state asked has been seen in this change
  bool trustedChange;    // begun with no earlier request possibly still under way
  bool givenUp;          // a change was given up on, and no look has held still since
  bool followsLook;      // the last change was seen to land, so a look tells the real state
  bool managerRestores;  // full screen was entered from outside: leaving it is the manager's
  long long changeStartMs;
  int placeRequests;  // position requests made in this change
  int requestX;       // the last of them
  int requestY;
  WindowLook previous;  // the last look, and since when it has not changed
  long long unchangedSinceMs;
  WindowLook beforeRequest;  // the look when the last request was made, and when
  long long requestMs;
};

// How long a window change may take before the next one is asked for regardless.
constexpr long long windowSettleTimeoutMs = 500;
// How long a change is followed at all; a window that has not landed by then is left be.
constexpr long long windowChangeTimeoutMs = 3000;
// A window that has not moved for this long has landed where the manager put it.
constexpr long long windowQuietMs = 250;
