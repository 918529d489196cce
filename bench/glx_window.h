// glx_window.h: a bare Xlib + GLX window with a current context, for the bench
// programs that must not carry the toolkit's cost.
#pragma once

#include <GL/glx.h>
#include <X11/Xlib.h>

struct GlxWindow {
  Display* display = nullptr;
  Window window = 0;
  GLXContext context = nullptr;
};

// Opens $DISPLAY and makes a width x height double-buffered RGBA window with a
// depth buffer (what the program asks its toolkit for) and a current direct
// context. If map, the window is shown and its first Expose waited for.
// Prints the reason and returns false on failure.
bool openGlxWindow(int width, int height, bool map, GlxWindow* out);

// Makes and binds a linear-filtered side x side texture from RGBA bytes, the way the
// program uploads its composed picture (internal format 4, no mipmaps).
GLuint uploadRgbaTexture(const unsigned char* rgba, int side);

// Nanoseconds of CLOCK_MONOTONIC, the clock every bench figure is read from.
long long monotonicNanoseconds();
