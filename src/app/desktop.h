// How the program presents itself to the desktop it runs on: what of the environment the
// toolkit must not see, and the window's identity (its class, process, machine and icon).
// One implementation per platform; this header names none.
#pragma once

// Called before the toolkit starts.
void beforeToolkitInit();

// Called once the window is created and its GL context current.
void identifyWindow();
