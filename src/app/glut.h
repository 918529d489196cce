// The GLUT header: freeglut's where it is installed, the system framework's on macOS,
// the toolchain's own on the web.
#pragma once

#if defined(__APPLE__)
#include <GLUT/glut.h>
#elif defined(__EMSCRIPTEN__)
#include <GL/glut.h>
#else
#include <GL/freeglut.h>
#endif
