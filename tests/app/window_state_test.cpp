// The window state's transitions, as a table: in each situation, what the window is seen
// to do after what was pressed, and the phase and request that follow.
#include "app/window_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int screenWidth = 1280, screenHeight = 1024;
constexpr int decorationLeft = 2, decorationTop = 20;  // a title bar and a thin border

// A window whose frame is at x, y under a manager that keeps full screen.
WindowLook managed(int x, int y, int width = 640, int height = 480) {
  return {x + decorationLeft, y + decorationTop, width, height, decorationLeft, decorationTop,
          screenWidth, screenHeight, FullScreenBy::manager, false, true, false, false, 0, false, true, false, false};
}
WindowLook managedFullScreen() {
  return {0, 0, screenWidth, screenHeight, 0, 0, screenWidth, screenHeight, FullScreenBy::manager, true, true, false, false, 0, false, true, false, false};
}
// The client area at x, y in a frame of left, top, under a manager that keeps full screen.
WindowLook atClient(int x, int y, int width, int height, int left, int top) {
  return {x, y, width, height, left, top, screenWidth, screenHeight, FullScreenBy::manager, false, true, false, false, 0, false, true, false, false};
}
// awesome's full screen taken from the state asked before the map: its title bar above
// the window, the window pushed down by it.
WindowLook titledFullScreen() {
  WindowLook look = atClient(0, 21, screenWidth, screenHeight, 0, 21);
  look.fullScreenState = true;
  return look;
}
// weston, which places a window only as it maps it again: the one move it makes then is
// its answer.
WindowLook weston(int x, int y, int width = 640, int height = 480) {
  WindowLook look = managed(x, y, width, height);
  look.placedOnlyAtMap = true;
  return look;
}
// The client area at x, y where the program covers the screen itself (no manager, or twm).
WindowLook uncovered(int x, int y, int width, int height, int left = 0, int top = 0) {
  return {x, y, width, height, left, top, screenWidth, screenHeight, FullScreenBy::program, false, true, false, false, 0, false, true, false, false};
}
// The same client area in a frame of another size: the frame's corner moves.
WindowLook framed(WindowLook look, int left, int top) {
  look.decorationLeft = left;
  look.decorationTop = top;
  return look;
}
WindowLook onScreen(WindowLook look, int width, int height) {
  look.screenWidth = width;
  look.screenHeight = height;
  return look;
}
// The same look, once the window system has said `events` times that the window changed.
WindowLook heard(WindowLook look, unsigned long events) {
  look.windowEvents = events;
  return look;
}
// A toolkit that keeps full screen and places the frame's corner exactly (freeglut on Win32).
WindowLook toolkit(int x, int y, bool fullScreen = false) {
  if (fullScreen)
    return {0, 0, screenWidth, screenHeight, 0, 0, screenWidth, screenHeight, FullScreenBy::toolkit, true, false, false, false, 0, false, true, false, false};
  return {x + 8, y + 31, 640, 480, 8, 31, screenWidth, screenHeight, FullScreenBy::toolkit, false, false, false, false, 0, false, true, false, false};
}

// A page's canvas in a browser, which keeps full screen and is asked for it, but grants
// it only in answer to a key or a click: the page places the canvas, at its corner.
WindowLook page(bool fullScreen = false) {
  if (fullScreen)
    return {0, 0, screenWidth, screenHeight, 0, 0, screenWidth, screenHeight, FullScreenBy::manager, true, false, false, false, 0, false, true, false, false};
  return {0, 0, 1280, 900, 0, 0, screenWidth, screenHeight, FullScreenBy::manager, false, false, false, false, 0, false, true, false, false};
}

// The page's canvas as the web build sees it: full screen is granted only in answer to
// the user, so there is no manager's taking the window in to wait for.
WindowLook webPage(bool fullScreen = false) {
  WindowLook look = page(fullScreen);
  look.fullScreenOnlyForTheUser = true;
  return look;
}

// The same look from a window system that has said no to full screen.
WindowLook refused(WindowLook look) {
  look.fullScreenRefused = true;
  return look;
}

using Kind = WindowRequest::Kind;
const WindowRequest nothing{Kind::none, 0, 0, 0, 0};
const WindowRequest enter{Kind::enterFullScreen, 0, 0, 0, 0};
const WindowRequest leave{Kind::leaveFullScreen, 0, 0, 0, 0};
WindowRequest place(int x, int y, int width = 640, int height = 480) {
  return {Kind::place, x, y, width, height};
}

// One transition: `afterMs` after the previous row (or the start) and after `presses`
// F11 presses, the window is seen once as `look`; then the phase is `next`, the request
// made is `request`, and `awaits` says whether a request is out that the window has not
// answered yet, so that a frame is drawn for a manager that answers only with one. Each
// row is one look, so the times are how long each manager is given.
struct Seen {
  long long afterMs;
  int presses;
  WindowLook look;
  Phase next;
  WindowRequest request;
  bool awaits;
};
constexpr bool awaits = true, noAnswerDue = false;

struct Situation {
  const char* name;
  std::vector<Seen> transitions;
};

std::ostream& operator<<(std::ostream& out, const Situation& situation) { return out << situation.name; }

const char* name(Phase phase) {
  switch (phase) {
    case Phase::starting:
      return "starting";
    case Phase::settled:
      return "settled";
    case Phase::unsure:
      return "unsure";
    case Phase::asking:
      return "asking";
    case Phase::handingBack:
      return "handingBack";
    case Phase::landing:
      return "landing";
    case Phase::placing:
      return "placing";
    case Phase::correcting:
      return "correcting";
  }
  return "?";
}

// How long the program gives the window at each turn, as the rows spell it out.
static_assert(windowQuietMs == 250 && unansweredRequestMs == 1000 && pressWaitsForChangeMs == 500 &&
                  changeTimeoutMs == 3000 && quietAfterGivingUpMs == 500,
              "the rows below give the window these times");

const WindowLook createdUnderAManager = managed(100, 100);
// Start, full screen reached, and F11: the manager is asked to leave it.
const Seen startFullScreen[] = {
    {10, 0, createdUnderAManager, Phase::starting, nothing, noAnswerDue},
    {250, 0, createdUnderAManager, Phase::asking, enter, awaits},
    {10, 0, managedFullScreen(), Phase::settled, nothing, noAnswerDue},
    {10, 1, managedFullScreen(), Phase::asking, leave, awaits},
};
std::vector<Seen> afterLeaving(std::vector<Seen> rest) {
  std::vector<Seen> all(std::begin(startFullScreen), std::end(startFullScreen));
  all.insert(all.end(), rest.begin(), rest.end());
  return all;
}

const Situation situations[] = {
    {"a manager that keeps full screen is asked for it at start",
     {{10, 0, createdUnderAManager, Phase::starting, nothing, noAnswerDue},
      {250, 0, createdUnderAManager, Phase::asking, enter, awaits}}},
    {"with no manager the program covers the screen itself at start",
     {{10, 0, uncovered(100, 100, 640, 480), Phase::asking, place(0, 0, screenWidth, screenHeight), awaits}}},
    {"mapped full screen and seen so at the first look: nothing is asked",
     {{10, 0, managedFullScreen(), Phase::starting, nothing, noAnswerDue},
      // The manager may yet frame or move it: it is known once it holds still.
      {250, 0, managedFullScreen(), Phase::settled, nothing, noAnswerDue}}},
    {"awesome takes the state asked before the map and puts its title bar above the window: asked again once "
     "it holds still, and left be if that changes nothing",
     {{10, 0, managedFullScreen(), Phase::starting, nothing, noAnswerDue},
      {10, 0, titledFullScreen(), Phase::starting, nothing, noAnswerDue},
      {250, 0, titledFullScreen(), Phase::asking, enter, awaits},
      {10, 0, managedFullScreen(), Phase::settled, nothing, noAnswerDue},
      {10, 1, managedFullScreen(), Phase::asking, leave, awaits},
      {10, 0, managed(100, 100), Phase::landing, nothing, noAnswerDue},
      {250, 0, managed(100, 100), Phase::settled, nothing, noAnswerDue},
      {10, 1, managed(100, 100), Phase::asking, enter, awaits},
      {10, 0, titledFullScreen(), Phase::asking, nothing, noAnswerDue},
      {250, 0, titledFullScreen(), Phase::asking, enter, awaits},
      {10, 0, titledFullScreen(), Phase::asking, nothing, awaits},
      {2740, 0, titledFullScreen(), Phase::settled, nothing, noAnswerDue}}},
    {"F11 while awesome's title bar is above the window it gave the state: the press leaves full screen",
     {{10, 0, managedFullScreen(), Phase::starting, nothing, noAnswerDue},
      {10, 1, titledFullScreen(), Phase::starting, nothing, noAnswerDue},
      {250, 0, titledFullScreen(), Phase::asking, leave, awaits},
      {10, 0, atClient(0, 21, screenWidth, screenHeight - 21, 0, 21), Phase::landing, nothing, noAnswerDue},
      {250, 0, atClient(0, 21, screenWidth, screenHeight - 21, 0, 21), Phase::placing, place(100, 100), awaits},
      {10, 0, atClient(100, 121, 640, 480, 0, 21), Phase::settled, nothing, noAnswerDue}}},
    {"two presses there keep full screen, and finish it",
     {{10, 0, titledFullScreen(), Phase::starting, nothing, noAnswerDue},
      {250, 2, titledFullScreen(), Phase::asking, enter, awaits},
      {10, 0, managedFullScreen(), Phase::settled, nothing, noAnswerDue}}},
    {"full screen left from outside as soon as the manager gave it: left so, and F11 enters it again",
     {{10, 0, managedFullScreen(), Phase::starting, nothing, noAnswerDue},
      {10, 0, managed(100, 100), Phase::settled, nothing, noAnswerDue},
      {10, 1, managed(100, 100), Phase::asking, enter, awaits}}},
    {"full screen left from outside at once, and given back at the screen's size it was created at: placed",
     {{10, 0, managedFullScreen(), Phase::starting, nothing, noAnswerDue},
      {10, 0, atClient(0, 0, screenWidth, screenHeight, 0, 0), Phase::placing, place(100, 100), awaits},
      {10, 0, managed(100, 100), Phase::settled, nothing, noAnswerDue}}},
    {"weston given its place back from a restore at the screen's size: the size taken first is not its answer",
     afterLeaving({{10, 0, weston(-32, -32, screenWidth, screenHeight), Phase::landing, nothing, noAnswerDue},
                   {250, 0, weston(-32, -32, screenWidth, screenHeight), Phase::placing, place(100, 100), awaits},
                   {10, 0, heard(weston(-32, -32), 5), Phase::placing, nothing, noAnswerDue},
                   {10, 0, heard(weston(68, 68), 6), Phase::correcting, place(132, 132), awaits},
                   {10, 0, heard(weston(100, 100), 12), Phase::settled, nothing, noAnswerDue}})},
    {"icewm drops the position of the first request for a window it never saw windowed: asked the same again",
     afterLeaving({{10, 0, atClient(0, 0, screenWidth, screenHeight, 0, 0), Phase::landing, nothing, noAnswerDue},
                   {250, 0, atClient(0, 0, screenWidth, screenHeight, 0, 0), Phase::placing, place(100, 100), awaits},
                   {10, 0, atClient(0, 0, 640, 480, 5, 24), Phase::placing, nothing, noAnswerDue},
                   {250, 0, atClient(0, 0, 640, 480, 5, 24), Phase::correcting, place(100, 100), awaits},
                   {10, 0, atClient(105, 124, 640, 480, 5, 24), Phase::settled, nothing, noAnswerDue}})},
    {"mapped covering the screen with no manager: nothing is asked, and F11 leaves it",
     {{10, 0, uncovered(0, 0, screenWidth, screenHeight), Phase::settled, nothing, noAnswerDue},
      {10, 1, uncovered(0, 0, screenWidth, screenHeight), Phase::asking, place(100, 100), awaits}}},
    {"a slow machine looks late, after full screen was left from outside: the press waits for the window to hold "
     "still, then goes to the other state of what it is",
     {{10, 0, createdUnderAManager, Phase::starting, nothing, noAnswerDue},
      // Its first frame took 1.5 s; meanwhile the manager made the window full screen and
      // the user took it out again, and pressed F11.
      {1500, 1, managed(101, 120), Phase::starting, nothing, noAnswerDue},
      {250, 0, managed(101, 120), Phase::asking, enter, awaits}}},
    {"openbox, fluxbox, xfwm4 and floating i3 restore the window exactly: left alone once it holds still",
     afterLeaving({{10, 0, managed(100, 100), Phase::landing, nothing, noAnswerDue},
                   {250, 0, managed(100, 100), Phase::settled, nothing, noAnswerDue}})},
    {"metacity frames a window mapped full screen only as it leaves: placed once framed",
     // The client at 100,100: no frame around it at first, then a title 37 px high.
     afterLeaving({{10, 0, framed(managed(98, 80), 0, 0), Phase::landing, nothing, noAnswerDue},
                   {10, 0, framed(managed(98, 80), 0, 37), Phase::landing, nothing, noAnswerDue},
                   {250, 0, framed(managed(98, 80), 0, 37), Phase::placing, place(100, 100), awaits},
                   {10, 0, framed(managed(98, 117), 0, 37), Phase::settled, nothing, noAnswerDue}})},
    {"a manager that restores elsewhere and takes the request as the frame's corner",
     afterLeaving({{10, 0, managed(74, 95), Phase::landing, nothing, noAnswerDue},
                   {250, 0, managed(74, 95), Phase::placing, place(100, 100), awaits},
                   {10, 0, managed(100, 100), Phase::settled, nothing, noAnswerDue}})},
    {"a manager that still speaks of the restored window: at rest once it has been quiet, not once it shows the same",
     afterLeaving({{10, 0, heard(managed(74, 95), 1), Phase::landing, nothing, noAnswerDue},
                   // Framed anew where it was: nothing to see, but it is not done.
                   {200, 0, heard(managed(74, 95), 2), Phase::landing, nothing, noAnswerDue},
                   {200, 0, heard(managed(74, 95), 2), Phase::landing, nothing, noAnswerDue},
                   {50, 0, heard(managed(74, 95), 2), Phase::placing, place(100, 100), awaits},
                   {10, 0, heard(managed(100, 100), 3), Phase::settled, nothing, noAnswerDue}})},
    {"i3 puts the client where the frame was asked: asked again, offset by the decoration",
     afterLeaving({{10, 0, managed(98, 80), Phase::landing, nothing, noAnswerDue},
                   {250, 0, managed(98, 80), Phase::placing, place(100, 100), awaits},
                   // The client is already there, so the request does not move it: it is
                   // given a while to be answered.
                   {990, 0, managed(98, 80), Phase::placing, nothing, awaits},
                   {10, 0, managed(98, 80), Phase::correcting, place(102, 120), awaits},
                   {10, 0, managed(100, 100), Phase::settled, nothing, noAnswerDue}})},
    {"jwm keeps a window it resizes inside its work area but takes a move as asked: the correction "
     "taken as asked, the place asked once more",
     afterLeaving({{10, 0, managed(100, 60), Phase::landing, nothing, noAnswerDue},
                   {250, 0, managed(100, 60), Phase::placing, place(100, 100), awaits},
                   // Moved up into the work area: answered once it has been still a while.
                   {10, 0, managed(100, 88), Phase::placing, nothing, noAnswerDue},
                   {250, 0, managed(100, 88), Phase::correcting, place(100, 112), awaits},
                   {10, 0, managed(100, 112), Phase::correcting, nothing, noAnswerDue},
                   {250, 0, managed(100, 112), Phase::correcting, place(100, 100), awaits},
                   {10, 0, managed(100, 100), Phase::settled, nothing, noAnswerDue}})},
    {"i3's tile ignores the request: asked twice, then left there",
     afterLeaving({{10, 0, managed(36, 36), Phase::landing, nothing, noAnswerDue},
                   {250, 0, managed(36, 36), Phase::placing, place(100, 100), awaits},
                   {1000, 0, managed(36, 36), Phase::correcting, place(164, 164), awaits},
                   {1000, 0, managed(36, 36), Phase::settled, nothing, noAnswerDue}})},
    {"weston places the frame 32 px up and left of the request, wherever it restored: corrected once",
     afterLeaving({{10, 0, weston(-32, 0), Phase::landing, nothing, noAnswerDue},
                   {250, 0, weston(-32, 0), Phase::placing, place(100, 100), awaits},
                   // Unmapped and mapped again, not yet placed: no answer yet.
                   {10, 0, heard(weston(-32, 0), 5), Phase::placing, nothing, awaits},
                   // Its one move is the whole answer: corrected on sight.
                   {10, 0, heard(weston(68, 68), 6), Phase::correcting, place(132, 132), awaits},
                   {10, 0, heard(weston(100, 100), 12), Phase::settled, nothing, noAnswerDue}})},
    {"weston the second time: asked at once with the offset that came right the first time",
     afterLeaving({{10, 0, weston(-32, 0), Phase::landing, nothing, noAnswerDue},
                   {250, 0, weston(-32, 0), Phase::placing, place(100, 100), awaits},
                   {10, 0, weston(68, 68), Phase::correcting, place(132, 132), awaits},
                   {10, 0, weston(100, 100), Phase::settled, nothing, noAnswerDue},
                   {10, 1, weston(100, 100), Phase::asking, enter, awaits},
                   {10, 0, managedFullScreen(), Phase::settled, nothing, noAnswerDue},
                   {10, 1, managedFullScreen(), Phase::asking, leave, awaits},
                   // weston restores 32 px up and left of where the window was.
                   {10, 0, weston(68, 68), Phase::landing, nothing, noAnswerDue},
                   {250, 0, weston(68, 68), Phase::placing, place(132, 132), awaits},
                   {10, 0, weston(100, 100), Phase::settled, nothing, noAnswerDue}})},
    {"weston: a press while its miss is being corrected keeps the place the window was going to",
     afterLeaving({{10, 0, weston(-32, 0), Phase::landing, nothing, noAnswerDue},
                   {250, 0, weston(-32, 0), Phase::placing, place(100, 100), awaits},
                   {10, 0, weston(68, 68), Phase::correcting, place(132, 132), awaits},
                   // The press waits as long as a press waits for a change; then, the window held
                   // still elsewhere, the press goes ahead.
                   {10, 1, weston(68, 68), Phase::correcting, nothing, awaits},
                   {250, 0, weston(68, 68), Phase::asking, enter, awaits},
                   {10, 0, managedFullScreen(), Phase::settled, nothing, noAnswerDue},
                   {10, 1, managedFullScreen(), Phase::asking, leave, awaits},
                   {10, 0, weston(68, 68), Phase::landing, nothing, noAnswerDue},
                   {250, 0, weston(68, 68), Phase::placing, place(100, 100), awaits}})},
    {"a press while the window is being placed waits for it a little, and keeps the place",
     afterLeaving({{10, 0, managed(74, 95), Phase::landing, nothing, noAnswerDue},
                   {250, 0, managed(74, 95), Phase::placing, place(100, 100), awaits},
                   {10, 1, managed(74, 95), Phase::placing, nothing, awaits},
                   {230, 0, managed(74, 95), Phase::asking, enter, awaits},
                   {10, 0, managedFullScreen(), Phase::settled, nothing, noAnswerDue},
                   {10, 1, managedFullScreen(), Phase::asking, leave, awaits},
                   {10, 0, managed(74, 95), Phase::landing, nothing, noAnswerDue},
                   {250, 0, managed(74, 95), Phase::placing, place(100, 100), awaits}})},
    {"the toolkit places the frame exactly: one request, whatever it lands on",
     {{10, 0, toolkit(100, 100), Phase::starting, nothing, noAnswerDue},
      {250, 0, toolkit(100, 100), Phase::asking, enter, awaits},
      {10, 0, toolkit(0, 0, true), Phase::settled, nothing, noAnswerDue},
      {10, 1, toolkit(0, 0, true), Phase::asking, leave, awaits},
      {10, 0, toolkit(40, 40), Phase::landing, nothing, noAnswerDue},
      {250, 0, toolkit(40, 40), Phase::placing, place(100, 100), awaits},
      {10, 0, toolkit(110, 100), Phase::placing, nothing, noAnswerDue},
      {250, 0, toolkit(110, 100), Phase::settled, nothing, noAnswerDue}}},
    {"twm reads a position request without its border: framed late, corrected once",
     {{10, 0, uncovered(100, 100, 640, 480), Phase::asking, place(0, 0, screenWidth, screenHeight), awaits},
      // The frame's border (2) and title (27) are known only now.
      {10, 0, uncovered(-2, -2, screenWidth, screenHeight, 2, 29), Phase::placing, nothing, noAnswerDue},
      {250, 0, uncovered(-2, -2, screenWidth, screenHeight, 2, 29), Phase::correcting,
       place(2, 2, screenWidth, screenHeight), awaits},
      {10, 0, uncovered(0, 0, screenWidth, screenHeight, 2, 29), Phase::settled, nothing, noAnswerDue}}},
    {"twm reads a position request without its border: leaving full screen, corrected once",
     {{10, 0, uncovered(100, 100, 640, 480), Phase::asking, place(0, 0, screenWidth, screenHeight), awaits},
      {10, 0, uncovered(2, 29, screenWidth, screenHeight, 2, 29), Phase::placing, nothing, noAnswerDue},
      {250, 0, uncovered(2, 29, screenWidth, screenHeight, 2, 29), Phase::correcting,
       place(-2, -29, screenWidth, screenHeight), awaits},
      {10, 0, uncovered(0, 0, screenWidth, screenHeight, 2, 29), Phase::settled, nothing, noAnswerDue},
      {10, 1, uncovered(0, 0, screenWidth, screenHeight, 2, 29), Phase::asking, place(100, 100), awaits},
      // The frame lands 2 px up and left of the place asked: its border was not counted.
      {10, 0, uncovered(100, 127, 640, 480, 2, 29), Phase::placing, nothing, noAnswerDue},
      {250, 0, uncovered(100, 127, 640, 480, 2, 29), Phase::correcting, place(102, 102), awaits},
      {10, 0, uncovered(102, 129, 640, 480, 2, 29), Phase::settled, nothing, noAnswerDue}}},
    {"full screen left from outside: one press enters it again",
     {{10, 0, createdUnderAManager, Phase::starting, nothing, noAnswerDue},
      {250, 0, createdUnderAManager, Phase::asking, enter, awaits},
      {10, 0, managedFullScreen(), Phase::settled, nothing, noAnswerDue},
      {10, 1, managed(100, 100), Phase::asking, enter, awaits},
      {10, 0, managedFullScreen(), Phase::settled, nothing, noAnswerDue}}},
    {"full screen entered from outside: one press leaves it, to where the manager restores",
     afterLeaving({{10, 0, managed(100, 100), Phase::landing, nothing, noAnswerDue},
                   {250, 0, managed(100, 100), Phase::settled, nothing, noAnswerDue},
                   {10, 1, managedFullScreen(), Phase::handingBack, leave, awaits},
                   {10, 0, managed(300, 200), Phase::handingBack, nothing, noAnswerDue},
                   {250, 0, managed(300, 200), Phase::settled, nothing, noAnswerDue}})},
    {"a window the user sizes while the program places it is left to the user, and comes back so",
     {{10, 0, uncovered(100, 100, 640, 480), Phase::asking, place(0, 0, screenWidth, screenHeight), awaits},
      {10, 0, uncovered(0, 0, screenWidth, screenHeight), Phase::settled, nothing, noAnswerDue},
      {10, 1, uncovered(0, 0, screenWidth, screenHeight), Phase::asking, place(100, 100), awaits},
      // The program looks late: by then the user has dragged a corner.
      {250, 0, uncovered(100, 100, 37, 911), Phase::settled, nothing, noAnswerDue},
      {10, 1, uncovered(100, 100, 500, 400), Phase::asking, place(0, 0, screenWidth, screenHeight), awaits},
      {10, 0, uncovered(0, 0, screenWidth, screenHeight), Phase::settled, nothing, noAnswerDue},
      {10, 1, uncovered(0, 0, screenWidth, screenHeight), Phase::asking, place(100, 100, 500, 400), awaits}}},
    {"a window the user moved and sized comes back there",
     afterLeaving({{10, 0, managed(100, 100), Phase::landing, nothing, noAnswerDue},
                   {250, 0, managed(100, 100), Phase::settled, nothing, noAnswerDue},
                   {10, 1, managed(300, 200, 500, 360), Phase::asking, enter, awaits},
                   {10, 0, managedFullScreen(), Phase::settled, nothing, noAnswerDue},
                   {10, 1, managedFullScreen(), Phase::asking, leave, awaits},
                   {10, 0, managed(40, 40, 500, 360), Phase::landing, nothing, noAnswerDue},
                   {250, 0, managed(40, 40, 500, 360), Phase::placing, place(300, 200, 500, 360), awaits}})},
    {"floating i3 puts the window back without its border's size: sized again",
     afterLeaving({{10, 0, managed(100, 100, 636, 458), Phase::landing, nothing, noAnswerDue},
                   {250, 0, managed(100, 100, 636, 458), Phase::placing, place(100, 100), awaits}})},
    {"presses during a change wait for it, and collapse into the changes the window can follow",
     afterLeaving({{10, 3, managedFullScreen(), Phase::asking, nothing, awaits},
                   {10, 0, managed(100, 100), Phase::landing, nothing, noAnswerDue},
                   // Four presses in all from full screen is full screen: one look settles
                   // the change and begins the next.
                   {250, 0, managed(100, 100), Phase::asking, enter, awaits},
                   // Two presses while that change is under way cancel out.
                   {10, 2, managed(100, 100), Phase::asking, nothing, awaits},
                   {10, 0, managedFullScreen(), Phase::settled, nothing, noAnswerDue}})},
    {"a manager that never carries the request out holds a press only 500 ms",
     {{10, 0, createdUnderAManager, Phase::starting, nothing, noAnswerDue},
      {250, 0, createdUnderAManager, Phase::asking, enter, awaits},
      {480, 1, createdUnderAManager, Phase::asking, nothing, awaits},
      // The window has stayed windowed, so full screen is asked again.
      {20, 0, createdUnderAManager, Phase::asking, enter, awaits}}},
    {"a window that never holds still is given up on, unsure; a press waits for it to hold still, and goes to "
     "the other state of what was asked",
     {{10, 0, createdUnderAManager, Phase::starting, nothing, noAnswerDue},
      {250, 0, createdUnderAManager, Phase::asking, enter, awaits},
      {1500, 0, managed(101, 100), Phase::asking, nothing, noAnswerDue},
      {1500, 0, managed(100, 100), Phase::unsure, nothing, noAnswerDue},
      {10, 1, managed(101, 100), Phase::unsure, nothing, noAnswerDue},
      {490, 0, managed(101, 100), Phase::unsure, nothing, noAnswerDue},
      // Held still 500 ms, windowed, as the press asks: put back on its place.
      {10, 0, managed(101, 100), Phase::placing, place(100, 100), awaits},
      {10, 0, managed(100, 100), Phase::settled, nothing, noAnswerDue}}},
    {"a request lost while the window moved is asked again once the window holds still",
     {{10, 0, createdUnderAManager, Phase::starting, nothing, noAnswerDue},
      {250, 0, createdUnderAManager, Phase::asking, enter, awaits},
      {1500, 0, managed(101, 100), Phase::asking, nothing, noAnswerDue},
      {1500, 0, managed(100, 100), Phase::unsure, nothing, noAnswerDue},
      {500, 0, managed(100, 100), Phase::asking, enter, awaits},
      {10, 0, managedFullScreen(), Phase::settled, nothing, noAnswerDue}}},
    {"a window that never holds still after a change given up on: what was asked is asked again after 3 s",
     {{10, 0, createdUnderAManager, Phase::starting, nothing, noAnswerDue},
      {250, 0, createdUnderAManager, Phase::asking, enter, awaits},
      {1500, 0, managed(101, 100), Phase::asking, nothing, noAnswerDue},
      {1500, 0, managed(100, 100), Phase::unsure, nothing, noAnswerDue},
      {1500, 0, managed(101, 100), Phase::unsure, nothing, noAnswerDue},
      {1500, 0, managed(100, 100), Phase::asking, enter, awaits}}},
    {"a window given up on, unsure, that then holds still full screen as asked: at rest",
     {{10, 0, createdUnderAManager, Phase::starting, nothing, noAnswerDue},
      {250, 0, createdUnderAManager, Phase::asking, enter, awaits},
      {1500, 0, managed(101, 100), Phase::asking, nothing, noAnswerDue},
      {1500, 0, managed(100, 100), Phase::unsure, nothing, noAnswerDue},
      {10, 0, managedFullScreen(), Phase::unsure, nothing, noAnswerDue},
      {500, 0, managedFullScreen(), Phase::settled, nothing, noAnswerDue}}},
    {"full screen entered from outside, and the manager never restores it: at rest once the change's time is up",
     afterLeaving({{10, 0, managed(100, 100), Phase::landing, nothing, noAnswerDue},
                   {250, 0, managed(100, 100), Phase::settled, nothing, noAnswerDue},
                   {10, 1, managedFullScreen(), Phase::handingBack, leave, awaits},
                   {10, 0, managedFullScreen(), Phase::handingBack, nothing, awaits},
                   {2980, 0, managedFullScreen(), Phase::handingBack, nothing, awaits},
                   {10, 0, managedFullScreen(), Phase::settled, nothing, noAnswerDue}})},
    {"full screen again from outside while the window lands from leaving it: left so",
     afterLeaving({{10, 0, managed(100, 100), Phase::landing, nothing, noAnswerDue},
                   {10, 0, managedFullScreen(), Phase::settled, nothing, noAnswerDue}})},
    {"full screen again from outside while the window is being placed: the placement ends there",
     afterLeaving({{10, 0, managed(74, 95), Phase::landing, nothing, noAnswerDue},
                   {250, 0, managed(74, 95), Phase::placing, place(100, 100), awaits},
                   {10, 0, managedFullScreen(), Phase::settled, nothing, noAnswerDue}})},
    {"full screen kept as a state but off the screen's own size (a screen made smaller): the manager's to fit",
     {{10, 0, createdUnderAManager, Phase::starting, nothing, noAnswerDue},
      {250, 0, createdUnderAManager, Phase::asking, enter, awaits},
      {10, 0, onScreen(managedFullScreen(), 1024, 768), Phase::settled, nothing, noAnswerDue},
      {10, 1, onScreen(managedFullScreen(), 1024, 768), Phase::asking, leave, awaits}}},
    {"a browser refuses full screen asked at start, and says so: over at once; the first F11 asks again",
     {{10, 0, page(), Phase::starting, nothing, noAnswerDue},
      {250, 0, page(), Phase::asking, enter, awaits},
      {10, 0, refused(page()), Phase::settled, nothing, noAnswerDue},
      {10, 1, page(), Phase::asking, enter, awaits},
      {10, 0, page(true), Phase::settled, nothing, noAnswerDue}}},
    // Under the page test's pinned clock no time passes at all: a start that waited for
    // the canvas to hold still would wait for ever, and the first frame with it.
    {"the web's page asks full screen at its first look, with no wait for stillness, though the clock stands "
     "still: refused, over at once; the first F11 asks again",
     {{0, 0, webPage(), Phase::asking, enter, awaits},
      {0, 0, refused(webPage()), Phase::settled, nothing, noAnswerDue},
      {0, 1, refused(webPage()), Phase::asking, enter, awaits},
      {0, 0, webPage(true), Phase::settled, nothing, noAnswerDue}}},
    {"an F11 pressed before the web page's first look: it goes to the canvas as it is, windowed, at once",
     {{0, 1, webPage(), Phase::asking, enter, awaits},
      {0, 0, webPage(true), Phase::settled, nothing, noAnswerDue}}},
    {"a full-screen request nobody answers: given up on after 3 s, and the first F11 asks again",
     {{10, 0, page(), Phase::starting, nothing, noAnswerDue},
      {250, 0, page(), Phase::asking, enter, awaits},
      {2990, 0, page(), Phase::asking, nothing, awaits},
      {10, 0, page(), Phase::settled, nothing, noAnswerDue},
      {10, 1, page(), Phase::asking, enter, awaits},
      {10, 0, page(true), Phase::settled, nothing, noAnswerDue},
      // Left, the canvas is where it was when full screen was entered: nothing to place.
      {10, 1, page(true), Phase::asking, leave, awaits},
      {10, 0, page(), Phase::landing, nothing, noAnswerDue},
      {250, 0, page(), Phase::settled, nothing, noAnswerDue}}},
    {"with no manager a screen made larger is covered anew, and left for the created window",
     {{10, 0, uncovered(100, 100, 640, 480), Phase::asking, place(0, 0, screenWidth, screenHeight), awaits},
      {10, 0, uncovered(0, 0, screenWidth, screenHeight), Phase::settled, nothing, noAnswerDue},
      {10, 1, onScreen(uncovered(0, 0, screenWidth, screenHeight), 1920, 1200), Phase::asking,
       place(0, 0, 1920, 1200), awaits},
      {10, 0, onScreen(uncovered(0, 0, 1920, 1200), 1920, 1200), Phase::settled, nothing, noAnswerDue},
      {10, 1, onScreen(uncovered(0, 0, 1920, 1200), 1920, 1200), Phase::asking, place(100, 100), awaits}}},
};

class TransitionTest : public ::testing::TestWithParam<Situation> {};

TEST_P(TransitionTest, EachLookLeadsToThePhaseAndRequestOfItsRow) {
  WindowState state;
  long long now = 1000;
  state.start(100, 100, 640, 480, now);
  int row = 0;
  for (const Seen& seen : GetParam().transitions) {
    ++row;
    for (int i = 0; i < seen.presses; ++i) state.toggle();
    now += seen.afterMs;
    WindowRequest request = state.update(seen.look, now);
    SCOPED_TRACE("row " + std::to_string(row) + ", " + std::to_string(now - 1000) + " ms from the start");
    EXPECT_STREQ(name(state.phase()), name(seen.next));
    EXPECT_EQ(request.kind, seen.request.kind);
    EXPECT_EQ(state.awaitsAnswer(), seen.awaits);
    if (request.kind == Kind::place) {
      EXPECT_EQ(request.x, seen.request.x);
      EXPECT_EQ(request.y, seen.request.y);
      EXPECT_EQ(request.width, seen.request.width);
      EXPECT_EQ(request.height, seen.request.height);
    }
    EXPECT_EQ(state.busy(), seen.next != Phase::settled) << "only a settled window needs no looks";
  }
}

INSTANTIATE_TEST_SUITE_P(Situations, TransitionTest, ::testing::ValuesIn(situations),
                         [](const ::testing::TestParamInfo<Situation>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

// The program looks late, after a stall of its own: by then the window has been placed
// as asked, but the screen has grown meanwhile, and a press waits. The change is over
// however long it seemed, so the press goes by what the window is: it covers the new screen.
// A look the window system could not read tells nothing, whatever its fields say.
TEST(WindowStateTimingTest, ALookNotSeenChangesNothing) {
  WindowState state;
  state.start(100, 100, 640, 480, 1000);
  state.toggle();
  EXPECT_EQ(state.update(WindowLook{}, 2000).kind, Kind::none);
  EXPECT_EQ(state.phase(), Phase::starting);
  EXPECT_EQ(state.update(WindowLook{}, 9000).kind, Kind::none);
  EXPECT_EQ(state.phase(), Phase::starting);
}

TEST(WindowStateTimingTest, APlaceCarriedOutSeenLateOnAGrownScreenIsOverAndAPressCoversTheScreen) {
  WindowState state;
  long long now = 1000;
  state.start(100, 100, 640, 480, now);
  WindowRequest request = state.update(uncovered(100, 100, 640, 480), now += 10);
  EXPECT_EQ(request.kind, Kind::place);
  state.toggle();
  now += 4 * pressWaitsForChangeMs;
  request = state.update(onScreen(uncovered(0, 0, screenWidth, screenHeight), 1920, 1200), now);
  EXPECT_EQ(request.kind, Kind::place);
  EXPECT_EQ(request.x, 0);
  EXPECT_EQ(request.y, 0);
  EXPECT_EQ(request.width, 1920);
  EXPECT_EQ(request.height, 1200);
}

}  // namespace
