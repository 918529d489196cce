// Frames in a browser: one for each animation frame the browser shows, the canvas first
// made as large as its box on the page; the program's end is reported to the page.
#include "app/frame_loop.h"

#include <emscripten.h>

namespace {

void (*frameFunc)();

// The page sizes the canvas's box (the whole page, or the screen in full screen); its
// drawing buffer follows in device pixels. The toolkit's resize calls its reshape.
EM_JS(void, fitCanvasToBox, (), {
  var canvas = Module.canvas;
  var width = Math.max(1, Math.round(canvas.clientWidth * devicePixelRatio));
  var height = Math.max(1, Math.round(canvas.clientHeight * devicePixelRatio));
  if (canvas.width !== width || canvas.height !== height) Browser.setCanvasSize(width, height);
});

void onAnimationFrame() {
  fitCanvasToBox();
  frameFunc();
}

}  // namespace

void runFrameLoop(void (*frame)()) {
  frameFunc = frame;
  // 0 frames a second: the browser's own pace. The loop never returns to main.
  emscripten_set_main_loop(onAnimationFrame, 0, true);
}

// Stops the loop and shuts the runtime down, which hands the status to the page's onExit.
void endProgram(int status) { emscripten_force_exit(status); }
