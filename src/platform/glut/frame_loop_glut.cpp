// Frames from a GLUT timer, for every desktop platform: each one re-arms it after
// drawing, so the period is the interval plus the drawing time.
#include "app/frame_loop.h"
#include "app/program_end.h"

#include "app/glut.h"

#include <cstdlib>

float frameIntervalMs = 5.0f;

namespace {

void (*frameFunc)();

void onTimer(int value) {
  frameFunc();
  glutTimerFunc(static_cast<unsigned int>(frameIntervalMs), onTimer, value);
}

}  // namespace

void runFrameLoop(void (*frame)()) {
  frameFunc = frame;
  glutTimerFunc(static_cast<unsigned int>(frameIntervalMs), onTimer, 0);
  glutMainLoop();
}

void endProgram(int status) { std::exit(status); }
