// The window's full-screen state, one step of the machine a look; see window_state.h.
#include "app/window_state.h"

// Also a window larger than a screen that has just been made smaller.
bool coversScreen(const WindowLook& look) {
  return look.clientX <= 0 && look.clientY <= 0 && look.clientX + look.width >= look.screenWidth &&
         look.clientY + look.height >= look.screenHeight;
}

namespace {

// Full screen is a state the window system keeps, asked for and read back, rather than a
// place the program puts the window at.
bool keptByManagerOrToolkit(const WindowLook& look) { return look.fullScreenBy != FullScreenBy::program; }

// Full screen is what the user sees: the screen covered from 0,0, and where the manager
// keeps the state, the state set too. A manager may set the state and leave the window
// elsewhere (awesome, taking the state from a window at its first map, puts its title bar
// above it).
bool isFullScreen(const WindowLook& look) {
  return coversScreen(look) && (!keptByManagerOrToolkit(look) || look.fullScreenState);
}


bool ofSize(const WindowLook& look, int width, int height) { return look.width == width && look.height == height; }

bool sameLook(const WindowLook& a, const WindowLook& b) {
  return a.clientX == b.clientX && a.clientY == b.clientY && a.width == b.width && a.height == b.height &&
         a.decorationLeft == b.decorationLeft && a.decorationTop == b.decorationTop &&
         a.fullScreenState == b.fullScreenState;
}

// The presses waiting, applied to a state: each one turns it over.
bool afterPresses(bool fullScreen, int presses) { return presses % 2 == 1 ? !fullScreen : fullScreen; }

}  // namespace

void WindowState::start(int x, int y, int width, int height, long long nowMs) {
  phase_ = Phase::starting;
  asked = false;
  presses = 0;
  window = {x, y, width, height};
  leftAt = {0, 0, 0, 0};
  misread = {0, 0};
  changeStartMs = requestMs = unchangedSinceMs = nowMs;
  request = {0, 0, 0, 0};
  previous = beforeRequest = WindowLook{};
}

void WindowState::toggle() { ++presses; }

bool WindowState::busy() const { return presses > 0 || phase_ != Phase::settled; }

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
  if (!look.seen) return {WindowRequest::Kind::none, 0, 0, 0, 0};
  // Still while the window system says nothing new and the window shows nothing new.
  if (!sameLook(look, previous) || look.windowEvents != previous.windowEvents) {
    previous = look;
    unchangedSinceMs = nowMs;
  }
  for (int change = 0; change < phaseChangesPerLook; ++change) {
    Phase before = phase_;
    Step step = this->step(look, nowMs);
    phase_ = step.next;
    if (step.request.kind != WindowRequest::Kind::none || phase_ == before) return step.request;
  }
  return {WindowRequest::Kind::none, 0, 0, 0, 0};
}

// One case a phase: what this look means there, and the phase and request that follow.
WindowState::Step WindowState::step(const WindowLook& look, long long nowMs) {
  switch (phase_) {
    case Phase::starting: {
      if (!keptByManagerOrToolkit(look)) {
        // Where the program covers the screen itself, the window is what it made it.
        asked = isFullScreen(look);
        bool wanted = afterPresses(true, presses);
        presses = 0;
        if (wanted == asked) return {Phase::settled, {}};
        return beginChange(wanted, false, look, nowMs);
      }
      // Full screen is asked before the map. Under a manager that keeps it, what the
      // window is is known once it holds still: the manager takes it in, and may frame or
      // move it after setting the state (awesome puts its title bar above a window it
      // took in full screen). Presses wait for that too.
      bool still = look.fullScreenOnlyForTheUser || nowMs - unchangedSinceMs >= windowQuietMs ||
                   nowMs - changeStartMs >= changeTimeoutMs;
      bool fullScreen = isFullScreen(look);
      if (fullScreen) asked = true;  // seen in the state asked, once at least
      // Seen full screen and taken out of it since: changed from outside. A manager that
      // never saw the window windowed may give it back at the size it was created at,
      // the screen's: that is not a place, and the window goes to the one it was created
      // for.
      if (asked && !fullScreen && !look.fullScreenState) {
        asked = false;
        if (!coversScreen(look)) return {Phase::settled, {}};
        return place(Phase::placing, offsetAsMisread(target(look)), look, nowMs);
      }
      if (!still) return {Phase::starting, {}};
      // Given the state without the screen (awesome's title bar above it), the window is
      // full screen still to be finished: a press takes it out, where going by the screen
      // alone would end it where the start ends without the press.
      if (presses > 0 && look.fullScreenState && !fullScreen) {
        bool wanted = afterPresses(true, presses);
        presses = 0;
        return beginChange(wanted, false, look, nowMs);
      }
      // Presses go to the other state of what the window is, as at rest.
      if (fullScreen || presses > 0) {
        asked = fullScreen;
        return {Phase::settled, {}};
      }
      // Never given full screen, or given the state without the screen: asked (again).
      return beginChange(true, false, look, nowMs);
    }

    case Phase::settled: {
      // The state may have been changed from outside, by the manager's own key say: a
      // press goes to the other state of what the window really is.
      if (presses == 0) return {Phase::settled, {}};
      bool really = isFullScreen(look);
      bool wanted = afterPresses(really, presses);
      presses = 0;
      // Taken out of full screen by the manager, the window is where the user found it;
      // made full screen by us and no longer covering a screen that has grown, it is not.
      // Nor is a place the program put the window at, or was putting it at.
      bool putThereByUs = sameFrame(frameOf(look), leftAt);
      // Nor is a window the manager says is full screen, wherever it shows it.
      bool windowIsTheUsers = (!asked || keptByManagerOrToolkit(look)) && !putThereByUs && !really &&
                              !coversScreen(look) && !look.fullScreenState;
      // Full screen entered from outside: the geometry from before it is the manager's,
      // and so is where the window goes back to.
      bool managerPlaces = really && !asked;
      asked = really;
      if (wanted == really) return {Phase::settled, {}};
      if (windowIsTheUsers) window = frameOf(look);
      return beginChange(wanted, managerPlaces, look, nowMs);
    }

    case Phase::unsure: {
      // What the window is, is known once it holds still; the presses wait for that, and
      // go to the other state of what was asked, so that a burst keeps its parity. A
      // request lost while the window moved is asked again, and a window that came out
      // of full screen is checked as any restore is.
      bool known = nowMs - unchangedSinceMs >= quietAfterGivingUpMs;
      if (!known && nowMs - changeStartMs < changeTimeoutMs) return {Phase::unsure, {}};
      bool wanted = afterPresses(asked, presses);
      presses = 0;
      asked = wanted;
      if (isFullScreen(look) != wanted) return beginChange(wanted, false, look, nowMs);
      return {wanted ? Phase::settled : Phase::landing, {}};
    }

    case Phase::asking:
      // Refused outright (a browser, unless the user asked): the change is over, and a
      // look tells what the window is.
      if (look.fullScreenRefused) return {Phase::settled, {}};
      // Where the program covers the screen itself, what it asked was a place.
      if (inStateAsked(look)) return {keptByManagerOrToolkit(look) ? Phase::landing : Phase::placing, {}};
      // Given the state but not the screen (awesome, taking the state asked before the
      // map, puts its title bar above the window): asked again once the window holds
      // still, each time it holds still elsewhere, until the change's 3 s are up.
      if (asked && keptByManagerOrToolkit(look) && look.fullScreenState && !sameLook(look, beforeRequest) &&
          nowMs - unchangedSinceMs >= windowQuietMs && nowMs - changeStartMs < changeTimeoutMs) {
        beforeRequest = look;
        requestMs = nowMs;
        return {Phase::asking, {WindowRequest::Kind::enterFullScreen, 0, 0, 0, 0}};
      }
      // Placed as asked, yet not in the state asked: the screen changed size under the
      // change. It is over, and a look tells what the window now is, however late the
      // program comes to see it.
      if (!keptByManagerOrToolkit(look) && sameFrame(frameOf(look), request)) return {Phase::settled, {}};
      return keepWaiting(nowMs);

    case Phase::handingBack:
      // Out of full screen and at rest: where the manager put the window is its place.
      if (!inStateAsked(look) || !restored(look, nowMs)) return keepWaiting(nowMs);
      return {Phase::settled, {}};

    case Phase::landing:
      // In the state asked once and out of it again: changed from outside.
      if (!inStateAsked(look)) return {Phase::settled, {}};
      if (!restored(look, nowMs)) return keepWaiting(nowMs);
      // Full screen kept as a state is where the manager or toolkit puts it. A window
      // off its place is asked there.
      if (onTarget(look) || (asked && keptByManagerOrToolkit(look))) return {Phase::settled, {}};
      return place(Phase::placing, offsetAsMisread(target(look)), look, nowMs);

    case Phase::placing:
      return endOfPlacement(followPlacement(look, nowMs, true), look);

    case Phase::correcting:
      return endOfPlacement(followPlacement(look, nowMs, false), look);
  }
  return {phase_, {}};
}

// A window asked to its place. Where a request may be read another way (with or without
// the X border, as the client's corner rather than the frame's), it is asked once more,
// offset by what was missed: a manager that puts the client where the frame was asked
// does not move a client already there at all. Where the window is after that is the
// manager's choice, a tile say, and is not fought. The offset that came right is the one
// asked with from then on.
WindowState::Step WindowState::followPlacement(const WindowLook& look, long long nowMs, bool mayCorrect) {
  if (!inStateAsked(look)) return {Phase::settled, {}};
  // Sized as neither the program asked nor it was before: the user has taken the window
  // over, however soon after the request the program looks. (A manager may put a window
  // back at another size of its own: i3 takes its border off a floating one.)
  if (!ofSize(look, request.width, request.height) && !ofSize(look, beforeRequest.width, beforeRequest.height))
    return {Phase::settled, {}};
  if (!answered(look, nowMs)) return keepWaiting(nowMs);
  Frame wanted = target(look);
  if (onTarget(look)) {
    misread = {request.x - wanted.x, request.y - wanted.y};
    return {Phase::settled, {}};
  }
  // The correction taken just as asked: the manager reads requests as they are, and the
  // first miss was its own for a window it resized (jwm keeps one inside its work area),
  // which a plain move to the place is not. The place is asked once more.
  Frame at = frameOf(look);
  if (!mayCorrect && at.x == request.x && at.y == request.y && (at.x != wanted.x || at.y != wanted.y))
    return place(Phase::correcting, {wanted.x, wanted.y, wanted.width, wanted.height}, look, nowMs);
  if (!mayCorrect || !look.placementMayMiss || (asked && keptByManagerOrToolkit(look))) return {Phase::settled, {}};
  // Sized as asked with the client left where it was: the position was dropped, not
  // misread (icewm, asked to place a window it never saw windowed), and is asked again.
  bool clientStayed = look.clientX == beforeRequest.clientX && look.clientY == beforeRequest.clientY;
  if (clientStayed && !sameFrame(frameOf(beforeRequest), frameOf(look)))
    return place(Phase::correcting, request, look, nowMs);
  return place(Phase::correcting,
               {request.x + wanted.x - at.x, request.y + wanted.y - at.y, wanted.width, wanted.height}, look, nowMs);
}

// Where a placement ends, at the size asked, is the program's doing, not the user's.
WindowState::Step WindowState::endOfPlacement(Step step, const WindowLook& look) {
  bool over = step.next == Phase::settled || step.next == Phase::unsure;
  if (over && ofSize(look, request.width, request.height)) leftAt = frameOf(look);
  return step;
}

// A manager or toolkit that keeps full screen also restores the window; the result is
// checked, unless where it restores is the place.
WindowState::Step WindowState::beginChange(bool fullScreen, bool managerPlaces, const WindowLook& look,
                                           long long nowMs) {
  asked = fullScreen;
  changeStartMs = requestMs = unchangedSinceMs = nowMs;
  beforeRequest = look;
  Phase next = managerPlaces ? Phase::handingBack : Phase::asking;
  if (keptByManagerOrToolkit(look)) {
    auto kind = fullScreen ? WindowRequest::Kind::enterFullScreen : WindowRequest::Kind::leaveFullScreen;
    return {next, {kind, 0, 0, 0, 0}};
  }
  return place(next, offsetAsMisread(target(look)), look, nowMs);
}

// A window that has held still in another state was overruled, from outside or by the
// manager: what it is now is known. One still moving may yet carry the request out. A
// press waits for a change only so long, but for a moving window until it holds still or
// the change's own time is up: a slow machine's first look in a while shows a change
// just made, however long ago the window really settled.
WindowState::Step WindowState::keepWaiting(long long nowMs) {
  long long elapsed = nowMs - changeStartMs;
  if (elapsed < (presses > 0 ? pressWaitsForChangeMs : changeTimeoutMs)) return {phase_, {}};
  if (nowMs - unchangedSinceMs >= windowQuietMs) return {Phase::settled, {}};
  if (elapsed < changeTimeoutMs) return {phase_, {}};
  changeStartMs = nowMs;  // from now, the time the window is given to hold still
  return {Phase::unsure, {}};
}

WindowState::Step WindowState::place(Phase next, Frame frame, const WindowLook& look, long long nowMs) {
  request = frame;
  beforeRequest = look;
  requestMs = nowMs;
  return {next, {WindowRequest::Kind::place, frame.x, frame.y, frame.width, frame.height}};
}

WindowState::Frame WindowState::frameOf(const WindowLook& look) {
  return {look.clientX - look.decorationLeft, look.clientY - look.decorationTop, look.width, look.height};
}

bool WindowState::sameFrame(Frame a, Frame b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

WindowState::Frame WindowState::offsetAsMisread(Frame frame) const {
  return {frame.x + misread.x, frame.y + misread.y, frame.width, frame.height};
}

// Where the frame should be and how large the client area, for the state asked.
WindowState::Frame WindowState::target(const WindowLook& look) const {
  if (asked) return {-look.decorationLeft, -look.decorationTop, look.screenWidth, look.screenHeight};
  return window;
}

bool WindowState::onTarget(const WindowLook& look) const { return sameFrame(frameOf(look), target(look)); }

bool WindowState::inStateAsked(const WindowLook& look) const {
  if (keptByManagerOrToolkit(look)) return asked ? isFullScreen(look) : !look.fullScreenState;
  // Without a manager's word, a window of the screen's size has gone full screen, even
  // if not yet in place.
  if (asked) return look.width == look.screenWidth && look.height == look.screenHeight;
  return !coversScreen(look);
}

// Where the manager put the window, in or out of full screen, is its answer once the
// window has stopped moving and the window system has said nothing more of it for a
// while; a request it leaves unanswered is given a while longer. A window on its place
// may yet be framed anew (metacity frames a window that was mapped full screen only as it
// leaves), so even there the window must hold still.
bool WindowState::restored(const WindowLook& look, long long nowMs) const {
  if (asked && keptByManagerOrToolkit(look)) return true;
  if (sameLook(look, beforeRequest)) return nowMs - requestMs >= unansweredRequestMs;
  return nowMs - unchangedSinceMs >= windowQuietMs;
}

// A position request is answered once the window is on its place, or has made the one
// move of a manager that answers in one move, or as any restore is.
bool WindowState::answered(const WindowLook& look, long long nowMs) const {
  // That one move moves the client: a size taken first (a window that goes back to its
  // place from a restore at another size) is not it.
  bool moved = look.clientX != beforeRequest.clientX || look.clientY != beforeRequest.clientY;
  return onTarget(look) || (look.placedOnlyAtMap && moved) || restored(look, nowMs);
}
