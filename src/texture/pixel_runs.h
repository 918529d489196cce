// pixel_runs.h: the byte-shuffling loops on the hot paths of loading a
// texture, with SSSE3 versions picked at run time where the CPU has them.
#pragma once

#include <cstddef>

// Turns count pixels of 3 bytes B,G,R into R,G,B in place (or back).
void swapRedBlue(unsigned char* pixels, size_t count);

// Writes count pixels of 4 bytes R,G,B,A: R,G,B from the 3-byte pixels of
// rgb and A from the first (red) byte of the 3-byte pixels of alphaRgb.
void composeRun(const unsigned char* rgb, const unsigned char* alphaRgb, unsigned char* rgba, size_t count);

// As composeRun with A = 255 throughout.
void composeOpaqueRun(const unsigned char* rgb, unsigned char* rgba, size_t count);
