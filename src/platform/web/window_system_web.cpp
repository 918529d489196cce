// The window seam in a browser: the "window" is the page's canvas, at the page's corner
// and of its size, and full screen is the browser's, read from the document.
#include "app/window_system.h"

#include <emscripten.h>

namespace {

// The canvas's drawing size follows its box on the page (frame_loop_web.cpp), so its
// size is the box's, in device pixels.
EM_JS(int, canvasWidth, (), { return Module.canvas.width; });
EM_JS(int, canvasHeight, (), { return Module.canvas.height; });
EM_JS(int, screenWidth, (), { return Math.round(screen.width * devicePixelRatio); });
EM_JS(int, screenHeight, (), { return Math.round(screen.height * devicePixelRatio); });
EM_JS(bool, canvasIsFullScreen, (), { return document.fullscreenElement === Module.canvas; });
EM_JS(bool, fullScreenWasRefused, (), { return Module.fullScreenRefused === true; });

// A page may go full screen only in answer to the user (a key, a click): asked at any
// other time the browser refuses, and the look keeps saying so. Leaving is always allowed.
EM_JS(void, askFullScreen, (bool fullScreen), {
  Module.fullScreenRefused = false;
  if (fullScreen && !document.fullscreenElement) {
    Module.canvas.requestFullscreen().catch(function() { Module.fullScreenRefused = true; });
  } else if (!fullScreen && document.fullscreenElement) {
    document.exitFullscreen().catch(function() {});
  }
});

}  // namespace

// No decoration, and the browser keeps full screen as a manager does: what it says is
// the state.
WindowLook lookAtWindow() {
  WindowLook look{};
  look.width = canvasWidth();
  look.height = canvasHeight();
  look.screenWidth = screenWidth();
  look.screenHeight = screenHeight();
  look.fullScreenBy = FullScreenBy::manager;
  look.fullScreenState = canvasIsFullScreen();
  look.placementMayMiss = false;
  look.fullScreenRefused = fullScreenWasRefused();
  look.seen = true;
  look.fullScreenOnlyForTheUser = true;
  return look;
}

void requestFullScreenState(bool fullScreen) { askFullScreen(fullScreen); }

// The page places and sizes the canvas, in the page or over the screen: a place asked of
// it would not hold, and is not made.
void placeWindow(int, int, int, int) {}

WindowPlace creationPlace(const WindowPlace& windowed, int, int) { return windowed; }

// The page's title and icon are the page's, and its canvas is known only once the
// toolkit has made it.
bool beforeToolkitInit(const char*, bool) { return true; }
FrameExtents newWindowFrame() { return {}; }
void screenSizeBeforeToolkit(int* width, int* height) { *width = *height = 0; }
