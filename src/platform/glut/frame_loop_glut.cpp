// Frames from a GLUT timer, for every desktop platform: each one re-arms it after
// drawing, so the period is the interval plus the drawing time.
#include "app/frame_loop.h"

#include "app/glut.h"

#include <cstdlib>

namespace {

// The timer's interval: it is re-armed after each frame, so frames come at most this
// often plus the drawing time.
constexpr unsigned int kFrameIntervalMs = 5;

void (*frameFunc)();

// Whether anything of the window can be seen, as the window system last said: an icon,
// an unmapped window or one wholly covered shows nothing, so no frame is drawn for it.
// The timer keeps its pace, so the first frame after the window shows again comes within
// one interval.
bool windowSeen = true;

void onWindowStatus(int status) { windowSeen = status != GLUT_HIDDEN && status != GLUT_FULLY_COVERED; }

void onTimer(int value) {
  if (windowSeen) frameFunc();
  glutTimerFunc(kFrameIntervalMs, onTimer, value);
}

}  // namespace

void runFrameLoop(void (*frame)()) {
  frameFunc = frame;
  glutWindowStatusFunc(onWindowStatus);
  glutTimerFunc(kFrameIntervalMs, onTimer, 0);
  glutMainLoop();
}

void endProgram(int status) { std::exit(status); }
