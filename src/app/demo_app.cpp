// The application object: window and GL state, keys, projection and the scene.
#include "app/demo_app.h"

#include "app/clock.h"
#include "app/window_system.h"
#include "texture/composite_texture.h"

#include "app/glut.h"

#include <cstdlib>

namespace {

constexpr unsigned char escapeKey = 27;

// One square of side 2 in the z = 0 plane, texture upright on its front face;
// pops the matrix the caller pushed for it.
void drawUnitQuad() {
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex3f(-1, -1, 0);
  glTexCoord2f(1, 0);
  glVertex3f(1, -1, 0);
  glTexCoord2f(1, 1);
  glVertex3f(1, 1, 0);
  glTexCoord2f(0, 1);
  glVertex3f(-1, 1, 0);
  glEnd();
  glPopMatrix();
}

}  // namespace

void DemoApp::init() {
  fullScreen = false;
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
  glutInitWindowSize(initialWindowWidth, initialWindowHeight);
  glutInitWindowPosition(initialWindowX, initialWindowY);
  glutCreateWindow("");

  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glDepthFunc(GL_LEQUAL);
  glClearDepth(1.0);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glClearColor(0.5, 0.5, 0.5, 0.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  texture = makeCompositeTexture(colorBitmapFile, alphaBitmapFile);

  // Right after creation a window manager may not have framed the window yet, so
  // what the toolkit reports now can be off by the decoration; the window was
  // asked for at this place and size, and that is what leaving full screen restores.
  fullScreen = true;
  windowIsFullScreen = true;
  windowChanging = true;
  windowChangeStartMs = elapsedMilliseconds();
  windowX = initialWindowX;
  windowY = initialWindowY;
  windowWidth = initialWindowWidth;
  windowHeight = initialWindowHeight;
  enterFullScreen();
}

void DemoApp::reshape(int width, int height) {
  bool screenSized = width == glutGet(GLUT_SCREEN_WIDTH) && height == glutGet(GLUT_SCREEN_HEIGHT);
  bool windowSized = width == windowWidth && height == windowHeight;
  if (windowIsFullScreen ? screenSized : windowSized) windowChanging = false;

  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glViewport(0, 0, width, height);
  // A window manager may shrink us to nothing; the extent of a 1-pixel side keeps
  // the projection finite, and nothing is visible until the window has a size again.
  double w = width > 0 ? width : 1;
  double h = height > 0 ? height : 1;
  if (w < h) {
    double a = h / w;
    glOrtho(-1, 1, -a, a, -2, 2);
  } else {
    double a = w / h;
    glOrtho(-a, a, -1, 1, -2, 2);
  }
  glMatrixMode(GL_MODELVIEW);
  display();
}

void DemoApp::drawScene() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glColor4f(1, 1, 1, 1);
  glPushMatrix();
  float angle = static_cast<float>(static_cast<double>(elapsedMilliseconds()) * degreesPerMillisecond);
  glRotatef(angle, 1, 1, 1);
  // Blended in draw order, so no depth test: this order is the layering.
  const GLfloat axes[3][3] = {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
  for (const auto& axis : axes) {
    glPushMatrix();
    glRotatef(90, axis[0], axis[1], axis[2]);
    drawUnitQuad();
  }
  glPopMatrix();
}

void DemoApp::display() {
  drawScene();
  glutSwapBuffers();
}

void DemoApp::tick() {
  applyWindowState();
  display();
}

void DemoApp::keyboard(unsigned char key, int, int) {
  if (key == escapeKey) exit(0);
}

void DemoApp::special(int key, int, int) {
  if (key != GLUT_KEY_F11) return;
  fullScreen = !fullScreen;
}

// F11 only records the wish; it is carried out here, once per turn of the event loop,
// and only once the window has settled from the last change (or that has taken too
// long). The toolkit queues window requests and decides on them by a full-screen state
// it updates only when it carries them out, and a window manager handed contradictory
// requests faster than it can apply them may leave the window half-changed; so a burst
// of presses is collapsed into the changes the window can follow.
void DemoApp::applyWindowState() {
  if (fullScreen == windowIsFullScreen) return;
  long long now = elapsedMilliseconds();
  if (windowChanging && now - windowChangeStartMs < windowSettleTimeoutMs) return;
  windowIsFullScreen = fullScreen;
  windowChanging = true;
  windowChangeStartMs = now;
  if (fullScreen) {
    saveWindowGeometry();
    enterFullScreen();
  } else {
    leaveFullScreen();
  }
}

// The toolkit reports the client area's origin but places the frame, so the
// decoration is taken off to make the saved position the frame's.
void DemoApp::saveWindowGeometry() {
  DecorationOffset decoration = decorationOffset();
  int x = glutGet(GLUT_WINDOW_X) - decoration.left;
  int y = glutGet(GLUT_WINDOW_Y) - decoration.top;
  int width = glutGet(GLUT_WINDOW_WIDTH);
  int height = glutGet(GLUT_WINDOW_HEIGHT);
  // Still covering the screen: the window manager has not yet given back the
  // windowed geometry asked for a moment ago, and that is still the one to keep.
  if (x == 0 && y == 0 && width == glutGet(GLUT_SCREEN_WIDTH) && height == glutGet(GLUT_SCREEN_HEIGHT))
    return;
  windowX = x;
  windowY = y;
  windowWidth = width;
  windowHeight = height;
}

// The toolkit's own full-screen request toggles rather than sets the state, and without
// a window manager it offsets the window by minus its position; so the manager is asked
// directly, and where none can do it the window is made to cover the screen, its frame
// placed so that the client area starts at 0, 0.
void DemoApp::enterFullScreen() {
  if (fullScreenStateSupported()) {
    requestFullScreenState(true);
  } else {
    DecorationOffset decoration = decorationOffset();
    glutPositionWindow(-decoration.left, -decoration.top);
    glutReshapeWindow(glutGet(GLUT_SCREEN_WIDTH), glutGet(GLUT_SCREEN_HEIGHT));
  }
}

void DemoApp::leaveFullScreen() {
  if (fullScreenStateSupported()) requestFullScreenState(false);
  glutReshapeWindow(windowWidth, windowHeight);
  glutPositionWindow(windowX, windowY);
}
