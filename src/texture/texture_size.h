// texture_size.h: the size of the squares' texture: what the GL takes, and no more
// than the screen can show. Pure CPU code; the GL's and the screen's facts come in.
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

// The longest texture side worth making for a screen whose shorter side is
// screenSide pixels: the smallest power of two at or above it. The shorter side of
// the window spans -1..1 and a square is 2 wide, so no square's edge ever spans more
// pixels than that side: texels beyond it never reach a pixel, and linear filtering
// without mipmaps would only alias them away.
int screenTextureSide(int screenSide);

// limits with maxSize at most screenTextureSide(screenSide); a screenSide of 0 or
// less (not known) leaves them as they are.
TextureLimits limitToScreen(TextureLimits limits, int screenSide);
