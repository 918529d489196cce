// bare_glx.cpp: the floor for the program's start-up. Plain Xlib + GLX, no
// toolkit and no files: opens a window, uploads a 1024x1024 RGBA texture
// already in memory, draws the three blended squares once and swaps.
// Usage: tumble_bare_glx WIDTH HEIGHT (the size of the program's first frame).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "glx_window.h"

namespace {

constexpr int kSide = 1024;

// The same squares the program draws, written out here on purpose: the floor must
// hold none of the program's own code.
void drawSquares() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glColor4f(1, 1, 1, 1);
  glPushMatrix();
  glRotatef(1, 1, 1, 1);
  const GLfloat axes[3][3] = {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
  for (const auto& axis : axes) {
    glPushMatrix();
    glRotatef(90, axis[0], axis[1], axis[2]);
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
  glPopMatrix();
}

}  // namespace

int main(int argc, char** argv) {
  int width = argc == 3 ? std::atoi(argv[1]) : 0;
  int height = argc == 3 ? std::atoi(argv[2]) : 0;
  if (width <= 0 || height <= 0) {
    std::fprintf(stderr, "usage: tumble_bare_glx WIDTH HEIGHT\n");
    return 2;
  }
  GlxWindow window;
  if (!openGlxWindow(width, height, true, &window)) return 1;

  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glClearColor(0.5, 0.5, 0.5, 0.0);

  // Half-transparent grey texels: an already composed picture, touched once.
  size_t bytes = size_t{kSide} * kSide * 4;
  unsigned char* rgba = static_cast<unsigned char*>(std::malloc(bytes));
  if (!rgba) return 1;
  std::memset(rgba, 128, bytes);
  uploadRgbaTexture(rgba, kSide);
  std::free(rgba);

  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  double aspect = static_cast<double>(width) / height;
  if (aspect < 1) {
    glOrtho(-1, 1, -1 / aspect, 1 / aspect, -2, 2);
  } else {
    glOrtho(-aspect, aspect, -1, 1, -2, 2);
  }
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  drawSquares();
  glXSwapBuffers(window.display, window.window);
  return 0;
}
