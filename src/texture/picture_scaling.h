// picture_scaling.h: fitting a picture to what the GL takes as a texture, and the
// area-averaging filter that scales it down. Pure CPU code; the GL facts come in.
#pragma once

#include <functional>

// What the GL takes: sides up to maxSize, and powers of two only on a GL
// before 2.0 without GL_ARB_texture_non_power_of_two.
struct TextureLimits {
  int maxSize;
  bool powerOfTwoOnly;
};

struct TextureSize {
  int width;
  int height;
};

// The limits from GL_MAX_TEXTURE_SIZE and the GL_VERSION and GL_EXTENSIONS
// strings (either may be null: no version reads as 1.1, no list as empty).
TextureLimits textureLimitsFrom(int maxSize, const char* version, const char* extensions);

// The largest size within limits for a width x height picture, never larger
// than the picture on either side; the picture's own size when it fits.
TextureSize fitTextureSize(int width, int height, const TextureLimits& limits);

// fitTextureSize, then, while accepts(width, height) says no (the GL's proxy
// texture: GL_MAX_TEXTURE_SIZE is only a bound), again with maxSize halved,
// down to 1x1, which is returned whatever accepts says.
TextureSize chooseTextureSize(int width, int height, TextureLimits limits,
                              const std::function<bool(int width, int height)>& accepts);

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
