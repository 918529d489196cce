// texture_size.cpp: how large the squares' texture is made: what the GL takes, and
// no more than the screen can show.
#include "texture/texture_size.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

const char kNonPowerOfTwo[] = "GL_ARB_texture_non_power_of_two";

bool versionBelowTwo(const char* version) {
  int major = 0;
  for (const char* p = version; p && *p >= '0' && *p <= '9' && major < 100; p++)
    major = major * 10 + (*p - '0');
  return major < 2;
}

// The list is names separated by spaces; a name that merely starts with another is not it.
bool listsExtension(const char* extensions, const char* name) {
  if (!extensions) return false;
  size_t length = std::strlen(name);
  for (const char* p = extensions; (p = std::strstr(p, name)) != nullptr; p += length) {
    bool starts = p == extensions || p[-1] == ' ';
    bool ends = p[length] == ' ' || p[length] == '\0';
    if (starts && ends) return true;
  }
  return false;
}

int largestPowerOfTwoAtMost(int n) {
  int power = 1;
  while (power <= n / 2) power *= 2;
  return power;
}

}  // namespace

TextureLimits textureLimitsFrom(int maxSize, const char* version, const char* extensions) {
  bool powerOfTwoOnly = versionBelowTwo(version) && !listsExtension(extensions, kNonPowerOfTwo);
  return {maxSize, powerOfTwoOnly};
}

TextureSize fitTextureSize(int width, int height, const TextureLimits& limits) {
  int maxSize = std::max(limits.maxSize, 1);
  if (limits.powerOfTwoOnly) {
    // Each side on its own down to the power of two at or below it, not the
    // nearest one: the filter then only ever averages (enlarging adds no
    // detail), no side loses more than half its pixels, and the sides' ratio
    // moves by less than 2x either way. Each square shows the whole texture
    // whatever its shape, so a closer ratio would show nothing more. Halving
    // both together while one is too long keeps that ratio.
    int w = largestPowerOfTwoAtMost(width), h = largestPowerOfTwoAtMost(height);
    while (w > maxSize || h > maxSize) w = std::max(w / 2, 1), h = std::max(h / 2, 1);
    return {w, h};
  }
  if (width <= maxSize && height <= maxSize) return {width, height};
  // The longer side becomes maxSize and the shorter keeps the ratio, to the nearest pixel.
  long long longer = std::max(width, height), shorter = std::min(width, height);
  int scaled = std::clamp(static_cast<int>((2 * shorter * maxSize + longer) / (2 * longer)), 1, maxSize);
  return width >= height ? TextureSize{maxSize, scaled} : TextureSize{scaled, maxSize};
}

TextureSize chooseTextureSize(int width, int height, TextureLimits limits,
                              const std::function<bool(int width, int height)>& accepts) {
  for (;;) {
    TextureSize size = fitTextureSize(width, height, limits);
    if ((size.width == 1 && size.height == 1) || accepts(size.width, size.height)) return size;
    limits.maxSize = std::max(size.width, size.height) / 2;
  }
}

int screenTextureSide(int screenSide) {
  int side = 1;
  while (side < screenSide && side <= std::numeric_limits<int>::max() / 2) side *= 2;
  return side;
}

TextureLimits limitToScreen(TextureLimits limits, int screenSide) {
  if (screenSide > 0) limits.maxSize = std::min(limits.maxSize, screenTextureSide(screenSide));
  return limits;
}
