// The desktop seam in the browser: the page's title and icon are the page's, and a page
// has no icon to shrink to, so there is nothing to set.
#include "app/desktop.h"

bool beforeToolkitInit(const char*, bool) { return true; }
FrameExtents newWindowFrame() { return {}; }
// The page's canvas is known only once the toolkit has made it.
void screenSizeBeforeToolkit(int* width, int* height) { *width = *height = 0; }
void showAsIcon() {}
