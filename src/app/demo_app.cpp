// The application object: window and GL state, keys, projection and the scene.
#include "app/demo_app.h"

#include "app/clock.h"
#include "app/frame_loop.h"
#include "app/window_system.h"
#include "texture/composite_texture.h"
#include "texture/texture_limits.h"

#include "app/glut.h"

#include "texture/file_reader.h"

#include <algorithm>
#include <climits>
#include <cstdio>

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

// Binds the squares' texture for drawing. Without one they are plain white: desktop GL draws them
// so with none bound, while WebGL would sample the missing one as black.
void useTexture(GLuint texture) {
  glBindTexture(GL_TEXTURE_2D, texture);
  if (texture != 0 || !kMissingTextureIsBlack) {
    glEnable(GL_TEXTURE_2D);
  } else {
    glDisable(GL_TEXTURE_2D);
  }
}

}  // namespace

void DemoApp::buildTexture(const TextureLimits& limits) {
  // A picture named that does not open is said once, by the first build.
  NamedPictures named;
  if (!namesTold) named = {pictures.colorNamed, pictures.alphaNamed};
  namesTold = true;
  textureLoader.start(pictures.color.c_str(), pictures.alpha.c_str(), limits, named);
  textureBuilding = true;
  buildLimits = limits;
}

// What the texture's size is chosen from, kept for --info.
void DemoApp::noteScreen(const WindowLook& look) {
  screenWidth = look.screenWidth, screenHeight = look.screenHeight;
  glLimits = currentTextureLimits();
}

void DemoApp::loadTexture() {
  // The screen as the window system sees it: in a page the toolkit's answer is the canvas.
  WindowLook look = lookAtWindow();
  noteScreen(look);
  buildTexture(sceneTextureLimits(std::min(look.screenWidth, look.screenHeight)));
}

void DemoApp::startReading(int screenSide) {
  if (screenSide > 0) buildTexture(screenOnlyTextureLimits(screenSide));
}

void DemoApp::takeTexture(int waitMs) {
  GLuint made = 0;
  if (!textureLoader.poll(made, waitMs)) {
    prepareFirstFrame();
    return;
  }
  textureBuilding = false;
  if (showInfo) printInfo();
  if (made == 0 && texture == 0) return;  // still none
  if (texture != 0) glDeleteTextures(1, &texture);
  texture = made;
}

namespace {

const char* glString(GLenum name) {
  const GLubyte* text = glGetString(name);
  return text ? reinterpret_cast<const char*>(text) : "(not given)";
}

// One picture's line: what it is and how it was read, or why it was not (unread, for a
// picture that opens).
void printPicture(const char* role, const std::string& name, const PictureFacts& facts, const char* unread) {
  std::printf("%-13s%s: ", role, name.c_str());
  if (!facts.read) {
    const char* why = whyFileDoesNotOpen(name.c_str());
    std::printf("not read (%s)\n", why ? why : unread);
    return;
  }
  std::printf("%dx%d, %u-bit %s, %s, read in %.1f ms\n", facts.width, facts.height, facts.bitCount,
              facts.coding, facts.averagedDown ? "averaged down" : "as it is", facts.readMs);
}

}  // namespace

// The block --info prints once a texture is built: a few lines, flushed at once, so that
// a pipe or a log sees them while the program runs on.
void DemoApp::printInfo() const {
  const BuildFacts& facts = textureLoader.facts();
  std::printf("GL renderer: %s\n", glString(GL_RENDERER));
  std::printf("GL version:  %s\n", glString(GL_VERSION));
  std::printf("GL vendor:   %s\n", glString(GL_VENDOR));
  std::printf("screen:      %dx%d\n", screenWidth, screenHeight);
  int shorter = std::min(screenWidth, screenHeight);
  int screenSide = screenTextureSide(shorter);
  if (facts.textureWidth > 0) {
    std::printf("texture:     %dx%d, ", facts.textureWidth, facts.textureHeight);
  } else {
    std::printf("texture:     none (plain white squares), ");
  }
  int largestSide = buildLimits.maxSize;  // the side the texture was kept within
  std::printf("sides up to %d", largestSide);
  if (largestSide == screenSide && screenSide <= glLimits.maxSize) {
    std::printf(" for the screen's shorter side, %d; the GL takes %d", shorter, glLimits.maxSize);
  } else if (largestSide == glLimits.maxSize) {
    std::printf(", the GL's GL_MAX_TEXTURE_SIZE; the screen's shorter side, %d, would take %d", shorter,
                screenSide);
  } else {
    std::printf(", the most the GL takes as RGBA; its GL_MAX_TEXTURE_SIZE says %d", glLimits.maxSize);
  }
  std::printf("%s\n", glLimits.powerOfTwoOnly ? "; powers of two only" : "");
  const char* refused = "refused: see its line on stderr";
  printPicture("colour:", pictures.color, facts.color, refused);
  if (facts.alpha.read || pictures.alphaNamed || whyFileDoesNotOpen(pictures.alpha.c_str()) == nullptr) {
    printPicture("alpha:", pictures.alpha, facts.alpha, facts.color.read ? refused : "no colour picture");
  } else {
    std::printf("%-13s%s: none%s\n", "alpha:", pictures.alpha.c_str(), facts.color.read ? ", so opaque" : "");
  }
  std::fflush(stdout);
}

namespace {

// Whether the GL answers what it is asked: an indirect context on a server that draws
// nothing for it (Xvfb started with +iglx, here) gives an empty GL_VERSION and leaves
// whatever else is asked of it unset or garbled.
bool glAnswers() {
  const GLubyte* version = glGetString(GL_VERSION);
  return version && version[0] != '\0';
}

}  // namespace

// A limit is believed only from a GL that answers, and only if it takes the standard
// window: every GL draws at least the whole screen it shows on.
void largestDrawableSize(int* width, int* height) {
  GLint dims[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
  bool believable =
      glAnswers() && dims[0] >= standardWindowPlace.width && dims[1] >= standardWindowPlace.height;
  *width = believable ? dims[0] : INT_MAX;
  *height = believable ? dims[1] : INT_MAX;
}

WindowCreated DemoApp::init(const WindowPlace& asked) {
  // A window larger than the screen is created as the standard one: whether the GL can
  // draw it is known only once the window's context exists, and a frame it cannot draw
  // may crash the driver. Full screen is drawn anyway.
  int screenWidth = glutGet(GLUT_SCREEN_WIDTH), screenHeight = glutGet(GLUT_SCREEN_HEIGHT);
  bool largerThanTheScreen = asked.width > screenWidth || asked.height > screenHeight;
  // The program starts full screen: where the window system can, at the screen's size.
  WindowPlace created = creationPlace(largerThanTheScreen ? standardWindowPlace : asked, screenWidth, screenHeight);
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
  glutInitWindowSize(created.width, created.height);
  glutInitWindowPosition(created.x, created.y);
  // Only a browser without WebGL answers 0; freeglut ends the program itself.
  if (glutCreateWindow("") == 0) return WindowCreated::withoutGL;
  int largestWidth = 0, largestHeight = 0;
  largestDrawableSize(&largestWidth, &largestHeight);
  bool drawable = asked.width <= largestWidth && asked.height <= largestHeight;
  const WindowPlace& place = drawable ? asked : standardWindowPlace;

  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glDepthFunc(GL_LEQUAL);
  glClearDepth(1.0);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glClearColor(0.5, 0.5, 0.5, 0.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  // Read anew only where this GL takes less than what reading began for, or the screen
  // is another than it seemed (a page's canvas).
  WindowLook look = lookAtWindow();
  noteScreen(look);
  TextureLimits limits = sceneTextureLimits(std::min(look.screenWidth, look.screenHeight));
  if (!textureBuilding || limits.maxSize != buildLimits.maxSize ||
      limits.powerOfTwoOnly != buildLimits.powerOfTwoOnly) {
    buildTexture(limits);
  }
  takeTexture(0);  // what has been read so far goes to the GL now

  // The window was asked for at this place and size, and that is what leaving full
  // screen first restores: right after creation the window system may not have framed
  // it yet, so what it reports now can be off by the decoration.
  drawing = false;
  createdMs = elapsedMilliseconds();
  window.start(place.x, place.y, place.width, place.height, createdMs);
  followWindow();
  return drawable ? WindowCreated::asAsked : WindowCreated::standardInstead;
}

void DemoApp::reshape(int width, int height) {
  setProjection(width, height);
  // The GL takes the window's new size for its buffers only at a swap, so the first frame
  // after a resize fills a buffer of the old size: the second is the first right one,
  // and is owed even while frames wait for the window.
  framesOwedAtNewSize = 2;
  // Drawn on the toolkit's next pass, once however many sizes a drag or a manager sent
  // meanwhile: a frame for each would put the picture seconds behind on a slow machine.
  glutPostRedisplay();
}

void DemoApp::setProjection(int width, int height) {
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
}

// The first textured frame costs a software GL 7-8 ms more than any after: it makes its
// program for the textured squares then. That is done while the pictures are still
// read, with the texture being built (its state is what the program is made for), into
// one pixel that the next frame clears before anything is shown. (Clearing the buffers
// here too would spare the first frame their first touch, 3-4 ms, but would add them
// to what is resident while the texture is read.)
void DemoApp::prepareFirstFrame() {
  GLuint building = textureLoader.textureBeingBuilt();
  if (firstFramePrepared || texture != 0 || building == 0) return;
  firstFramePrepared = true;
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  glViewport(0, 0, 1, 1);
  drawSquares(building);
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

void DemoApp::drawScene() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  drawSquares(texture);
}

void DemoApp::drawSquares(GLuint squaresTexture) {
  // Bound each frame, since a texture being built is bound while its strips go in.
  useTexture(squaresTexture);
  glColor4f(1, 1, 1, 1);
  glPushMatrix();
  // Reduced to one turn while still whole milliseconds: as a float, the whole run's
  // angle would keep only whole degrees after 10 days, and steps of 4 after 40.
  long long turnMs = elapsedMilliseconds() % millisecondsPerTurn;
  float angle = static_cast<float>(static_cast<double>(turnMs) * degreesPerMillisecond);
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
  if (!drawing) return;
  // The first frame waits for the pictures a while, a slice a tick: keys pressed
  // meanwhile are answered between the slices.
  if (!drawnFrame) {
    long long nowMs = elapsedMilliseconds();
    if (firstFrameDueMs < 0) firstFrameDueMs = nowMs;
    long long leftMs = std::max(0LL, firstFrameWaitMs - (nowMs - firstFrameDueMs));
    takeTexture(static_cast<int>(std::min(leftMs, firstFrameWaitSliceMs)));
    if (textureBuilding && elapsedMilliseconds() - firstFrameDueMs < firstFrameWaitMs) {
      // The next slice as soon as the keys are answered, not at the next tick; a page
      // waits at the browser's pace.
#ifndef __EMSCRIPTEN__
      glutPostRedisplay();
#endif
      return;
    }
  } else {
    takeTexture(0);
  }
  drawnFrame = true;
  if (framesOwedAtNewSize > 0) --framesOwedAtNewSize;
  long long startMs = elapsedMilliseconds();
  drawScene();
  glutSwapBuffers();
  lastFrameMs = elapsedMilliseconds();
  recentFrameCostsMs[framesDrawn++ % recentFrames] = lastFrameMs - startMs;
}

// While the window changes, a machine that draws a frame in a few milliseconds draws at
// the timer's pace, looking at the window before each frame, so the picture never stops.
// One that draws slowly (an emulated build draws about 4 frames a second) draws only when
// the window system has something to show (a new size, an exposure, an event about the
// window), or while a request waits for an answer that may come only with a frame: its
// looks then come at the timer's pace, not the drawing's, so it follows the window as
// soon as a fast one does.
void DemoApp::tick() {
  if (window.busy() || !drawing) followWindow();
  // Until a frame may be shown the GL still takes, each tick, what has been read.
  if (!drawing) takeTexture(0);
  bool frameMayAnswer = window.awaitsAnswer() && elapsedMilliseconds() - lastFrameMs >= answerFrameIntervalMs;
  // One dear frame on a busy machine does not make frames slow.
  bool framesAreCheap = *std::min_element(recentFrameCostsMs, recentFrameCostsMs + recentFrames) <= cheapFrameMs;
  if (!window.busy() || !framesWaitWhileBusy || framesAreCheap || frameMayAnswer || framesOwedAtNewSize > 0)
    display();
}

void DemoApp::keyboard(unsigned char key, int, int) {
  if (key == escapeKey) endProgram(0);
}

void DemoApp::special(int key, int, int) {
  if (key == GLUT_KEY_F11) window.toggle();
}

// Looks at the window and makes the request the window state decides on, if any.
void DemoApp::followWindow() {
  WindowLook look = lookAtWindow();
  if (!look.seen) return;  // the next look tells
  long long nowMs = elapsedMilliseconds();
  WindowRequest request = window.update(look, nowMs);
  if (look.windowEvents != heardEvents) glutPostRedisplay();
  heardEvents = look.windowEvents;
  framesWaitWhileBusy = look.reportsWindowEvents;
  // Also once the first change is over, however it ended, or was refused; never while
  // the window is not on the screen, where the first frame would be lost.
  if (!drawing && !look.hidden) {
    drawing = coversScreen(look) || look.fullScreenRefused || !window.busy() ||
              nowMs - createdMs >= firstFrameWaitsForFullScreenMs;
    // The first frame's projection is for the size the window is shown at, which the
    // toolkit may not have told yet.
    if (drawing) setProjection(look.width, look.height);
  }
  switch (request.kind) {
    case WindowRequest::Kind::none:
      break;
    case WindowRequest::Kind::enterFullScreen:
    case WindowRequest::Kind::leaveFullScreen:
      requestFullScreenState(request.kind == WindowRequest::Kind::enterFullScreen);
      break;
    case WindowRequest::Kind::place:
      placeWindow(request.x, request.y, request.width, request.height);
      break;
  }
}
