// Pictures dropped on the page: the page has written them over the program's own files,
// and the texture is built again from them, as at start, while the squares keep turning.
#include "app/demo_app.h"

#include <emscripten.h>

extern DemoApp* theApp;

extern "C" EMSCRIPTEN_KEEPALIVE void picturesDropped() { theApp->loadTexture(); }
