// The window's full-screen state, one step of the machine a look; see window_state.h.
#include "app/window_state.h"

// Also a window larger than a screen that has just been made smaller.
bool coversScreen(const WindowLook& look) {
  return look.clientX <= 0 && look.clientY <= 0 && look.clientX + look.width >= look.screenWidth &&
         look.clientY + look.height >= look.screenHeight;
}

namespace {

bool keptAsAState(const WindowLook& look) { return look.fullScreenBy != FullScreenBy::program; }

bool isFullScreen(const WindowLook& look) {
  return keptAsAState(look) ? look.fullScreenState : coversScreen(look);
}

bool ofSize(const WindowLook& look, int width, int height) { return look.width == width && look.height == height; }

// At rest in a state, or about to be asked for one: no change under way.
bool changing(Phase phase) { return phase != Phase::settled && phase != Phase::unsure; }

bool sameLook(const WindowLook& a, const WindowLook& b) {
  return a.clientX == b.clientX && a.clientY == b.clientY && a.width == b.width && a.height == b.height &&
         a.decorationLeft == b.decorationLeft && a.decorationTop == b.decorationTop &&
         a.fullScreenState == b.fullScreenState;
}

}  // namespace

void WindowState::start(int x, int y, int width, int height, long long nowMs) {
  phase_ = Phase::starting;
  asked = false;
  presses = 0;
  window = {x, y, width, height};
  leftAt = {0, 0, 0, 0};
  misread = {0, 0};
  trusted = true;
  changeStartMs = requestMs = unchangedSinceMs = nowMs;
  request = {0, 0, 0, 0};
  previous = beforeRequest = WindowLook{};
}

void WindowState::toggle() { ++presses; }

bool WindowState::busy() const { return presses > 0 || changing(phase_); }

bool WindowState::awaitsAnswer() const {
  bool requestOut = phase_ == Phase::asking || phase_ == Phase::handingBack || phase_ == Phase::placing ||
                    phase_ == Phase::correcting;
  return requestOut && sameLook(previous, beforeRequest);
}

// F11 only counts a press; the change is made here, once the window has landed from the
// last one (or that has taken too long). A manager handed contradictory requests faster
// than it can apply them may leave the window half-changed, so a burst of presses is
// collapsed into the changes the window can follow. A change that ends on a look hands
// what waits to the phase it ends in, on the same look: at most phaseChangesPerLook
// steps, the last of which makes a request or changes nothing.
WindowRequest WindowState::update(const WindowLook& look, long long nowMs) {
  // Still while the window system says nothing new and the window shows nothing new.
  if (!sameLook(look, previous) || look.windowEvents != previous.windowEvents) {
    previous = look;
    unchangedSinceMs = nowMs;
  }
  for (int change = 0; change < phaseChangesPerLook; ++change) {
    Phase before = phase_;
    Step step = this->step(look, nowMs);
    phase_ = step.next;
    // Given up on or finished while the program was putting the window somewhere, at the
    // size it asked for.
    bool askedSize = ofSize(look, request.width, request.height);
    if ((before == Phase::placing || before == Phase::correcting) && !changing(phase_) && askedSize)
      leftAt = {look.clientX - look.decorationLeft, look.clientY - look.decorationTop, look.width,
                look.height};
    if (step.request.kind != WindowRequest::Kind::none || phase_ == before) return step.request;
  }
  return {WindowRequest::Kind::none, 0, 0, 0, 0};
}

WindowState::Step WindowState::step(const WindowLook& look, long long nowMs) {
  switch (phase_) {
    case Phase::starting:
    case Phase::settled:
    case Phase::unsure:
      return takePresses(look, nowMs);
    case Phase::asking:
      // Refused outright (a browser, unless the user asked): the change is over, and a
      // look tells what the window is.
      if (look.fullScreenRefused) return {Phase::settled, {}};
      // Where the program covers the screen itself, what it asked was a place.
      if (inStateAsked(look)) return {keptAsAState(look) ? Phase::landing : Phase::placing, {}};
      // Placed as asked, yet not in the state asked: the screen changed size under the
      // change. It is over, and a look tells what the window now is, however late the
      // program comes to see it.
      if (!keptAsAState(look) && atRequest(look)) return {Phase::settled, {}};
      return keepWaiting(nowMs);
    case Phase::handingBack:
      // Out of full screen and at rest: where the manager put the window is its place.
      if (!inStateAsked(look) || !atRest(look, nowMs)) return keepWaiting(nowMs);
      return finish(nowMs);
    case Phase::landing:
    case Phase::placing:
    case Phase::correcting:
      return waitForLanding(look, nowMs);
  }
  return {phase_, {}};
}

// The state may have been changed from outside, by the manager's own key say: once the
// window is known to be at rest, a press goes to the other state of what it really is.
// After a change given up on it goes to the other state of what was asked, so that a
// burst keeps its parity. Only a place the program did not put the window at, nor was
// putting it at, is the user's to go back to.
WindowState::Step WindowState::takePresses(const WindowLook& look, long long nowMs) {
  bool wanted = phase_ == Phase::starting || asked;
  // Mapped full screen from the start, and seen so: nothing is left to ask.
  if (phase_ == Phase::starting) asked = isFullScreen(look) && coversScreen(look);
  bool windowIsTheUsers = !asked;
  bool restoredByManager = false;
  if (presses > 0 && phase_ == Phase::settled) {
    bool really = isFullScreen(look);
    // Full screen entered from outside: the geometry from before it is the manager's,
    // and so is where the window goes back to.
    restoredByManager = really && !asked;
    // Taken out of full screen by the manager, the window is where the user found it;
    // made full screen by us and no longer covering a screen that has grown, it is not.
    Frame frame = {look.clientX - look.decorationLeft, look.clientY - look.decorationTop, look.width,
                   look.height};
    bool putThereByUs = frame.x == leftAt.x && frame.y == leftAt.y && frame.width == leftAt.width &&
                        frame.height == leftAt.height;
    windowIsTheUsers = (!asked || keptAsAState(look)) && !putThereByUs;
    wanted = asked = really;
  }
  if (presses % 2 == 1) wanted = !wanted;
  presses = 0;
  if (wanted == asked) return {phase_ == Phase::starting ? Phase::settled : phase_, {}};
  return beginChange(wanted, windowIsTheUsers, restoredByManager && !wanted, look, nowMs);
}

WindowState::Step WindowState::beginChange(bool fullScreen, bool windowIsTheUsers, bool managerPlaces,
                                           const WindowLook& look, long long nowMs) {
  // Leaving a window the user may have moved or sized: that is where it goes back to.
  if (fullScreen && phase_ == Phase::settled && windowIsTheUsers && !isFullScreen(look) &&
      !coversScreen(look))
    window = {look.clientX - look.decorationLeft, look.clientY - look.decorationTop, look.width, look.height};
  asked = fullScreen;
  trusted = phase_ != Phase::unsure;
  changeStartMs = requestMs = unchangedSinceMs = nowMs;
  beforeRequest = look;
  // A manager or toolkit that keeps full screen also restores the window; the result is
  // checked, unless where it restores is the place.
  Phase next = managerPlaces ? Phase::handingBack : Phase::asking;
  if (keptAsAState(look)) {
    auto kind = fullScreen ? WindowRequest::Kind::enterFullScreen : WindowRequest::Kind::leaveFullScreen;
    return {next, {kind, 0, 0, 0, 0}};
  }
  return place(next, offsetAsMisread(target(look)), look, nowMs);
}

// In the state asked once and out of it again: changed from outside while the place was
// being checked, and what the window now is, is known. Not so after a change given up
// on, whose request the manager may still be carrying out.
WindowState::Step WindowState::waitForLanding(const WindowLook& look, long long nowMs) {
  if (!inStateAsked(look)) return trusted ? Step{Phase::settled, {}} : keepWaiting(nowMs);
  // Sized as neither the program asked nor it was before: the user has taken the window
  // over, however soon after the request the program looks. (A manager may put a window
  // back at another size of its own: i3 takes its border off a floating one.)
  bool sizedByOthers = (phase_ == Phase::placing || phase_ == Phase::correcting) &&
                       !ofSize(look, request.width, request.height) &&
                       !ofSize(look, beforeRequest.width, beforeRequest.height);
  if (sizedByOthers) return finish(nowMs);
  if (!atRest(look, nowMs)) return keepWaiting(nowMs);
  return verify(look, nowMs);
}

// A window that has held still in another state was overruled, from outside or by the
// manager: what it is now is known. One still moving may yet carry the request out. A
// press waits for a change only so long, but for a moving window until it holds still or
// the change's own while is over: a slow machine's first look in a while shows a change
// just made, however long ago the window really settled.
WindowState::Step WindowState::keepWaiting(long long nowMs) const {
  long long elapsed = nowMs - changeStartMs;
  if (elapsed < (presses > 0 ? pressWaitsForChangeMs : changeTimeoutMs)) return {phase_, {}};
  bool stillSince = nowMs - unchangedSinceMs >= windowQuietMs;
  if (trusted && stillSince) return {Phase::settled, {}};
  if (!stillSince && elapsed < changeTimeoutMs) return {phase_, {}};
  return {Phase::unsure, {}};
}

// Full screen kept as a state is where the manager or toolkit puts it. Otherwise a window
// off its place is asked there once; where a request may be read another way (with or
// without the X border, as the client's corner rather than the frame's), it is asked
// once more, offset by what was missed: a manager that puts the client where the frame
// was asked does not move a client already there at all. Where the window is after that
// is the manager's choice, a tile say, and is not fought. The offset that came right is
// the one asked with from then on.
WindowState::Step WindowState::verify(const WindowLook& look, long long nowMs) {
  bool done = onTarget(look) || (asked && keptAsAState(look)) || phase_ == Phase::correcting ||
              (phase_ == Phase::placing && !look.placementMayMiss);
  Frame wanted = target(look);
  if (done) {
    // However a request that came right had to be offset, so is the next one made.
    if (onTarget(look) && (phase_ == Phase::placing || phase_ == Phase::correcting))
      misread = {request.x - wanted.x, request.y - wanted.y};
    return finish(nowMs);
  }
  if (phase_ == Phase::landing) return place(Phase::placing, offsetAsMisread(wanted), look, nowMs);
  int missedX = wanted.x - (look.clientX - look.decorationLeft);
  int missedY = wanted.y - (look.clientY - look.decorationTop);
  return place(Phase::correcting, {request.x + missedX, request.y + missedY, wanted.width, wanted.height},
               look, nowMs);
}

// After a change given up on, a look tells the real state only once it holds still.
WindowState::Step WindowState::finish(long long nowMs) const {
  bool known = trusted || nowMs - unchangedSinceMs >= quietAfterGivingUpMs;
  return {known ? Phase::settled : Phase::unsure, {}};
}

WindowState::Step WindowState::place(Phase next, Frame frame, const WindowLook& look, long long nowMs) {
  request = frame;
  beforeRequest = look;
  requestMs = nowMs;
  return {next, {WindowRequest::Kind::place, frame.x, frame.y, frame.width, frame.height}};
}

WindowState::Frame WindowState::offsetAsMisread(Frame frame) const {
  return {frame.x + misread.x, frame.y + misread.y, frame.width, frame.height};
}

// Where the frame should be and how large the client area, for the state asked.
WindowState::Frame WindowState::target(const WindowLook& look) const {
  if (asked) return {-look.decorationLeft, -look.decorationTop, look.screenWidth, look.screenHeight};
  return window;
}

bool WindowState::onTarget(const WindowLook& look) const {
  Frame wanted = target(look);
  return look.clientX - look.decorationLeft == wanted.x && look.clientY - look.decorationTop == wanted.y &&
         look.width == wanted.width && look.height == wanted.height;
}

bool WindowState::atRequest(const WindowLook& look) const {
  return look.clientX - look.decorationLeft == request.x && look.clientY - look.decorationTop == request.y &&
         look.width == request.width && look.height == request.height;
}

bool WindowState::inStateAsked(const WindowLook& look) const {
  if (keptAsAState(look)) return look.fullScreenState == asked;
  // Without a manager's word, a window of the screen's size has gone full screen, even
  // if not yet in place.
  if (asked) return look.width == look.screenWidth && look.height == look.screenHeight;
  return !coversScreen(look);
}

// Where the window is now is the manager's answer once it has stopped moving and the
// window system has said nothing more of it for a while; a request it leaves unanswered
// is given a while longer.
bool WindowState::atRest(const WindowLook& look, long long nowMs) const {
  // Put back by the manager, a window may yet be framed anew: its place is known once it
  // holds still (metacity frames a window that was mapped full screen only as it leaves).
  if ((onTarget(look) && phase_ != Phase::landing) || (asked && keptAsAState(look))) return true;
  if (sameLook(look, beforeRequest)) return nowMs - requestMs >= unansweredRequestMs;
  // Moved since the request, by a manager that answers a placement in one move.
  if (look.placedOnlyAtMap && phase_ != Phase::landing) return true;
  return nowMs - unchangedSinceMs >= windowQuietMs;
}
