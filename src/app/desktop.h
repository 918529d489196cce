// How the program presents itself to the desktop it runs on: what of the environment the
// toolkit must not see, and the window's identity (its class, process, machine and icon),
// which each platform's file gives the window where that platform reads it. One
// implementation per platform; this header names none.
#pragma once

// Called before the toolkit starts.
void beforeToolkitInit();
// The screen's size in pixels as the desktop tells it before the toolkit starts, or 0
// by 0 where only the toolkit can tell.
void screenSizeBeforeToolkit(int* width, int* height);
// Shows the just-created window as an icon, where the platform has icons.
void showAsIcon();
