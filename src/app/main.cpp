// tumble: three translucent textured squares turning about the (1, 1, 1) diagonal.
//
// Keys:
//   F11  toggle between full screen and a 640x480 window
//   Esc  quit
#include "app/demo_app.h"
#include "app/frame_loop.h"

#include "app/glut.h"

DemoApp* theApp;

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
// Draws and swaps a whole frame; when the next one comes is the frame loop's business.
void onFrame() { theApp->tick(); }

int main(int argc, char** argv) {
  glutInit(&argc, argv);
  createApp();

  glutDisplayFunc(onDisplay);
  glutReshapeFunc(onReshape);
  glutMouseFunc(onIgnoredEvent);
  glutKeyboardFunc(onKeyboard);
  glutSpecialFunc(onSpecial);
  glutPassiveMotionFunc(onIgnoredEvent);
  glutMotionFunc(onIgnoredEvent);

  runFrameLoop(onFrame);
  return 0;
}
