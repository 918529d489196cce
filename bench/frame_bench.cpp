// frame_bench.cpp: the real DemoApp's frame, full screen, next to an empty
// frame (clear and swap) in the same window. Run it on a display whose size
// is the frame to measure, with no window manager. Both modes measure frames
// drawn once the texture is in, at the window's size.
// Usage: tumble_frame_bench [benchmark flags]   time both frames
//        tumble_frame_bench --frames=N          draw N frames and end (for callgrind:
//                                               countedFrames draws them)
#include <GL/freeglut.h>
#include <unistd.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/demo_app.h"

namespace {

DemoApp app;

void onDisplay() { app.display(); }
void onReshape(int width, int height) { app.reshape(width, height); }

// init() asks for full screen; the toolkit carries that out in its event loop.
bool waitForFullScreen() {
  for (int turn = 0; turn < 5000; turn++) {
    glutMainLoopEvent();
    if (glutGet(GLUT_WINDOW_WIDTH) == glutGet(GLUT_SCREEN_WIDTH) &&
        glutGet(GLUT_WINDOW_HEIGHT) == glutGet(GLUT_SCREEN_HEIGHT)) {
      return true;
    }
    usleep(1000);
  }
  return false;
}

// The texture's build and upload come first, however long they take (under valgrind,
// long), with the toolkit's events handled as its loop would: then every frame measured
// is like the next.
bool waitForTexture() {
  for (int turn = 0; app.texture == 0 && turn < 60000; turn++) {
    glutMainLoopEvent();
    app.tick();
    glFinish();
    usleep(1000);
  }
  return app.texture != 0;
}

// A frame drawn in a corner of the window (a viewport the window's new size never
// reached) would cost a fraction of a whole one.
bool drawsWholeWindow() {
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  int width = glutGet(GLUT_WINDOW_WIDTH), height = glutGet(GLUT_WINDOW_HEIGHT);
  if (viewport[2] == width && viewport[3] == height) return true;
  std::fprintf(stderr, "tumble_frame_bench: frames are drawn at %dx%d in a %dx%d window\n", viewport[2],
               viewport[3], width, height);
  return false;
}

void frame(benchmark::State& state) {
  for (auto _ : state) {
    app.tick();
    glFinish();
  }
}

// The frames callgrind counts, apart from those that waited for the texture.
__attribute__((noinline)) void countedFrames(long frames) {
  for (long i = frames; i > 0; i--) {
    app.tick();
    glFinish();
  }
}

void emptyFrame(benchmark::State& state) {
  for (auto _ : state) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glutSwapBuffers();
    glFinish();
  }
}

}  // namespace

int main(int argc, char** argv) {
  glutInit(&argc, argv);
  app.init();
  glutDisplayFunc(onDisplay);
  glutReshapeFunc(onReshape);
  if (!waitForFullScreen()) {
    std::fprintf(stderr, "tumble_frame_bench: the window never covered the screen\n");
    return 1;
  }
  if (!waitForTexture()) {
    std::fprintf(stderr, "tumble_frame_bench: the texture never came\n");
    return 1;
  }
  if (!drawsWholeWindow()) return 1;
  if (argc == 2 && std::strncmp(argv[1], "--frames=", 9) == 0) {
    countedFrames(std::strtol(argv[1] + 9, nullptr, 10));
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("frame/ours", frame)->UseRealTime();
  benchmark::RegisterBenchmark("frame/empty", emptyFrame)->UseRealTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
