// box_filter.h: the area-averaging filter that scales a picture down to its texture.
#pragma once

#include <functional>

// Writes row y (0 = bottom) of the full-size picture as R,G,B,A bytes.
using RgbaRowSource = std::function<void(int y, unsigned char* rgbaRow)>;

// Area-averages the sourceWidth x sourceHeight RGBA picture that rowOf gives,
// row by row from the bottom, down to width x height (each at most the
// source's and at least 1) into rgba, rows tightly packed, bottom row first.
// Each output pixel is the mean of the source area it covers, each channel
// apart, rounded to nearest. Holds only a few rows of scratch, never the
// source at full size. False, with rgba untouched, if the scratch cannot be
// allocated.
bool boxScaleRgba(int sourceWidth, int sourceHeight, const RgbaRowSource& rowOf, int width, int height,
                  unsigned char* rgba);
