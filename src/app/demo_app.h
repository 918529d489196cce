// The application object: the window, its full-screen state, the projection
// and the drawing of the three turning squares.
#pragma once

#include "texture/opengl.h"

class DemoApp {
 public:
  void init();
  void reshape(int width, int height);
  void display();
  void tick();
  void keyboard(unsigned char key, int x, int y);
  void special(int key, int x, int y);

  // Everything display() does except the swap, so a frame can be read back.
  void drawScene();

  bool fullScreen;
  int windowX;  // frame origin, where the toolkit's position request puts it
  int windowY;
  int windowWidth;  // client area
  int windowHeight;
  GLuint texture;
  bool windowIsFullScreen;  // what was last asked of the toolkit
  bool windowChanging;      // asked, and the window has not yet taken that size
  long long windowChangeStartMs;

 private:
  void applyWindowState();
  void saveWindowGeometry();
  void enterFullScreen();
  void leaveFullScreen();
};

// Window geometry at creation.
constexpr int initialWindowX = 100;
constexpr int initialWindowY = 100;
constexpr int initialWindowWidth = 640;
constexpr int initialWindowHeight = 480;

// The scene turns one degree every 60 ms of wall-clock time.
constexpr double degreesPerMillisecond = 1.0 / 60.0;

// How long a window change may take before the next one is asked for regardless.
constexpr long long windowSettleTimeoutMs = 500;

constexpr const char* colorBitmapFile = "1024.bmp";
constexpr const char* alphaBitmapFile = "1024a.bmp";
