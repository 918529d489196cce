// The untextured scene, drawn by the real app at pinned times in windows of several
// shapes: white where a square lies, grey 128 elsewhere, nothing stretched.
#include "render/gl_harness.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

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

// Days into a run the squares stand where they stood at the same point of the first
// turn (10 days are 40,000 turns, 40 days 160,000), not rounded to a coarser angle:
// 6030 ms and 6120 ms are 100.5 and 102 degrees, which a float holding the whole run's
// degrees would give as 100 (or 101) after 10 days and as 104 after 40.
TEST(SceneRender, DaysIntoARunTheAngleIsAsFineAsInTheFirstTurn) {
  constexpr long long day = 24LL * 60 * 60 * 1000;
  resizeWindow(640, 640);
  for (long long days : {10, 40}) {
    for (long long ms : {6030LL, 6120LL, 13000LL}) {
      long long later = days * day + ms;
      auto frame = renderFrame(later, 640, 640);
      EXPECT_GT(expectFrameMatches(frame, {640, 640, later, {}}), 100);
      // Every pixel, so that even half a degree shows along the squares' edges.
      auto first = renderFrame(ms, 640, 640);
      int differing = 0;
      for (size_t i = 0; i < frame.size(); ++i) differing += std::abs(frame[i] - first[i]) > 3;
      EXPECT_EQ(differing, 0) << days << " days and " << ms << " ms against " << ms << " ms";
    }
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
