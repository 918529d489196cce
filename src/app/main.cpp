// tumble: three translucent textured squares turning about the (1, 1, 1) diagonal,
// the pictures named on the command line or 1024.bmp and 1024a.bmp.
//
// Keys:
//   F11  toggle between full screen and a 640x480 window
//   Esc  quit
#include "app/command_line.h"
#include "app/demo_app.h"
#include "app/frame_loop.h"
#include "app/utf8_arguments.h"
#include "app/window_system.h"
#include "texture/read_failure.h"

#include "app/glut.h"

#include <algorithm>
#include <cstdio>
#include <new>

DemoApp* theApp;

// The window goes where -geometry puts it, if the GL can draw it; -iconic is asked for
// once the window is up, since the toolkit, asked to create it iconic, waits for it to
// be shown first.
bool createApp(const CommandLine& line) {
  // A position from the right or bottom counts the manager's frame, asked for only then.
  FrameExtents frame = countsFromTheFar(line.geometry) ? newWindowFrame() : FrameExtents{};
  WindowCreated created = theApp->init(windowPlace(
      line.geometry, standardWindowPlace, glutGet(GLUT_SCREEN_WIDTH), glutGet(GLUT_SCREEN_HEIGHT), frame));
  if (created == WindowCreated::withoutGL) return false;
  // Said only for a size the user asked for: an indirect GLX context may give no limit
  // that holds even for the standard window.
  if (created == WindowCreated::standardInstead && line.geometryText) {
    int width = 0, height = 0;
    largestDrawableSize(&width, &height);
    printGeometryBeyondTheGL(stderr, line, width, height);
  }
  // A page has no icon to shrink to.
#ifndef __EMSCRIPTEN__
  if (line.iconic) glutIconifyWindow();
#endif
  return true;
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
  CommandLine line;
  // Memory refused before the toolkit starts (std::bad_alloc from a name's copy, say)
  // ends the start as its other faults do, in one line; from the toolkit on, what could
  // throw runs inside its C frames, which no exception is to cross.
  try {
    useUtf8Arguments(&argc, &argv);
    // Answered before the toolkit starts, which would open a display first.
    line = readCommandLine(&argc, argv);
    switch (line.action) {
      case ProgramAction::showHelp:
        printUsage(stdout);
        return 0;
      case ProgramAction::showVersion:
        printVersion(stdout);
        return 0;
      case ProgramAction::run:
        break;
    }

    printGeometryRefusal(stderr, line);
    printSurplusName(stderr, line);
    if (!beforeToolkitInit(line.display, line.indirect)) return 1;

    // The pictures' names are known before any window: they are read while the toolkit
    // (which loads the GL's driver as it starts), the window and its GL start up.
    theApp = new DemoApp;
    // A picture the user named is said by the reading if it does not open; the standard
    // ones, and the alpha picture found beside a colour one, may well be absent.
    theApp->pictures = pictureFiles(line);
    theApp->showInfo = line.showInfo;
    int screenWidth = 0, screenHeight = 0;
    screenSizeBeforeToolkit(&screenWidth, &screenHeight);
    theApp->startReading(std::min(screenWidth, screenHeight));
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "tumble: %s\n", kOutOfMemory);
    return 1;
  }

  glutInit(&argc, argv);
  // Without GL nothing can be drawn: only a browser without WebGL gets here, and its
  // page says so.
  if (!createApp(line)) return 1;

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
