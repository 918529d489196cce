// GLUT window and frame read-back for the rendering tests.
#include "render/gl_harness.h"

#include "support/pinned_clock.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

namespace {

int reportedWidth = -1;
int reportedHeight = -1;

void recordReshape(int width, int height) {
  reportedWidth = width;
  reportedHeight = height;
}

void ignoreDisplay() {}

// Rendering blends up to three 8-bit layers over a background of 127.5, each step
// rounding once: a couple of channel steps either way.
constexpr int toleranceSteps = 3;
constexpr int probeGrid = 16;

}  // namespace

DemoApp& testApp() {
  static DemoApp* app = [] {
    int argc = 1;
    char name[] = "render_test";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    auto* created = new DemoApp;
    created->init();
    glutDisplayFunc(ignoreDisplay);
    glutReshapeFunc(recordReshape);
    return created;
  }();
  return *app;
}

void resizeWindow(int width, int height) {
  testApp();
  glutReshapeWindow(width, height);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (reportedWidth != width || reportedHeight != height) {
    glutMainLoopEvent();
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "window never became " << width << "x" << height << ", toolkit reports "
                    << reportedWidth << "x" << reportedHeight;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  testApp().reshape(width, height);
  // The program swaps nothing until its window is full screen, which this one is not; a
  // frame swapped at the new size is what gives the back buffer that size.
  testApp().drawScene();
  glutSwapBuffers();
}

std::vector<uint8_t> renderFrame(long long milliseconds, int width, int height) {
  pinnedMilliseconds = milliseconds;
  testApp().drawScene();
  std::vector<uint8_t> frame(static_cast<size_t>(width) * height * 3);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, frame.data());
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  return frame;
}

int expectFrameMatches(const std::vector<uint8_t>& frame, const SceneModel& model) {
  int probes = 0, mismatches = 0;
  for (int gy = 0; gy < probeGrid; ++gy) {
    for (int gx = 0; gx < probeGrid; ++gx) {
      int x = (2 * gx + 1) * model.viewportWidth / (2 * probeGrid);
      int y = (2 * gy + 1) * model.viewportHeight / (2 * probeGrid);
      if (!model.stableAround(x, y)) continue;
      ++probes;
      auto expected = model.colorAt(x, y);
      const uint8_t* seen = &frame[(static_cast<size_t>(y) * model.viewportWidth + x) * 3];
      bool close = true;
      for (int c = 0; c < 3; ++c) close = close && std::fabs(expected[c] * 255 - seen[c]) <= toleranceSteps;
      if (!close && ++mismatches <= 10)
        ADD_FAILURE() << "t=" << model.milliseconds << " ms, " << model.viewportWidth << "x"
                      << model.viewportHeight << ", pixel (" << x << ", " << y << "): expected "
                      << expected[0] * 255 << "," << expected[1] * 255 << "," << expected[2] * 255 << " saw "
                      << int(seen[0]) << "," << int(seen[1]) << "," << int(seen[2]);
    }
  }
  return probes;
}
