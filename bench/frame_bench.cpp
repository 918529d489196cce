// frame_bench.cpp: the real DemoApp's frame, full screen, next to an empty
// frame (clear and swap) in the same window. Run it on a display whose size
// is the frame to measure, with no window manager.
// Usage: tumble_frame_bench [benchmark flags]   time both frames
//        tumble_frame_bench --frames=N          draw N frames and end (for callgrind:
//                                               countedFrames draws them, once the
//                                               texture is in)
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
  if (argc == 2 && std::strncmp(argv[1], "--frames=", 9) == 0) {
    // The texture's build and upload come first, however long they take (under
    // valgrind, long): then every frame counted is like the next.
    for (int turn = 0; app.texture == 0 && turn < 60000; turn++) {
      app.tick();
      glFinish();
      usleep(1000);
    }
    if (app.texture == 0) {
      std::fprintf(stderr, "tumble_frame_bench: the texture never came\n");
      return 1;
    }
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
