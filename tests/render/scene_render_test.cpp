// The untextured scene, drawn by the real app at pinned times in windows of several
// shapes: white where a square lies, grey 128 elsewhere, nothing stretched.
#include "render/gl_harness.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Shape {
  int width;
  int height;
};

const Shape shapes[] = {{400, 800}, {800, 400}, {640, 640}};
const long long times[] = {0, 1500, 6000, 13000};

TEST(SceneRender, MatchesTheModelAtEachTimeAndWindowShape) {
  for (Shape shape : shapes) {
    resizeWindow(shape.width, shape.height);
    for (long long ms : times) {
      SceneModel model{shape.width, shape.height, ms, {}};
      auto frame = renderFrame(ms, shape.width, shape.height);
      int probes = expectFrameMatches(frame, model);
      EXPECT_GT(probes, 100) << "too few unambiguous probes to say anything";
    }
  }
}

// At 100 degrees the squares stand where the model puts them, and not where
// 90 or 110 degrees would: where those angles disagree, the frame sides with 100.
TEST(SceneRender, SixSecondsIsOneHundredDegrees) {
  resizeWindow(640, 640);
  SceneModel at100{640, 640, 6000, {}};
  auto frame = renderFrame(6000, 640, 640);
  expectFrameMatches(frame, at100);
  for (long long otherMs : {5400LL, 6600LL}) {
    SceneModel other{640, 640, otherMs, {}};
    int decisive = 0;
    for (int y = 4; y < 640; y += 8)
      for (int x = 4; x < 640; x += 8)
        if (at100.stableAround(x, y) && other.stableAround(x, y) &&
            at100.colorAt(x, y)[0] != other.colorAt(x, y)[0]) {
          ++decisive;
          EXPECT_NEAR(frame[(y * 640 + x) * 3], at100.colorAt(x, y)[0] * 255, 3)
              << "pixel (" << x << ", " << y << ") looks like " << otherMs << " ms";
        }
    EXPECT_GT(decisive, 20) << "against " << otherMs << " ms";
  }
}

// A window manager may shrink the window to nothing: the projection stays finite,
// GL reports no error, and the scene is right again once the window has a size.
TEST(SceneRender, ZeroSizedWindowThenBackToNormal) {
  resizeWindow(640, 640);
  for (Shape zero : {Shape{0, 0}, Shape{0, 300}, Shape{300, 0}}) {
    testApp().reshape(zero.width, zero.height);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << zero.width << "x" << zero.height;
    GLdouble projection[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    for (double value : projection) EXPECT_TRUE(std::isfinite(value)) << zero.width << "x" << zero.height;
  }
  testApp().reshape(640, 640);
  SceneModel model{640, 640, 6000, {}};
  EXPECT_GT(expectFrameMatches(renderFrame(6000, 640, 640), model), 100);
}

}  // namespace
