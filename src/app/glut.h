// The GLUT header: freeglut's where it is installed, the system framework's on macOS.
#pragma once

#if defined(__APPLE__)
#include <GLUT/glut.h>
#else
#include <GL/freeglut.h>
#endif
