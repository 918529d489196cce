// The window's full-screen state as a machine of named phases: what the user wants,
// where the window goes back to, and what to ask of the window system next, decided
// from looks at the window alone.
#pragma once

#include "app/window_system.h"

// What to ask of the window system after a look.
struct WindowRequest {
  enum class Kind { none, enterFullScreen, leaveFullScreen, place } kind;
  int x, y;  // place: the frame's corner, as the position request is made
  int width, height;
};

enum class Phase {
  starting,     // just created, to go full screen
  settled,      // at rest in the state asked or one set from outside; a look tells which
  unsure,       // a change was given up on while the window still moved: once it holds
                // still, a look tells whether it landed
  asking,       // a state is asked for, and the window not yet seen in it
  handingBack,  // asked out of a full screen set from outside: the manager's restore is the place
  landing,      // seen in the state asked, not yet at rest; no position asked yet
  placing,      // asked to its place once, not yet at rest there
  correcting,   // asked once more, offset by how the request was misread; where it lands is final
};

class WindowState {
 public:
  // The window has just been created at this frame position and client size; the
  // program starts full screen. Plain numbers, from the program's defaults or a user's.
  void start(int x, int y, int width, int height, long long nowMs);
  void toggle();  // F11
  // Whether update() needs a look: a change is under way or not yet known to be over, or a
  // key is waiting. An idle window is not looked at, so a drawn frame costs no round trip
  // to the window system.
  bool busy() const;
  WindowRequest update(const WindowLook& look, long long nowMs);
  // A request is out and the window has not changed since: a manager may show its answer
  // only with the window's next frame (weston places a window it maps again once that
  // window is drawn, and nothing tells the program when weston is ready for it).
  bool awaitsAnswer() const;
  Phase phase() const { return phase_; }

  // The most phase changes one look can make: a change under way ends, the presses that
  // waited for it are taken, and the change they ask for is begun.
  static constexpr int phaseChangesPerLook = 3;

 private:
  struct Step {
    Phase next;
    WindowRequest request;
  };
  struct Frame {
    int x, y, width, height;  // frame origin, client size
  };
  Step step(const WindowLook& look, long long nowMs);
  Step followPlacement(const WindowLook& look, long long nowMs, bool mayCorrect);
  Step endOfPlacement(Step step, const WindowLook& look);
  Step beginChange(bool fullScreen, bool managerPlaces, const WindowLook& look, long long nowMs);
  Step keepWaiting(long long nowMs);
  Step place(Phase next, Frame frame, const WindowLook& look, long long nowMs);
  static Frame frameOf(const WindowLook& look);
  static bool sameFrame(Frame a, Frame b);
  Frame target(const WindowLook& look) const;
  Frame offsetAsMisread(Frame frame) const;
  bool onTarget(const WindowLook& look) const;
  bool inStateAsked(const WindowLook& look) const;
  bool restored(const WindowLook& look, long long nowMs) const;
  bool answered(const WindowLook& look, long long nowMs) const;

  Phase phase_;
  bool asked;    // the state last asked for; at rest, also the one the user wants
  int presses;   // F11 presses not yet taken into account
  Frame window;  // frame origin, decoration included, and client size to go back to
  // Where the program's last change left the window: the window there is not the user's
  // to go back to, since the program put it there, or was putting it there.
  Frame leftAt;

  // How the window system misreads a position request: the offset that made the last
  // one come right, which the next one is asked with.
  struct Offset {
    int x, y;
  } misread;

  // When the change under way began (in unsure, when the window was given up on).
  long long changeStartMs;
  Frame request;             // the last place asked for
  WindowLook beforeRequest;  // the look when the last request was made, and when
  long long requestMs;

  WindowLook previous;  // the last look, and since when it has not changed
  long long unchangedSinceMs;
};

// Whether the window covers the whole screen, as a full-screen window does.
bool coversScreen(const WindowLook& look);

// How long a change may take while a press waits, before the next one is asked regardless.
constexpr long long pressWaitsForChangeMs = 500;
// How long a change is followed at all; a window that has not landed by then is left be.
constexpr long long changeTimeoutMs = 3000;
// A window that has not moved, and that the window system has said nothing of, for this
// long has come to rest where the manager put it.
constexpr long long windowQuietMs = 250;
// A position request that has not moved the window by then was answered where it stands.
constexpr long long unansweredRequestMs = 1000;
// After a change given up on, how long a look must hold still before it tells the real state.
constexpr long long quietAfterGivingUpMs = 2 * windowQuietMs;
