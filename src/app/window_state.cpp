// The window's full-screen state, decided from looks at the window; see window_state.h.
#include "app/window_state.h"

namespace {

// Also a window larger than a screen that has just been made smaller.
bool coversScreen(const WindowLook& look) {
  return look.clientX <= 0 && look.clientY <= 0 && look.clientX + look.width >= look.screenWidth &&
         look.clientY + look.height >= look.screenHeight;
}

bool sameLook(const WindowLook& a, const WindowLook& b) {
  return a.clientX == b.clientX && a.clientY == b.clientY && a.width == b.width && a.height == b.height &&
         a.decorationLeft == b.decorationLeft && a.decorationTop == b.decorationTop &&
         a.fullScreenState == b.fullScreenState;
}

// A position request that has not moved the window within this time has been answered
// where the window stands (or not at all).
constexpr long long unansweredRequestMs = 1000;

}  // namespace

bool WindowState::isFullScreen(const WindowLook& look) {
  return look.managerKeepsFullScreen ? look.fullScreenState : coversScreen(look);
}

void WindowState::start(int x, int y, int width, int height, long long nowMs) {
  fullScreen = true;
  windowX = x;
  windowY = y;
  windowWidth = width;
  windowHeight = height;
  presses = 0;
  asked = false;
  managerRestores = false;
  changing = false;
  reachedInChange = false;
  trustedChange = true;
  givenUp = false;
  followsLook = false;
  changeStartMs = nowMs;
  placeRequests = 0;
  requestX = requestY = 0;
  requestMs = nowMs;
  previous = beforeRequest = WindowLook{};
  unchangedSinceMs = nowMs;
}

void WindowState::toggle() { ++presses; }

bool WindowState::busy() const { return changing || presses > 0 || fullScreen != asked; }

// F11 only counts a press; the change is made here, once the window has landed from the
// last one (or that has taken too long). A manager handed contradictory requests faster
// than it can apply them may leave the window half-changed, so a burst of presses is
// collapsed into the changes the window can follow.
WindowRequest WindowState::update(const WindowLook& look, long long nowMs) {
  if (!sameLook(look, previous)) {
    previous = look;
    unchangedSinceMs = nowMs;
  }
  if (changing) {
    bool reached = stateReached(look);
    if (reached) reachedInChange = true;
    // In the state asked once and out of it again: changed from outside while the place
    // was being checked, and what the window now is, is known. Not so after a change
    // given up on, whose request the manager may still be carrying out.
    if (!reached && reachedInChange && trustedChange) {
      changing = false;
      followsLook = true;
    }
  }
  if (changing) {
    if (landed(look, nowMs)) return verify(look, nowMs);
    long long limit = presses > 0 ? windowSettleTimeoutMs : windowChangeTimeoutMs;
    if (nowMs - changeStartMs < limit) return {};
    changing = false;
    // A window that has held still in another state was overruled, from outside or by
    // the manager: what it is now is known. One still moving may yet carry the request out.
    followsLook = trustedChange && nowMs - unchangedSinceMs >= windowQuietMs;
    givenUp = !followsLook;
  }
  bool windowIsTheUsers = !asked;
  if (presses > 0) {
    // The state may have been changed from outside, by the manager's own key say: the
    // press goes to the other state of what the window really is.
    if (followsLook) {
      bool really = isFullScreen(look);
      // Full screen entered from outside: the geometry from before it is the manager's,
      // and so is where the window goes back to.
      managerRestores = really && !asked;
      // Taken out of full screen by the manager, the window is where the user found it;
      // made full screen by us and no longer covering a screen that has grown, it is not.
      windowIsTheUsers = !asked || look.managerKeepsFullScreen;
      fullScreen = asked = really;
    }
    if (presses % 2 == 1) fullScreen = !fullScreen;
    presses = 0;
  }
  if (fullScreen == asked) return {};
  return beginChange(look, windowIsTheUsers, nowMs);
}

WindowRequest WindowState::beginChange(const WindowLook& look, bool windowIsTheUsers, long long nowMs) {
  // Leaving a window the user may have moved or sized: that is where it goes back to.
  if (fullScreen && followsLook && windowIsTheUsers && !isFullScreen(look) && !coversScreen(look)) {
    windowX = look.clientX - look.decorationLeft;
    windowY = look.clientY - look.decorationTop;
    windowWidth = look.width;
    windowHeight = look.height;
  }
  if (fullScreen) managerRestores = false;
  asked = fullScreen;
  changing = true;
  reachedInChange = false;
  trustedChange = !givenUp;
  changeStartMs = nowMs;
  placeRequests = 0;
  beforeRequest = look;
  requestMs = nowMs;
  unchangedSinceMs = nowMs;
  // A manager that keeps full screen also restores the window itself; the result is checked.
  if (look.managerKeepsFullScreen) return {WindowRequest::fullScreenState, fullScreen, 0, 0, 0, 0};
  Target wanted = target(look);
  return place(wanted.x, wanted.y, wanted.width, wanted.height, look, nowMs);
}

WindowRequest WindowState::place(int x, int y, int width, int height, const WindowLook& look,
                                 long long nowMs) {
  ++placeRequests;
  requestX = x;
  requestY = y;
  beforeRequest = look;
  requestMs = nowMs;
  return {WindowRequest::place, asked, x, y, width, height};
}

// Where the frame should be and how large the client area, for the state asked.
WindowState::Target WindowState::target(const WindowLook& look) const {
  if (asked) return {-look.decorationLeft, -look.decorationTop, look.screenWidth, look.screenHeight};
  return {windowX, windowY, windowWidth, windowHeight};
}

bool WindowState::onTarget(const WindowLook& look) const {
  Target wanted = target(look);
  return look.clientX - look.decorationLeft == wanted.x && look.clientY - look.decorationTop == wanted.y &&
         look.width == wanted.width && look.height == wanted.height;
}

// The window is in the state asked and has stopped moving: where it is now is the
// manager's answer. A request it leaves unanswered is given a while longer.
bool WindowState::stateReached(const WindowLook& look) const {
  if (look.managerKeepsFullScreen) return look.fullScreenState == asked;
  // Without a manager's word, a window of the screen's size has gone full screen, even
  // if not yet in place.
  if (asked) return look.width == look.screenWidth && look.height == look.screenHeight;
  return !coversScreen(look);
}

bool WindowState::landed(const WindowLook& look, long long nowMs) const {
  if (!stateReached(look)) return false;
  if (onTarget(look) || (asked && look.managerKeepsFullScreen)) return true;
  if (sameLook(look, beforeRequest)) return nowMs - requestMs >= unansweredRequestMs;
  return nowMs - unchangedSinceMs >= windowQuietMs;
}

// Full screen from a manager that keeps it is where the manager puts it. Otherwise a
// window off its place is asked there once; a manager that reads the position request
// its own way (with or without the X border, say) is then answered once more, offset by
// what it got wrong (i3 puts the client where the request puts the frame, say, so the
// window does not move at all when the client is already there). Where the window is
// after that is the manager's choice, a tile say, and is not fought.
WindowRequest WindowState::verify(const WindowLook& look, long long nowMs) {
  bool done = onTarget(look) || (!asked && managerRestores) || (asked && look.managerKeepsFullScreen) ||
              placeRequests >= 2;
  if (done) {
    changing = false;
    // After a change given up on, a look tells the real state only once it holds still.
    followsLook = trustedChange || nowMs - unchangedSinceMs >= 2 * windowQuietMs;
    if (followsLook) givenUp = false;
    return {};
  }
  Target wanted = target(look);
  if (placeRequests == 0) return place(wanted.x, wanted.y, wanted.width, wanted.height, look, nowMs);
  int missedX = wanted.x - (look.clientX - look.decorationLeft);
  int missedY = wanted.y - (look.clientY - look.decorationTop);
  return place(requestX + missedX, requestY + missedY, wanted.width, wanted.height, look, nowMs);
}
