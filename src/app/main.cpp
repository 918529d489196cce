// tumble: three translucent textured squares turning about the (1, 1, 1) diagonal.
//
// Keys:
//   F11  toggle between full screen and a 640x480 window
//   Esc  quit
#include "app/command_line.h"
#include "app/demo_app.h"
#include "app/window_system.h"

#include "app/glut.h"

DemoApp* theApp;
float frameIntervalMs = 5.0f;

void createApp() {
  theApp = new DemoApp;
  theApp->init();
}

void onDisplay() { theApp->display(); }
void onReshape(int width, int height) { theApp->reshape(width, height); }
void onKeyboard(unsigned char key, int x, int y) { theApp->keyboard(key, x, y); }
void onSpecial(int key, int x, int y) { theApp->special(key, x, y); }
// Mouse buttons and pointer motion, with or without a button, change nothing.
void onIgnoredEvent(int, int, int, int) {}
void onIgnoredEvent(int, int) {}

// Draws a frame, then re-arms: the period is the interval plus the drawing time.
void onTimer(int value) {
  theApp->tick();
  glutTimerFunc(static_cast<unsigned int>(frameIntervalMs), onTimer, value);
}

int main(int argc, char** argv) {
  // Answered before the toolkit starts, which would open a display first.
  switch (programAction(argc, argv)) {
    case ProgramAction::showHelp:
      printUsage(stdout);
      return 0;
    case ProgramAction::showVersion:
      printVersion(stdout);
      return 0;
    case ProgramAction::run:
      break;
  }

  beforeToolkitInit();
  glutInit(&argc, argv);
  createApp();

  glutDisplayFunc(onDisplay);
  glutReshapeFunc(onReshape);
  glutMouseFunc(onIgnoredEvent);
  glutKeyboardFunc(onKeyboard);
  glutSpecialFunc(onSpecial);
  glutPassiveMotionFunc(onIgnoredEvent);
  glutMotionFunc(onIgnoredEvent);

  glutTimerFunc(static_cast<unsigned int>(frameIntervalMs), onTimer, 0);
  glutMainLoop();
  return 0;
}
