// OpenGL 1.1, from wherever the system keeps its header.
#pragma once

#if defined(__APPLE__)
#include <OpenGL/gl.h>
#else
// The Windows SDK's gl.h uses the calling-convention macros of windows.h without
// including it (mingw-w64's includes it itself).
#if defined(_WIN32) && !defined(APIENTRY)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif
#include <GL/gl.h>
#endif
