// The desktop seam with plain GLUT (macOS): the system names and shows the program from
// its bundle or executable, and GLUT offers nothing more to set.
#include "app/desktop.h"

#include "app/glut.h"

bool beforeToolkitInit(const char*, bool) { return true; }

FrameExtents newWindowFrame() { return {}; }

void showAsIcon() { glutIconifyWindow(); }
