// How the program presents itself to the desktop it runs on: what of the environment the
// toolkit must not see, and the window's identity (its class, process, machine and icon),
// which each platform's file gives the window where that platform reads it. One
// implementation per platform; this header names none.
#pragma once

#include "app/window_place.h"

// Called before the toolkit starts, with -display's value (null where not given) and
// whether -indirect was. False where the toolkit could not start with them, which has
// then been said on stderr in one line.
bool beforeToolkitInit(const char* display, bool indirect);
// The frame the window manager gives a new window of the program, as it says before the
// window is shown; none where there is no manager or it does not say.
FrameExtents newWindowFrame();
// The screen's size in pixels as the desktop tells it before the toolkit starts, on
// the display beforeToolkitInit was given, or 0 by 0 where only the toolkit can tell.
void screenSizeBeforeToolkit(int* width, int* height);
// Shows the just-created window as an icon, where the platform has icons.
void showAsIcon();
