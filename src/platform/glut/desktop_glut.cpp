// The desktop seam with plain GLUT (macOS): the system names and shows the program from
// its bundle or executable, and GLUT offers nothing more to set.
#include "app/desktop.h"

#include "app/glut.h"

bool beforeToolkitInit(const char*, bool) { return true; }

FrameExtents newWindowFrame() { return {}; }

// Only the toolkit tells the screen's size.
void screenSizeBeforeToolkit(int* width, int* height) { *width = *height = 0; }

void showAsIcon() { glutIconifyWindow(); }
