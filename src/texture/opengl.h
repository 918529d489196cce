// OpenGL 1.1, from wherever the system keeps its header.
#pragma once

#if defined(__APPLE__)
#include <OpenGL/gl.h>
#else
// The Windows SDK's gl.h uses two macros of windows.h without including it (mingw-w64's
// includes it itself). They are given here for gl.h alone, as GLFW does, and taken back,
// so that no platform header comes in with this one.
#if defined(_WIN32) && !defined(APIENTRY)
#define APIENTRY __stdcall
#define TUMBLE_DEFINED_APIENTRY
#endif
#if defined(_WIN32) && !defined(WINGDIAPI)
#define WINGDIAPI __declspec(dllimport)
#define TUMBLE_DEFINED_WINGDIAPI
#endif
#include <GL/gl.h>
#ifdef TUMBLE_DEFINED_APIENTRY
#undef APIENTRY
#undef TUMBLE_DEFINED_APIENTRY
#endif
#ifdef TUMBLE_DEFINED_WINGDIAPI
#undef WINGDIAPI
#undef TUMBLE_DEFINED_WINGDIAPI
#endif
#endif
